/*
 * Decides from the device clock and the times saved in the profile whether a free reward is
 * available, and reports the remaining wait to listeners. Each countdown is a routine that reads
 * its start time once, then compares it with the clock at every step and raises an event until the
 * interval has passed. Starting a countdown first stops the one already running, so a single
 * routine per counter feeds the listeners. The sign-in check has no countdown and compares
 * calendar dates.
 */
#include "game/common/reward_gates.h"

#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Common {
namespace {

constexpr float kStep = 0.1f;

int64_t Now() {
    return ge::DateTime::Now().Ticks();
}

}  // namespace

// ---- ShopVideoTimeCounter

ShopVideoTimeCounter& ShopVideoTimeCounter::instance() {
    if (!m_instance)
        m_instance.reset(new ShopVideoTimeCounter());
    return *m_instance;
}

void ShopVideoTimeCounter::DestroyInstance() {
    m_instance.reset();
}

bool ShopVideoTimeCounter::CheckCount() const {
    // A start 59 min 59 s ago gives 35,990,000,000 ticks, below the limit, so still locked; at
    // 36,000,000,000 it unlocks. A start in the future gives a negative difference and also counts
    // as locked.
    return Now() - UserInfo::GetInstance()->shopVideoTime() < kIntervalTicks;
}

void ShopVideoTimeCounter::StartCountDown() {
    StopCountDown();
    // Set before the routine starts, because its loop runs only while this flag is true.
    m_isCounting = true;
    m_countDownProcess = StartCoroutine(CountDown());
}

void ShopVideoTimeCounter::StopCountDown() {
    if (!m_countDownProcess)
        return;
    StopCoroutine(m_countDownProcess);
    m_isCounting = false;
    m_countDownProcess = {};
}

ge::Routine ShopVideoTimeCounter::CountDown() {
    const int64_t start = UserInfo::GetInstance()->shopVideoTime();
    while (m_isCounting) {
        const int64_t now = Now();
        int64_t elapsed = now - start;
        if (elapsed < 0) {
            UserInfo::GetInstance()->SetShopVideoTime(now);
            elapsed = 0;
        }
        if (elapsed > kIntervalTicks) {
            OnCountDownOver.Invoke();
            m_isCounting = false;
            m_countDownProcess = {};
            co_return;
        }
        // The ticks left are read as a time of day just after midnight, so the format prints them
        // as a duration: 25 minutes elapsed leaves 21,000,000,000 ticks, shown as "35:00". The
        // check above keeps the value from going negative.
        OnCountDown.Invoke(ge::Format("{0:mm:ss}", ge::DateTime(kIntervalTicks - elapsed)));
        co_await ge::WaitForSeconds{kStep};
    }
}

// ---- VideoGiftChecker

VideoGiftChecker& VideoGiftChecker::instance() {
    if (!m_instance)
        m_instance.reset(new VideoGiftChecker());
    return *m_instance;
}

void VideoGiftChecker::DestroyInstance() {
    m_instance.reset();
}

bool VideoGiftChecker::NeedCount() const {
    return Now() - UserInfo::GetInstance()->giftTime() < kIntervalTicks;
}

void VideoGiftChecker::StartGiftCountDown() {
    StopGiftCountDown();
    m_isGiftCounting = true;
    m_giftCountDownProcess = StartCoroutine(GiftCountDown());
}

void VideoGiftChecker::StopGiftCountDown() {
    if (!m_giftCountDownProcess)
        return;
    StopCoroutine(m_giftCountDownProcess);
    m_isGiftCounting = false;
    m_giftCountDownProcess = {};
}

void VideoGiftChecker::NotifyCountReset() {
    OnVideoGiftCountReset.Invoke();
}

ge::Routine VideoGiftChecker::GiftCountDown() {
    const int64_t start = UserInfo::GetInstance()->giftTime();
    for (;;) {
        const int64_t now = Now();
        int64_t elapsed = now - start;
        if (elapsed < 0) {
            UserInfo::GetInstance()->SetGiftTime(now);
            elapsed = 0;
        }
        if (elapsed >= kIntervalTicks) {
            // State is cleared before the final 0 goes out, so a listener already sees
            // IsCounting() false and may start a new countdown that this routine won't wipe.
            m_isGiftCounting = false;
            m_giftCountDownProcess = {};
            OnVideoGiftCount.Invoke(0);
            co_return;
        }
        OnVideoGiftCount.Invoke(kIntervalTicks - elapsed);
        co_await ge::WaitForSeconds{kStep};
    }
}

// ---- SignChecker

SignChecker& SignChecker::instance() {
    if (!m_instance)
        m_instance.reset(new SignChecker());
    return *m_instance;
}

bool SignChecker::IsTodaySigned() const {
    const int64_t signTime = UserInfo::GetInstance()->signTime();
    // Rejects values outside the tick range before a DateTime is built from them.
    if (signTime <= 0 || signTime > ge::DateTime::MaxTicks)
        return false;
    const ge::DateTime signedAt(signTime);
    // The clock is read once, so year, month and day come from the same moment even around
    // midnight. Dates are compared, not hours: signed at 23:59, the check is false again at 00:01.
    const ge::DateTime now = ge::DateTime::Now();
    return signedAt.Year() == now.Year() && signedAt.Month() == now.Month() &&
           signedAt.Day() == now.Day();
}

}  // namespace RareDaros::Quillory::Common
