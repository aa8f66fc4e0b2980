#pragma once
// The reward popup (widget "RewardView"): a coin or a life reward with its
// amount. Confirm and close both take the reward once: they post the fly
// effect whose end runs the receive action.

#include <string>

#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Reward {

class RewardView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    void ShowCoinReward(int coinCount, ge::Action<> receiveCallback);
    void ShowLifeReward(int lifeCount, ge::Action<> receiveCallback);

private:
    void Receive();
    static void PostFly(const char* eventName, ge::Action<> callback, ge::Transform* start,
                        ge::Transform* end);

    ge::Action<> m_receiveCallback;
    ge::Handle<ge::Transform> m_coin;
    ge::Handle<ge::Transform> m_life;
    ge::Handle<ge::Transform> m_coinStartPosition;
    ge::Handle<ge::Transform> m_coinEndPosition;
    ge::Handle<ge::Transform> m_lifeStartPosition;
    ge::Handle<ge::Transform> m_lifeEndPosition;
    ge::Handle<ge::Text> m_textLife;
    ge::Handle<ge::Text> m_textCoin;
};

}  // namespace RareDaros::Quillory::Reward
