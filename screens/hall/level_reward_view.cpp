/*
 * Drives a popup that shows one of four reward panels at a time and holds up to two pending
 * actions for its buttons. BindWidget has to run first, since the Show methods use the handles it
 * looks up. Each Show method goes through ShowOnly, which stores the receive action and picks the
 * panel; a button tap then hands the stored action to RunOnce. DoCoinReceive is separate from the
 * taps and posts an event.
 */
#include "screens/hall/level_reward_view.h"

#include <string>

#include "framework/events/event_message.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Hall {

// Empties the stored action before running it, so a second tap finds nothing, and an action that
// shows the popup again keeps the new callback it stores. The explicit nullptr matters because a
// moved-from action need not be empty.
void LevelRewardView::RunOnce(ge::Action<>& action) {
    ge::Action<> run = std::move(action);
    action = nullptr;
    if (run)
        run();
}

void LevelRewardView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    ge::Transform* root = transform();
    m_rainbowBubble = NeedChild(root, "Content/RainbowBubble");
    m_lightningBubble = NeedChild(root, "Content/LightningBubble");
    m_fireBubble = NeedChild(root, "Content/FireBubble");
    m_coin = NeedChild(root, "Content/Coin");
    m_textCoin = FindText("Content/Coin/Text");
    m_textAdMultiple = FindText("Content/Coin/BtnAd/Text");
    m_coinStartPosition = NeedChild(root, "Content/CoinStartPosition");
    m_coinEndPosition = NeedChild(root, "Content/CoinEndPosition");
    for (const char* path :
         {"Content/Coin/BtnConfirm", "Content/RainbowBubble/BtnConfirm",
          "Content/LightningBubble/BtnConfirm", "Content/FireBubble/BtnConfirm", "Content/Close"})
        SetButtonListener(path, ge::Action<>([this] { RunOnce(m_receiveCallback); }));
    SetButtonListener("Content/Coin/BtnAd", ge::Action<>([this] { RunOnce(m_adCallback); }));
}

void LevelRewardView::ShowCoinReward(int coinCount, int adMultiple, ge::Action<> receiveCallback,
                                     ge::Action<> adCallback) {
    ShowOnly(m_coin.get(), std::move(receiveCallback));
    // Set after ShowOnly, which clears the video action; the other order would lose it.
    m_adCallback = std::move(adCallback);
    m_textCoin->SetText(
        ge::Format(RareDaros::I18n::I18n::GetValue("恭喜您获得{0}个金币!"), coinCount));
    // An adMultiple of 3 shows "x3".
    m_textAdMultiple->SetText(ge::Format("x{0}", adMultiple));
}

void LevelRewardView::ShowLightningReward(ge::Action<> receiveCallback) {
    ShowOnly(m_lightningBubble.get(), std::move(receiveCallback));
}
void LevelRewardView::ShowFireReward(ge::Action<> receiveCallback) {
    ShowOnly(m_fireBubble.get(), std::move(receiveCallback));
}
void LevelRewardView::ShowRainbowReward(ge::Action<> receiveCallback) {
    ShowOnly(m_rainbowBubble.get(), std::move(receiveCallback));
}

// Clearing the video action keeps one left from an earlier coin showing from surviving into a
// booster notice.
void LevelRewardView::ShowOnly(ge::Transform* panel, ge::Action<> receiveCallback) {
    Show();
    m_receiveCallback = std::move(receiveCallback);
    m_adCallback = nullptr;
    for (ge::Transform* p :
         {m_rainbowBubble.get(), m_lightningBubble.get(), m_fireBubble.get(), m_coin.get()})
        p->gameObject()->SetActive(p == panel);
}

void LevelRewardView::DoCoinReceive(ge::Action<> endCallback) {
    auto evt = PirnEngine::EventMessage::Get("uieffect.coin");
    (*evt)["callback"] = std::move(endCallback);
    (*evt)["startPosition"] = m_coinStartPosition->localPosition();
    (*evt)["endPosition"] = m_coinEndPosition->localPosition();
    Post(evt);
}

}  // namespace RareDaros::Quillory::Hall
