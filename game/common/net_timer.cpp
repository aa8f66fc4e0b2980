/*
 * Fetches the network time through a TimeUtil and keeps it as a pair of cache entries, the time
 * received and the real time at that moment, from which NowTicks computes the present. A failed
 * answer starts a wait-and-retry routine that leads back into GetNetTime, so fetching goes round
 * until an answer succeeds or the wait is stopped.
 */
#include "game/common/net_timer.h"

#include <any>
#include <cmath>

#include "framework/events/event_message.h"
#include "game/common/time_util.h"
#include "gameengine/core/api.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Common {

NetTimer& NetTimer::instance() {
    if (!m_instance)
        m_instance.reset(new NetTimer());
    return *m_instance;
}

void NetTimer::DestroyInstance() {
    m_instance.reset();
}

NetTimer::~NetTimer() {
    StopGetNetTime();
}

bool NetTimer::HasNetTime() const {
    return FindCachedData(kNetTimeKey).has_value();
}

void NetTimer::StartGetNetTime() {
    if (HasNetTime() || isGetting_)
        return;
    GetNetTime();
}

void NetTimer::GetNetTime() {
    isGetting_ = true;
    // The previous request has answered (its routine has ended), so its
    // TimeUtil can go; the instance check keeps a late answer from reaching
    // a timer that was destroyed meanwhile.
    timeUtil_ = std::make_unique<TimeUtil>();
    NetTimer* self = this;
    timeUtil_->GetNetTime(TimeUtil::Callback([self](int code, int64_t netTime) {
        if (m_instance.get() == self)
            self->OnAnswer(code, netTime);
    }));
}

void NetTimer::StopGetNetTime() {
    if (m_getTimeRountine) {
        StopCoroutine(m_getTimeRountine);
        m_getTimeRountine = {};
    }
}

void NetTimer::OnAnswer(int code, int64_t netTime) {
    isGetting_ = false;
    if (code == 1) {
        // Both entries go in before the event is posted, and their types must stay int64_t and
        // float, because NowTicks reads them back with exactly those casts.
        CacheData(kNetTimeKey, std::any(netTime));
        CacheData(kRealTimeKey, std::any(ge::Time::realtimeSinceStartup()));
        m_getTimeRountine = {};
        Post(PirnEngine::EventMessage::Get(kSuccessEvent));
        return;
    }
    ge::Log::Warning("**********获取时间失败**********");
    m_getTimeRountine = StartCoroutine(WaitAndRetry());
}

ge::Routine NetTimer::WaitAndRetry() {
    co_await ge::WaitForSeconds{kRetryDelay};
    // Cleared before the new request, because GetNetTime can answer at once on a setup error;
    // OnAnswer then stores the next retry's handle, which a later clear would lose.
    m_getTimeRountine = {};
    GetNetTime();
}

std::optional<int64_t> NetTimer::NowTicks() {
    std::any net = FindCachedData(kNetTimeKey);
    std::any real = FindCachedData(kRealTimeKey);
    const int64_t* netTicks = std::any_cast<int64_t>(&net);
    const float* realTime = std::any_cast<float>(&real);
    if (!netTicks || !realTime)
        return std::nullopt;
    // One second is 10,000,000 ticks, so 1.5 s since the answer adds 15,000,000.
    const float elapsed = (ge::Time::realtimeSinceStartup() - *realTime) * 10'000'000.0f;
    return *netTicks + static_cast<int64_t>(elapsed);
}

}  // namespace RareDaros::Quillory::Common
