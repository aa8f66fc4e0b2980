/*
 * Turns the module's commands into wheel rotation, control visibility and prize effects, and
 * reports taps and finished animations through its public callbacks. StartTurn spins to a given
 * slot and ends in OnTurnEnd. Coin and life prizes are posted as events for another module to
 * animate, while the box is animated here: ShowGift grows it, opens the popup and keeps the
 * callback until OnGiftReceiveClose. m_currentIndex remembers the last target slot, with -1 for a
 * wheel at its rest angle.
 */
#include "screens/turntable/turntable_view.h"

#include "framework/events/event_message.h"
#include "gameengine/tween/ease.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Turntable {

namespace {

// A handle whose object is gone is skipped.
void SetActive(const ge::Handle<ge::GameObject>& object, bool active) {
    if (ge::GameObject* o = object.get())
        o->SetActive(active);
}

}  // namespace

void TurntableView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    // The listeners look at the public callbacks at the moment of the tap, not at binding, so the
    // owner can assign them after the view has been created.
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          if (OnClose)
                              OnClose();
                      }));
    m_btnReceive = SetButtonListener("Content/BtnConfirm", ge::Action<>([this] {
                                         if (OnTurnConfirm)
                                             OnTurnConfirm();
                                     }));
    m_btnReconnect = SetButtonListener("Content/BtnReconnect", ge::Action<>([this] {
                                           if (OnReconnect)
                                               OnReconnect();
                                       }));
    SetButtonListener("Content/GiftReceive/BtnConfirm",
                      ge::Action<>([this] { OnGiftReceiveClose(); }));
    m_textCountTime = FindText("Content/BtnConfirmGray/Text");
    m_btnReceiveGray = NeedChild("Content/BtnConfirmGray")->gameObject();
    m_coinStartPosition = NeedChild("Content/CoinStartPosition");
    m_coinEndPosition = NeedChild("Content/CoinEndPosition");
    m_lifeStartPosition = NeedChild("Content/LifeStartPosition");
    m_lifeEndPosition = NeedChild("Content/LifeEndPosition");
    m_table = NeedChild("Content/Table");
    m_gift = NeedChild("Content/Gift");
    m_giftReceiveRoot = NeedChild("Content/GiftReceive")->gameObject();
    m_giftLightning = NeedChild("Content/GiftReceive/Lightning")->gameObject();
    m_giftRainbow = NeedChild("Content/GiftReceive/Rainbow")->gameObject();
    m_giftFire = NeedChild("Content/GiftReceive/Fire")->gameObject();
}

void TurntableView::ResetTable() {
    // A spin still running would go on writing angles over the reset.
    ge::Tween::KillTweensOf(m_table.get());
    m_table->SetLocalEulerAngles(ge::Vector3{});
    m_currentIndex = -1;
}

// Spins three full turns plus the way to the slot, since 1102.5 is 1080 + 22.5. The duration is
// the angle over 540 degrees a second, so a longer way takes longer. From slot 2 to slot 0, a is
// 112.5 and f is 1102.5: 990 degrees in about 1.83 seconds.
void TurntableView::StartTurn(int index) {
    const float a = static_cast<float>(m_currentIndex) * 45.0f + 22.5f;
    ge::Transform* table = m_table.get();
    // Rewrites the last stop without its full turns: 1192.5 becomes 112.5, the same pose.
    // Otherwise the next target could lie behind the start. On the first spin the wheel starts at
    // 0, while a is -22.5 and enters the duration alone.
    table->SetLocalEulerAngles(m_currentIndex == -1 ? ge::Vector3{} : ge::Vector3{0, 0, a});
    // Set before the spin ends, so currentIndex() already names the target while the wheel turns.
    m_currentIndex = index;
    const float f = static_cast<float>(index) * 45.0f + 1102.5f;
    // FastBeyond360 keeps the full turns; a shortest-path rotation would drop them.
    ge::DOLocalRotate(table, ge::Vector3{0, 0, f}, (f - a) / 540.0f, ge::RotateMode::FastBeyond360)
        .SetEase(ge::Ease::OutCubic)
        .OnComplete([this, index] {
            if (OnTurnEnd)
                OnTurnEnd(index);
        });
}

void TurntableView::SetCountEnable(bool enable) {
    SetActive(m_btnReceiveGray, enable);
}

void TurntableView::SetReceiveEnable(bool enable) {
    m_btnReceive->gameObject()->SetActive(enable);
}

void TurntableView::SetReconnectEnable(bool enable) {
    m_btnReconnect->gameObject()->SetActive(enable);
}

void TurntableView::SetCountTime(const std::string& text) {
    m_textCountTime->SetText(text);
}

// The receiver finds the values by key and exact type, so the callback must be stored as a
// ge::Action<> and the positions as ge::Vector3. A missing marker becomes the origin. The callback
// is run by the event's handler, not here.
void TurntableView::PostFly(const char* eventName, ge::Transform* start, ge::Transform* end,
                            ge::Action<> callback) {
    auto evt = PirnEngine::EventMessage::Get(eventName);
    (*evt)["callback"] = std::move(callback);
    (*evt)["startPosition"] = start ? start->localPosition() : ge::Vector3{};
    (*evt)["endPosition"] = end ? end->localPosition() : ge::Vector3{};
    Post(evt);
}

void TurntableView::ShowCoinEffect(ge::Action<> callback) {
    PostFly("uieffect.coin", m_coinStartPosition.get(), m_coinEndPosition.get(),
            std::move(callback));
}

void TurntableView::ShowLifeEffect(ge::Action<> callback) {
    PostFly("uieffect.life", m_lifeStartPosition.get(), m_lifeEndPosition.get(),
            std::move(callback));
}

void TurntableView::ShowGift(ItemType itemType, ge::Action<> callback) {
    // Kept for OnGiftReceiveClose; the end of the growth only opens the popup.
    m_itemTypeCallback = std::move(callback);
    ge::Transform* gift = m_gift.get();
    gift->SetLocalScale(ge::Vector3{0.5f, 0.5f, 0.5f});
    gift->gameObject()->SetActive(true);
    // Grows from 0.5 to 1.5 in half a second, with OutBack overshooting a little before it
    // settles.
    ge::DOScale(gift, 1.5f, 0.5f).SetEase(ge::Ease::OutBack).OnComplete([this, itemType] {
        m_gift->gameObject()->SetActive(false);
        SetActive(m_giftReceiveRoot, true);
        SetActive(m_giftLightning, itemType == ItemType::Lightning);
        SetActive(m_giftRainbow, itemType == ItemType::Rainbow);
        SetActive(m_giftFire, itemType == ItemType::Fire);
        // Reported after the popup is active, so input comes back when there is a button to tap.
        if (OnGiftShown)
            OnGiftShown();
    });
}

void TurntableView::OnGiftReceiveClose() {
    SetActive(m_giftReceiveRoot, false);
    SetActive(m_giftLightning, false);
    SetActive(m_giftRainbow, false);
    SetActive(m_giftFire, false);
    // Moved out and cleared before the call, so a second close, or one made from inside the
    // callback, finds nothing to run. The explicit null is needed because a moved-from callable
    // need not be empty.
    ge::Action<> callback = std::move(m_itemTypeCallback);
    m_itemTypeCallback = nullptr;
    if (callback)
        callback();
}

}  // namespace RareDaros::Quillory::Turntable
