#pragma once
// The star chest's two panels: "StarRewardView" (the chest, its open
// button with the "Has"/"HasNo" faces, the chest's animator) and
// "StarRewardGetView" (the reveal: closed then open chest, particle, and
// the four reward items coin, lightning, fire, rainbow lined up 360 units
// above the chest, 200 apart, centred).

#include <array>
#include <vector>

#include "gameengine/anim/animator.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::StarReward {

struct RewardData {
    int count;
    int giftIndex;  // 0 coins, 1 lightning, 2 fire, 3 rainbow
};

class StarRewardView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    void SetReward(bool hasReward);

    ge::Action<> OnConfirm;
    ge::Action<> OnClose;

private:
    ge::Handle<ge::GameObject> m_hasReward;
    ge::Handle<ge::GameObject> m_hasNoReward;
    ge::Handle<ge::Animator> m_boxAnimator;
};

class StarRewardGetView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    ge::Action<> OnReceiveGet;

    void Show(std::vector<RewardData> rewardDatas);
    void StopShow();
    void Hide(ge::Action<> callback);

private:
    struct RewardItem {
        ge::Handle<ge::Text> textCount;
        ge::Handle<ge::Transform> transform;
    };

    ge::Routine DoShowReward(std::vector<RewardData> rewardDatas);

    ge::Handle<ge::Button> m_btnReceive;
    std::array<RewardItem, 4> m_rewardItems;
    ge::RoutineHandle m_showRoutine;
    ge::Handle<ge::GameObject> m_closeRoot;
    ge::Handle<ge::Transform> m_openRoot;
    ge::Handle<ge::Transform> m_root;
    ge::Handle<ge::GameObject> m_openParticle;
};

}  // namespace RareDaros::Quillory::StarReward
