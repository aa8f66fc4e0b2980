#pragma once
// The map's gift popup (widget "LevelRewardView"): a level gift's coins with
// the offer to multiply them by a video, or the notice that a booster has
// been unlocked. Confirm and close run the receive action once per showing;
// the video button runs the video action once per showing.

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Hall {

class LevelRewardView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    void ShowCoinReward(int coinCount, int adMultiple, ge::Action<> receiveCallback,
                        ge::Action<> adCallback);
    void ShowLightningReward(ge::Action<> receiveCallback);
    void ShowFireReward(ge::Action<> receiveCallback);
    void ShowRainbowReward(ge::Action<> receiveCallback);
    // Posts the coin fly effect ("uieffect.coin"), whose arrival runs endCallback.
    void DoCoinReceive(ge::Action<> endCallback);

private:
    void ShowOnly(ge::Transform* panel, ge::Action<> receiveCallback);
    static void RunOnce(ge::Action<>& action);

    ge::Action<> m_receiveCallback;
    ge::Action<> m_adCallback;
    ge::Handle<ge::Transform> m_rainbowBubble, m_lightningBubble, m_fireBubble, m_coin;
    ge::Handle<ge::Text> m_textCoin, m_textAdMultiple;
    ge::Handle<ge::Transform> m_coinStartPosition, m_coinEndPosition;
};

}  // namespace RareDaros::Quillory::Hall
