/*
 * Runs the seven-day sign-in page, with the day judged by network time instead of the device
 * clock. Each new network time leads to Init while the page is awake, or otherwise to InitUnAwake,
 * which only refreshes the stored flag. Init compares today with the last sign day and opens the
 * next reward, starts the countdown to midnight or restarts the streak. Receiving writes the
 * profile at once, then plays the effect; the countdown comes back to Init when the day is over.
 */
#include "screens/sign/sign_module.h"

#include <string>

#include "framework/events/event_message.h"
#include "game/common/net_timer.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/prefs/player_prefs.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Sign {

GE_REGISTER(SignModule, "RareDaros.Quillory.Sign.SignModule").Implements("PirnEngine.IModule");

using Common::NetTimer;
using Common::UserInfo;

// Compares calendar dates, not hours passed: signing at 23:59 and again at 00:01 is Consecutive
// after two minutes, while a gap of two dates, or a last date in the future, gives Other.
SignDay SignModule::CompareDays(int64_t nowTicks, int64_t lastTicks) {
    const ge::DateTime now = ge::DateTime(nowTicks).Date();
    const ge::DateTime last = ge::DateTime(lastTicks).Date();
    if (now == last.AddDays(1))
        return SignDay::Consecutive;
    if (now == last)
        return SignDay::SameDay;
    return SignDay::Other;
}

ge::Routine SignModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    m_netTimeConnection =
        Subscribe(NetTimer::kSuccessEvent, PirnEngine::MessageAction([this](const auto&) {
                      if (m_isWakeUp)
                          Init();
                      else
                          InitUnAwake();
                  }));
    m_signView = PirnEngine::HotFixedBaseView::Create<SignView>(LoadWidget(kWidgetName));
    m_signView->OnReceiveReward = ge::Action<>([this] { OnReceiveReward(); });
    m_signView->OnReConnect = ge::Action<>([this] { OnReConnect(); });
    co_await ge::NextFrame{};
}

void SignModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // Dropped before the page, because its handler can call Init, which uses the page.
    m_netTimeConnection = {};
    m_signView.reset();
    UnloadWidget(kWidgetName);
}

void SignModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void SignModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_sign");
    m_isWakeUp = true;
    for (int day = 1; day <= SignView::kDays; ++day)
        m_signView->SetDayInfo(day, kRewards[static_cast<size_t>(day - 1)]);
    Init();
    m_signView->Show();
}

void SignModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_isWakeUp = false;
    m_signView->Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr,
                      26, 0.0f);
    // The countdown draws on the page and can call Init, so it must not go on after the sleep.
    if (m_countDownProcess)
        StopCoroutine(m_countDownProcess);
    m_countDownProcess = {};
}

void SignModule::Init() {
    auto user = UserInfo::GetInstance();
    const std::optional<int64_t> now = NetTimer::NowTicks();
    if (!now) {
        if (NetTimer::instance().isGetting())
            m_signView->ShowConnecting();
        else
            m_signView->ShowNoConnect();
        // Without a network time only the days already received are marked; no day is opened and
        // the flag keeps its last value.
        for (int day = 1; day <= SignView::kDays; ++day)
            m_signView->SetDayStau(day, false, false,
                                   day <= user->signTimes() ? DayStau::Received : DayStau::NotYet);
        return;
    }
    int flag = 1;
    switch (CompareDays(*now, user->signTime())) {
        case SignDay::Consecutive: {
            // After a full week the count starts over: 7 counts as 0, so day 1 is open again. With
            // 3, days 1 to 3 are Received and day 4 can be taken.
            const int c = user->signTimes() == 7 ? 0 : user->signTimes();
            for (int day = 1; day <= SignView::kDays; ++day) {
                const bool next = day == c + 1;
                m_signView->SetDayStau(
                    day, next, next,
                    day <= c ? DayStau::Received : (next ? DayStau::ToReceive : DayStau::NotYet));
            }
            m_signView->ShowReceive();
            break;
        }
        case SignDay::SameDay: {
            const int s = user->signTimes();
            for (int day = 1; day <= SignView::kDays; ++day)
                m_signView->SetDayStau(day, day == s, day == s + 1,
                                       day <= s ? DayStau::Received : DayStau::NotYet);
            StartCountDown();
            flag = 0;
            break;
        }
        case SignDay::Other:
            // A missed day resets the count in the profile here, and OnReceiveReward relies on it:
            // it adds one to the count without comparing dates itself.
            user->SetSignTimes(0);
            for (int day = 1; day <= SignView::kDays; ++day)
                m_signView->SetDayStau(day, day == 1, day == 1,
                                       day == 1 ? DayStau::ToReceive : DayStau::NotYet);
            m_signView->ShowReceive();
            break;
    }
    // 1 means a reward is waiting, 0 that today's is taken.
    WriteFlag(flag);
}

void SignModule::InitUnAwake() {
    const std::optional<int64_t> now = NetTimer::NowTicks();
    if (!now)
        return;
    const bool same = CompareDays(*now, UserInfo::GetInstance()->signTime()) == SignDay::SameDay;
    WriteFlag(same ? 0 : 1);
}

void SignModule::WriteFlag(int flag) {
    ge::PlayerPrefs::SetInt(kSignInfoKey, flag);
    Post(PirnEngine::EventMessage::Get(kSignInfoKey));
}

void SignModule::OnReceiveReward() {
    // The button is live only after ShowReceive, which needs a network
    // time; a press that comes without one (the time dropped meanwhile)
    // shows the connecting state instead of granting by the device clock.
    const std::optional<int64_t> now = NetTimer::NowTicks();
    if (!now) {
        m_signView->ShowConnecting();
        NetTimer::instance().StartGetNetTime();
        return;
    }
    auto user = UserInfo::GetInstance();
    // A count from 0 to 7 gives a day from 1 to 7, which the kRewards index below needs; after day
    // 7 comes day 1.
    const int d = user->signTimes() == 7 ? 1 : user->signTimes() + 1;
    // Count and time are saved before the effect plays; the coin or life notification and the
    // sleep wait for its end.
    user->SetSignTimes(d);
    user->SetSignTime(*now);
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("sign", {{"signTimes", std::to_string(d)}});
    const int amount = kRewards[static_cast<size_t>(d - 1)];
    ge::Action<> coinEnd([] {
        UserInfo::GetInstance()->NotifyCoinChange();
        Post(CreateModuleSleepEvent(kModuleName));
    });
    if (d == 2 || d == 5) {
        user->SetLife(user->life() + amount);
        m_signView->ShowLifeEffect(d, ge::Action<>([] {
                                       UserInfo::GetInstance()->NotifyLifeChange();
                                       Post(CreateModuleSleepEvent(kModuleName));
                                   }));
    } else {
        user->SetCoin(user->coin() + amount);
        if (d == 7) {
            // Infinite life still running is extended from its present end; otherwise it starts at
            // the device's current time.
            if (user->infiniteLife()) {
                user->SetInfiniteTime(user->infiniteTime() + kInfiniteLifeTicks);
            } else {
                user->SetInfiniteLife(true);
                user->SetInfiniteTime(ge::DateTime::Now().Ticks() + kInfiniteLifeTicks);
            }
            user->NotifyInfiniteLifeChange();
        }
        m_signView->ShowCoinEffect(d, coinEnd);
    }
    m_signView->SetDayStau(d, true, false, DayStau::Received);
    StartCountDown();
    WriteFlag(0);
}

void SignModule::OnReConnect() {
    m_signView->ShowConnecting();
    NetTimer::instance().StartGetNetTime();
}

void SignModule::StartCountDown() {
    if (m_countDownProcess)
        StopCoroutine(m_countDownProcess);
    m_countDownProcess = StartCoroutine(DoCountDown());
}

ge::Routine SignModule::DoCountDown() {
    // The first midnight after the sign day: signed at 21:30, the countdown begins at 02:30:00.
    // What is left stays within a day, which lets it be formatted as a time of day.
    const int64_t target =
        ge::DateTime(UserInfo::GetInstance()->signTime()).Date().AddDays(1).Ticks();
    while (true) {
        const std::optional<int64_t> now = NetTimer::NowTicks();
        // A lost network time counts as -1, so it ends the loop like a passed midnight, and Init
        // shows the connection state.
        const int64_t left = now ? target - *now : -1;
        if (left < 0) {
            // Cleared before Init, which may call StartCountDown; that would otherwise stop the
            // coroutine this code is running in.
            m_countDownProcess = {};
            Init();
            co_return;
        }
        m_signView->ShowNextReceiveTime(ge::Format("{0:HH:mm:ss}", ge::DateTime(left)));
        co_await ge::WaitForSeconds{0.5f};
    }
}

}  // namespace RareDaros::Quillory::Sign
