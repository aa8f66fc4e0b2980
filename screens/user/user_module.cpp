/*
 * Shows coins and lives from the profile and grants lives as time passes. Onload hooks the
 * handlers to UserInfo and the net-time event, and OnAwake fills both counters. Lives are earned
 * in two places that share the profile's lifeTime, the start of the interval being waited for:
 * InitLife credits intervals that passed without a countdown, and the DoLifeCountDown coroutine
 * credits one as it runs out. m_lifeCountDownProcess tells whether that coroutine is running.
 */
#include "screens/user/user_module.h"

#include <algorithm>
#include <cstdint>

#include "game/common/game_constant.h"
#include "game/common/net_timer.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::User {

GE_REGISTER(UserModule, "RareDaros.Quillory.User.UserModule").Implements("PirnEngine.IModule");

using Common::UserInfo;

namespace {

// One life's waiting time in ticks, widened to 64 bits before the multiplication.
constexpr int64_t kIntervalTicks =
    int64_t{Common::GameConstant::LIFE_INTERVAL} * ge::TimeSpan::TicksPerMinute;

int64_t NowTicks() {
    return ge::DateTime::Now().Ticks();
}

}  // namespace

ge::Routine UserModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_userView = PirnEngine::HotFixedBaseView::Create<UserView>(LoadWidget(kWidgetName));
    auto user = UserInfo::GetInstance();
    user->AddCoinChangeCallback(ge::Bind(this, &UserModule::OnCoinChange));
    user->AddLifeChangeCallback(ge::Bind(this, &UserModule::OnLifeChange));
    user->AddInfiniteLifeChangeCallback(ge::Bind(this, &UserModule::OnLifeInfiniteChange));
    netTimeConnection_ = Subscribe(Common::NetTimer::kSuccessEvent,
                                   ge::Bind(this, &UserModule::OnGetNetTimeSuccess));
    co_await ge::NextFrame{};
}

void UserModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    UnloadWidget(kWidgetName);
    m_userView.reset();
    auto user = UserInfo::GetInstance();
    // Removal rebuilds the same object and method pair that Onload registered, so the two lists
    // must stay in step.
    user->RemoveCoinChangeCallback(ge::Bind(this, &UserModule::OnCoinChange));
    user->RemoveLifeChangeCallback(ge::Bind(this, &UserModule::OnLifeChange));
    user->RemoveInfiniteLifeChangeCallback(ge::Bind(this, &UserModule::OnLifeInfiniteChange));
    netTimeConnection_.Disconnect();
    // The coroutine writes to the view and must not outlive it.
    StopLifeCountDown();
}

void UserModule::OnAwake(const PirnEngine::EventMessagePtr&) {
    InitCoin();
    InitLife();
}

void UserModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    m_userView->Show();
    if (evt && evt->stringValue == "showUser")
        m_userView->DisableControl();
    else
        m_userView->EnableControl();
}

void UserModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_userView->Close();
}

void UserModule::InitCoin() {
    m_userView->SetCoin(UserInfo::GetInstance()->coin());
}

// Brings lives up to date with the clock. It can be run again, as OnGetNetTimeSuccess does,
// because intervals already credited have been moved out of lifeTime.
void UserModule::InitLife() {
    auto user = UserInfo::GetInstance();
    const int64_t now = NowTicks();
    if (user->infiniteLife()) {
        if (now < user->infiniteTime()) {
            StartLifeCountDown();
            // The view takes -1 as the sign for infinite lives.
            m_userView->SetLife(-1);
            return;
        }
        // The infinite period ended while nothing was counting: lives are raised to full, but a
        // larger number is kept.
        user->SetInfiniteLife(false);
        if (user->life() < kFullLives)
            user->SetLife(kFullLives);
        ShowFull();
        return;
    }
    if (user->life() >= kFullLives) {
        ShowFull();
        return;
    }
    ge::Log::Info("User: now " + ge::Format("{0:HH:mm:ss}", ge::DateTime(now)));
    ge::Log::Info("User: life time " +
                  ge::Format("{0:HH:mm:ss}", ge::DateTime(std::max<int64_t>(0, user->lifeTime()))));
    // Whole intervals only. A clock behind lifeTime gives 0 rather than a negative count.
    const int64_t passed = std::max<int64_t>(0, now - user->lifeTime()) / kIntervalTicks;
    // lifeTime can stay old here, as OnLifeChange sets it anew when lives next drop below full.
    if (user->life() + passed >= kFullLives) {
        user->SetLife(kFullLives);
        ShowFull();
        ge::Log::Info("User: lives " + std::to_string(user->life()));
        return;
    }
    user->SetLife(user->life() + static_cast<int>(passed));
    // Moves on by the credited intervals, not to now, so a started one is not lost. With 1 life
    // and 2.5 intervals passed, lives become 3 and half an interval still counts. The cast above
    // fits, since passed is below the number of missing lives.
    user->SetLifeTime(user->lifeTime() + passed * kIntervalTicks);
    m_userView->SetLife(user->life());
    StartLifeCountDown();
}

void UserModule::ShowFull() {
    // A countdown left running would add a sixth life at its next step.
    StopLifeCountDown();
    m_userView->SetLife(UserInfo::GetInstance()->life());
    m_userView->SetLifeFull();
}

void UserModule::OnCoinChange(int value) {
    m_userView->SetCoin(value);
}

void UserModule::OnLifeChange(int value) {
    auto user = UserInfo::GetInstance();
    // During infinite lives the display keeps its sign and the running countdown its text.
    if (user->infiniteLife())
        return;
    if (value >= kFullLives) {
        m_userView->SetLifeFull();
        m_userView->SetLife(user->life());
        StopLifeCountDown();
        return;
    }
    m_userView->SetLife(user->life());
    // A countdown in progress keeps its lifeTime, so losing another life does not restart the
    // wait. The first loss from full begins a new interval now.
    if (m_lifeCountDownProcess.running())
        return;
    user->SetLifeTime(NowTicks());
    StartLifeCountDown();
}

void UserModule::OnLifeInfiniteChange(bool) {
    m_userView->SetLifeFull();
    m_userView->SetLife(-1);
    StartLifeCountDown();
}

void UserModule::OnGetNetTimeSuccess(const PirnEngine::EventMessagePtr&) {
    InitLife();
}

void UserModule::StartLifeCountDown() {
    // At most one countdown may run; two would both credit lives to the same profile.
    StopLifeCountDown();
    m_lifeCountDownProcess = StartCoroutine(DoLifeCountDown());
}

void UserModule::StopLifeCountDown() {
    if (m_lifeCountDownProcess.running())
        StopCoroutine(m_lifeCountDownProcess);
    // An empty handle is what lets OnLifeChange see that no countdown is running.
    m_lifeCountDownProcess = {};
}

// Recomputes the time left from the clock on each pass, so waits of uneven length add no drift.
// The infinite flag is read again each time, which lets a running countdown change mode.
ge::Routine UserModule::DoLifeCountDown() {
    auto user = UserInfo::GetInstance();
    for (;;) {
        const int64_t now = NowTicks();
        if (user->infiniteLife()) {
            if (user->infiniteTime() < now) {
                user->SetInfiniteLife(false);
                if (user->life() < kFullLives)
                    user->SetLife(kFullLives);
                m_userView->SetLife(user->life());
                m_userView->SetLifeFull();
                // Cleared from inside before returning, so the next lost life finds no countdown
                // and starts one.
                m_lifeCountDownProcess = {};
                co_return;
            }
            // Whole hours, so 30 hours left read 30:00:00.
            const ge::DateTime left(user->infiniteTime() - now);
            // A span read as a date starts at day 1: 30 hours is day 2, hour 6, so (2 - 1) * 24 +
            // 6 gives 30.
            const int hours = (left.DayOfYear() - 1) * 24 + left.Hour();
            m_userView->SetLifeCountDown(ge::Format("{1:D2}:{0:mm:ss}", left, hours));
        } else {
            const int64_t passed = now - user->lifeTime();
            int64_t remaining = 0;
            if (passed < 0) {
                // The clock is behind the stored start, so a full interval begins again from now.
                user->SetLifeTime(now);
                remaining = kIntervalTicks;
            } else if (passed <= kIntervalTicks) {
                remaining = kIntervalTicks - passed;
            } else {
                // Adds one interval instead of taking now, keeping the excess: at 1.25 intervals
                // one life is granted and 0.75 remains. At exactly one interval the branch above
                // shows 00:00, and the life comes on a later pass.
                user->SetLifeTime(user->lifeTime() + kIntervalTicks);
                user->SetLife(user->life() + 1);
                m_userView->SetLife(user->life());
                if (user->life() >= kFullLives) {
                    m_userView->SetLifeFull();
                    m_lifeCountDownProcess = {};
                    co_return;
                }
                remaining = user->lifeTime() + kIntervalTicks - now;
            }
            m_userView->SetLifeCountDown(ge::Format("{0:mm:ss}", ge::DateTime(remaining)));
        }
        // Ten passes a second keep the shown seconds close to the clock.
        co_await ge::WaitForSeconds{0.1f};
    }
}

}  // namespace RareDaros::Quillory::User
