#pragma once
// The device-clock gates of the free rewards: the shop's coin video once per
// 60 minutes (ShopVideoTimeCounter), the prize wheel's gift once per 5
// minutes (VideoGiftChecker), and the daily sign-in (SignChecker). The times
// they measure from are the profile's shopVideoTime, giftTime and signTime,
// which the screens handing out the rewards set.
//
// The two countdowns step every 0.1 s of game time on the framework's host
// and measure from the start time read at their first step. A clock set
// back before that start rewrites the profile's time to now and counts that
// step as no time passed. The two gates differ at their edge on purpose:
// the shop video unlocks (CheckCount false) once a full hour has passed,
// while its countdown reports the end only after it; the gift gate and its
// countdown both switch at exactly five minutes.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Common {

class ShopVideoTimeCounter : public PirnEngine::HotfixedObject {
public:
    static constexpr int64_t kIntervalTicks = 36'000'000'000;  // 60 minutes

    static ShopVideoTimeCounter& instance();
    static void DestroyInstance();

    // The time left as "mm:ss" (hours dropped), at every step.
    ge::Event<const std::string&> OnCountDown;
    // Once, when the wait is over.
    ge::Event<> OnCountDownOver;

    bool IsCounting() const { return m_isCounting; }
    // True while the video is still locked.
    bool CheckCount() const;
    void StartCountDown();
    void StopCountDown();

private:
    ShopVideoTimeCounter() = default;
    ge::Routine CountDown();

    static inline std::unique_ptr<ShopVideoTimeCounter> m_instance;
    ge::RoutineHandle m_countDownProcess;
    bool m_isCounting = false;
};

class VideoGiftChecker : public PirnEngine::HotfixedObject {
public:
    static constexpr int64_t kIntervalTicks = 3'000'000'000;  // 5 minutes

    static VideoGiftChecker& instance();
    static void DestroyInstance();

    // The ticks left at every step; 0 once when the wait is over.
    ge::Event<int64_t> OnVideoGiftCount;
    ge::Event<> OnVideoGiftCountReset;

    bool IsCounting() const { return m_isGiftCounting; }
    // True while the gift is still locked.
    bool NeedCount() const;
    void StartGiftCountDown();
    void StopGiftCountDown();
    // Tells the listeners to restart their display after a gift video.
    void NotifyCountReset();

private:
    VideoGiftChecker() = default;
    ge::Routine GiftCountDown();

    static inline std::unique_ptr<VideoGiftChecker> m_instance;
    ge::RoutineHandle m_giftCountDownProcess;
    bool m_isGiftCounting = false;
};

class SignChecker : public PirnEngine::HotfixedObject {
public:
    static SignChecker& instance();
    // True when the profile's signTime falls on today's local date; a
    // signTime of 0 (never signed) never does.
    bool IsTodaySigned() const;

private:
    SignChecker() = default;
    static inline std::unique_ptr<SignChecker> m_instance;
};

}  // namespace RareDaros::Quillory::Common
