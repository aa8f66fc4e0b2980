/*
 * Runs two popups: one announces coins or lives and turns the confirming tap into a fly effect
 * event, the other asks a yes or no question. In RewardView a Show method fills the text, has Arm
 * build the action for that showing, and switches the panels; the tap later takes that action and
 * runs it. VideoConfirmView keeps no state beyond the action its owner sets.
 */
#include "screens/hall/map_popups.h"

#include <string>
#include <utility>

#include "framework/events/event_message.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Hall {

void RewardView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    ge::Transform* root = transform();
    m_coin = NeedChild(root, "Content/Coin");
    m_life = NeedChild(root, "Content/Life");
    m_coinStartPosition = NeedChild(root, "Content/CoinStartPosition");
    m_coinEndPosition = NeedChild(root, "Content/CoinEndPosition");
    m_lifeStartPosition = NeedChild(root, "Content/LifeStartPosition");
    m_lifeEndPosition = NeedChild(root, "Content/LifeEndPosition");
    m_textLife = FindText("Content/Life/Text");
    m_textCoin = FindText("Content/Coin/Text");
    for (const char* path : {"Content/BtnConfirm", "Content/Close"})
        SetButtonListener(path, ge::Action<>([this] {
                              // Taken out before it runs, so a second tap on either button posts
                              // nothing and a showing started from inside the action keeps its
                              // own.
                              ge::Action<> run = std::exchange(m_receiveCallback, nullptr);
                              if (run)
                                  run();
                          }));
}

// Both markers are read here, at showing time, so the flight uses their local positions from then
// even if they move before the tap. The effect name is kept as a bare pointer, so it must outlive
// the showing; the callers pass string literals.
void RewardView::Arm(const char* effect, ge::Transform* start, ge::Transform* end,
                     ge::Action<> receiveCallback) {
    const ge::Vector3 from = start->localPosition();
    const ge::Vector3 to = end->localPosition();
    m_receiveCallback = ge::Action<>([effect, from, to, arrival = std::move(receiveCallback)] {
        auto evt = PirnEngine::EventMessage::Get(effect);
        (*evt)["callback"] = arrival;
        (*evt)["startPosition"] = from;
        (*evt)["endPosition"] = to;
        Post(evt);
    });
}

void RewardView::ShowLifeReward(int lifeCount, ge::Action<> receiveCallback) {
    Show();
    m_textLife->SetText(
        ge::Format(RareDaros::I18n::I18n::GetValue("恭喜您获得{0}颗爱心!"), lifeCount));
    // Replaces an action not yet taken, so a showing that follows an unconfirmed one drops the
    // earlier arrival callback.
    Arm("uieffect.life", m_lifeStartPosition.get(), m_lifeEndPosition.get(),
        std::move(receiveCallback));
    m_coin->gameObject()->SetActive(false);
    m_life->gameObject()->SetActive(true);
}

void RewardView::ShowCoinReward(int coinCount, ge::Action<> receiveCallback) {
    Show();
    m_textCoin->SetText(
        ge::Format(RareDaros::I18n::I18n::GetValue("恭喜您获得{0}个金币!"), coinCount));
    Arm("uieffect.coin", m_coinStartPosition.get(), m_coinEndPosition.get(),
        std::move(receiveCallback));
    m_coin->gameObject()->SetActive(true);
    m_life->gameObject()->SetActive(false);
}

void VideoConfirmView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    // OnConfirm is read at the tap, so it may be set after binding, and it stays set: each tap
    // runs it again. The popup is not closed here.
    SetButtonListener("Content/BtnConfirm", ge::Action<>([this] {
                          if (OnConfirm)
                              OnConfirm();
                      }));
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER,
                                0.4f, nullptr, 26, 0.0f);
                      }));
}

}  // namespace RareDaros::Quillory::Hall
