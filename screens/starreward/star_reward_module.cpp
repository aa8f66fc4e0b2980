/*
 * Runs the star chest from wake-up to sleep over two views. Waking shows the chest panel;
 * confirming with enough stars takes the payment, credits the rewards to the user and hands a list
 * of them to the reveal panel, which only displays them. Both ways out, closing the chest or
 * receiving after the reveal, post a sleep event, and OnSleep then runs the callback the wake-up
 * brought.
 */
#include "screens/starreward/star_reward_module.h"

#include <any>
#include <vector>

#include "framework/events/event_message.h"
#include "game/common/user_info.h"
#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/class_registry.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::StarReward {

GE_REGISTER(StarRewardModule, "RareDaros.Quillory.StarReward.StarRewardModule")
    .Implements("PirnEngine.IModule");

using Common::UserInfo;
using PirnEngine::WidgetAnimationType;

// One generator shared by all instances and created at the first call, so a seed set through this
// reference affects every later draw.
ge::Random& StarRewardModule::random() {
    static ge::Random r;
    return r;
}

ge::Routine StarRewardModule::Onload(const PirnEngine::EventMessagePtr&) {
    co_await LoadWidgetAsync("StarRewardView");
    m_rewardView =
        PirnEngine::HotFixedBaseView::Create<StarRewardView>(LoadWidget("StarRewardView"));
    co_await LoadWidgetAsync("StarRewardGetView");
    m_rewardGetView =
        PirnEngine::HotFixedBaseView::Create<StarRewardGetView>(LoadWidget("StarRewardGetView"));
    m_rewardView->OnClose = ge::Action<>([this] { OnClose(); });
    m_rewardView->OnConfirm = ge::Action<>([this] { OnConfirm(); });
    m_rewardGetView->OnReceiveGet = ge::Action<>([this] { OnReceiveGet(); });
}

void StarRewardModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_rewardView.reset();
    m_rewardGetView.reset();
    UnloadWidget("StarRewardView");
    UnloadWidget("StarRewardGetView");
}

void StarRewardModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void StarRewardModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    m_rewardView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, 27, 0.0f);
    m_rewardView->SetReward(UserInfo::GetInstance()->starCount() >= kStarsPerChest);
    if (evt && evt->Check("callback")) {
        // The pointer form of any_cast yields null for another type instead of throwing, so a
        // "callback" of the wrong type is ignored.
        if (const auto* callback = std::any_cast<ge::Action<>>(&evt->current()))
            m_closeCallback = *callback;
    }
}

void StarRewardModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    // The member is emptied before the call, so a callback that leads to a new wake-up can store
    // its successor without it being wiped, and none runs twice.
    ge::Action<> callback = std::move(m_closeCallback);
    m_closeCallback = nullptr;
    if (callback)
        callback();
}

void StarRewardModule::OnClose() {
    m_rewardView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                        0.0f);
    Post(CreateModuleSleepEvent(kModuleName));
}

void StarRewardModule::OnConfirm() {
    auto user = UserInfo::GetInstance();
    // Too few stars turn the confirm button into a second close button. The total is read afresh,
    // not taken from what the wake-up displayed.
    if (user->starCount() < kStarsPerChest) {
        OnClose();
        return;
    }
    user->SetStarCount(user->starCount() - kStarsPerChest);
    Post(PirnEngine::EventMessage::Get("user.starcount"));
    m_rewardView->Close();
    std::vector<RewardData> rewards;
    // The upper bound is exclusive: 5 to 10 coins.
    const int coins = random().Range(5, 11);
    rewards.push_back({coins, 0});
    if (user->currentLevel() >= kBoosterLevel) {
        std::vector<int> kinds = {1, 2, 3};  // lightning, fire, rainbow
        // Starting at -1, the first draw removes nothing and picks among three kinds. After a fire
        // chest (2) the list is {1, 3}, and Range(0, 2) picks index 0 or 1, so the same kind
        // cannot come twice running.
        std::erase(kinds, m_preGiftType);
        const int k = kinds[static_cast<size_t>(random().Range(0, static_cast<int>(kinds.size())))];
        m_preGiftType = k;
        if (k == 1)
            user->SetLightningBubbleCount(user->lightningBubbleCount() + 1);
        else if (k == 2)
            user->SetFireBubbleCount(user->fireBubbleCount() + 1);
        else
            user->SetRainbowBubbleCount(user->rainbowBubbleCount() + 1);
        rewards.push_back({1, k});
    } else {
        user->SetHadGotStarReward(true);
    }
    user->SetCoin(user->coin() + coins);
    user->NotifyCoinChange();
    // The reveal plays this clip by name for each reward, so it is put in the cache before Show.
    if (!FindAudioClip("reward_get"))
        CacheAudioClip("reward_get",
                       ge::Resources::Load<ge::AudioClip>("Audios/gameSound/reward_get"));
    m_rewardGetView->Show(std::move(rewards));
}

void StarRewardModule::OnReceiveGet() {
    // The sleep is posted only after the panel has shrunk away, so the waking callback does not
    // run during the animation.
    m_rewardGetView->Hide(ge::Action<>([] { Post(CreateModuleSleepEvent(kModuleName)); }));
}

}  // namespace RareDaros::Quillory::StarReward
