/*
 * Shows one of two rewards and turns a tap on either button into a fly-effect event. The show
 * methods wrap the caller's action in a closure that fixes the event name and the pair of markers;
 * Receive takes that closure out and runs it, and PostFly puts the action into the message, so
 * running it is left to whoever handles the event. BindWidget must come first, because the show
 * methods rely on the handles it fills.
 */
#include "screens/reward/reward_view.h"

#include "framework/events/event_message.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Reward {

void RewardView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/BtnConfirm", ge::Action<>([this] { Receive(); }));
    SetButtonListener("Content/Close", ge::Action<>([this] { Receive(); }));
    m_coin = NeedChild("Content/Coin");
    m_life = NeedChild("Content/Life");
    m_coinStartPosition = NeedChild("Content/CoinStartPosition");
    m_coinEndPosition = NeedChild("Content/CoinEndPosition");
    m_lifeStartPosition = NeedChild("Content/LifeStartPosition");
    m_lifeEndPosition = NeedChild("Content/LifeEndPosition");
    m_textLife = FindText("Content/Life/Text");
    m_textCoin = FindText("Content/Coin/Text");
}

void RewardView::Receive() {
    // Taken first: the callback may show the popup again with a new one.
    ge::Action<> callback = std::move(m_receiveCallback);
    // Cleared explicitly, because a moved-from action need not be empty. A second tap, on the same
    // button or the other, then finds nothing to run until the next show.
    m_receiveCallback = nullptr;
    if (callback)
        callback();
}

// Both positions are local to their parents and are read at the tap, not when the popup is shown.
// A missing marker gives the zero vector.
void RewardView::PostFly(const char* eventName, ge::Action<> callback, ge::Transform* start,
                         ge::Transform* end) {
    auto evt = PirnEngine::EventMessage::Get(eventName);
    (*evt)["callback"] = std::move(callback);
    (*evt)["startPosition"] = start ? start->localPosition() : ge::Vector3{};
    (*evt)["endPosition"] = end ? end->localPosition() : ge::Vector3{};
    Post(evt);
}

void RewardView::ShowCoinReward(int coinCount, ge::Action<> receiveCallback) {
    Show();
    // The translation is fetched first and the amount filled in afterwards, so a translated text
    // must keep {0} for the number to appear.
    m_textCoin->SetText(
        ge::Format(RareDaros::I18n::I18n::GetValue("恭喜您获得{0}个金币!"), coinCount));
    m_receiveCallback = ge::Action<>([this, cb = std::move(receiveCallback)] {
        PostFly("uieffect.coin", cb, m_coinStartPosition.get(), m_coinEndPosition.get());
    });
    // Both pictures live in one widget, so each show also switches the other off; it may still be
    // on from the previous reward.
    m_coin->gameObject()->SetActive(true);
    m_life->gameObject()->SetActive(false);
}

void RewardView::ShowLifeReward(int lifeCount, ge::Action<> receiveCallback) {
    Show();
    m_textLife->SetText(
        ge::Format(RareDaros::I18n::I18n::GetValue("恭喜您获得{0}颗爱心!"), lifeCount));
    m_receiveCallback = ge::Action<>([this, cb = std::move(receiveCallback)] {
        PostFly("uieffect.life", cb, m_lifeStartPosition.get(), m_lifeEndPosition.get());
    });
    m_coin->gameObject()->SetActive(false);
    m_life->gameObject()->SetActive(true);
}

}  // namespace RareDaros::Quillory::Reward
