#pragma once
// The map's two spare popups. The map module builds neither: a screen that
// wants them binds them to their widgets itself.
//
// RewardView announces coins or lives on a widget laid out like "RewardView"
// (the reward popup's module owns the widget of that name, so the map never
// unloads it). Taking the reward (confirm or close) posts the fly effect with
// the popup's markers and the given action as its arrival, once per showing.
//
// VideoConfirmView asks before a rewarded video (widget "VideoConfirmView"):
// confirm runs OnConfirm, close closes it upwards.

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Hall {

class RewardView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    void ShowLifeReward(int lifeCount, ge::Action<> receiveCallback);
    void ShowCoinReward(int coinCount, ge::Action<> receiveCallback);

private:
    // The receive action of a showing: the flight to post, run once.
    void Arm(const char* effect, ge::Transform* start, ge::Transform* end,
             ge::Action<> receiveCallback);

    ge::Action<> m_receiveCallback;
    ge::Handle<ge::Transform> m_coin, m_life;
    ge::Handle<ge::Transform> m_coinStartPosition, m_coinEndPosition, m_lifeStartPosition,
        m_lifeEndPosition;
    ge::Handle<ge::Text> m_textLife, m_textCoin;
};

class VideoConfirmView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    ge::Action<> OnConfirm;
};

}  // namespace RareDaros::Quillory::Hall
