#pragma once
// NetTimer: the single fetcher of the network time. It asks a TimeUtil,
// caches the answer in the data cache ("netTime": boxed int64_t local
// ticks; "realTime": boxed float, the real time since start-up then) and
// posts the named event "nettime.success"; a failure is retried every 2 s
// with the next address until it succeeds or is stopped.
//
// A request is never left hanging: TimeUtil answers every request, and
// isGetting is false again after each answer.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Common {

class TimeUtil;

class NetTimer : public PirnEngine::HotfixedObject {
public:
    static constexpr const char* kNetTimeKey = "netTime";
    static constexpr const char* kRealTimeKey = "realTime";
    static constexpr const char* kSuccessEvent = "nettime.success";
    static constexpr float kRetryDelay = 2.0f;

    static NetTimer& instance();
    // Drops the single instance (tests, shutdown): a pending retry stops.
    static void DestroyInstance();

    bool isGetting() const { return isGetting_; }
    void SetIsGetting(bool value) { isGetting_ = value; }

    bool HasNetTime() const;
    // Starts a fetch unless a time is cached or a request is out.
    void StartGetNetTime();
    void GetNetTime();
    // Ends a pending wait-and-retry; a request already out is still answered.
    void StopGetNetTime();
    // The network time now: netTime + (real time now - realTime) seconds,
    // the product in single precision truncated to whole ticks; none while
    // no time is cached.
    static std::optional<int64_t> NowTicks();

    ~NetTimer() override;

private:
    NetTimer() = default;
    void OnAnswer(int code, int64_t netTime);
    ge::Routine WaitAndRetry();

    static inline std::unique_ptr<NetTimer> m_instance;
    ge::RoutineHandle m_getTimeRountine;
    std::unique_ptr<TimeUtil> timeUtil_;
    bool isGetting_ = false;
};

}  // namespace RareDaros::Quillory::Common
