/*
 * Turns a wake-up message into a coin or life popup and runs the caller's callback at most once.
 * OnWakeUp stores the callback and gives the view an action that leads to RunCloseCallback;
 * OnSleep leads there too, and whichever comes first empties the field for the other.
 */
#include "screens/reward/reward_module.h"

#include <any>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Reward {

GE_REGISTER(RewardModule, "RareDaros.Quillory.Reward.RewardModule")
    .Implements("PirnEngine.IModule");

using PirnEngine::WidgetAnimationType;

ge::Routine RewardModule::Onload(const PirnEngine::EventMessagePtr&) {
    co_await LoadWidgetAsync(kWidgetName);
    m_rewardView = PirnEngine::HotFixedBaseView::Create<RewardView>(LoadWidget(kWidgetName));
}

void RewardModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_rewardView.reset();
    UnloadWidget(kWidgetName);
}

void RewardModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void RewardModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    if (evt && evt->Check("closeCallback")) {
        // The pointer form of any_cast gives null for another type instead of throwing, so such an
        // entry is ignored.
        if (const auto* callback = std::any_cast<ge::Action<>>(&evt->current()))
            m_closeCallback = *callback;
    }
    ge::Action<> receive([this] { RunCloseCallback(); });
    // A missing message shows the life popup with an amount of 0; "coin" with an intValue of 50
    // shows 50 coins.
    const int amount = evt ? evt->intValue : 0;
    if (evt && evt->stringValue == "coin")
        m_rewardView->ShowCoinReward(amount, receive);
    else
        m_rewardView->ShowLifeReward(amount, receive);
}

void RewardModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_rewardView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                        0.0f);
    RunCloseCallback();
}

void RewardModule::RunCloseCallback() {
    // The field is emptied before the call, so a callback that leads back here is not run twice,
    // and one stored during the call is not wiped afterwards.
    ge::Action<> callback = std::move(m_closeCallback);
    m_closeCallback = nullptr;
    if (callback)
        callback();
}

}  // namespace RareDaros::Quillory::Reward
