/*
 * Binds the panel's nodes and buttons in BindWidget, then lets Show supply the callbacks and the
 * count they work with. The listeners read the callback members when a button is clicked, so a
 * later Show changes what the buttons do without binding them again. The two setters switch pairs
 * of nodes in opposite directions, so one sign or look replaces the other.
 */
#include "game/level/buy_to_continue_view.h"

#include <utility>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/transform.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Game {

namespace {

ge::GameObject* NodeAt(ge::Transform* root, const char* path) {
    ge::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// A handle that yields no object is skipped, so a widget without one of the optional signs still
// works.
void SetActive(const ge::Handle<ge::GameObject>& node, bool active) {
    if (ge::GameObject* o = node.get())
        o->SetActive(active);
}

}  // namespace

void BuyToContinueView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    m_textLeftDragonCount = FindText("Content/Text");
    m_objCoin = NodeAt(transform(), "Content/BtnContinue/Coin");
    m_objFree = NodeAt(transform(), "Content/BtnContinue/Free");
    m_adButtonLight = NodeAt(transform(), "Content/BtnAd/Light");
    m_adButtonGray = NodeAt(transform(), "Content/BtnAd/Gray");
    SetButtonListener("Content/BtnContinue", [this] {
        if (m_continueCallback)
            m_continueCallback();
    });
    // Only this button is kept, because SetAdButtonEnable later switches its interactivity.
    m_btnAd = SetButtonListener("Content/BtnAd", [this] {
        if (m_adContinueCallback)
            m_adContinueCallback();
    });
    SetButtonListener("Content/BtnClose", [this] { OnClose(); });
}

void BuyToContinueView::Show(int leftDragonCount, ge::Action<> continueCallback,
                             ge::Action<> adContinueCallback, ge::Action<> closeCallback) {
    HotFixedBaseView::Show();
    m_continueCallback = std::move(continueCallback);
    m_adContinueCallback = std::move(adContinueCallback);
    m_closeCallback = std::move(closeCallback);
    if (ge::Text* label = m_textLeftDragonCount.get())
        label->SetText(ge::Format(RareDaros::I18n::I18n::GetValue("仅剩{0}只龙宝宝需要被解救!"),
                                  leftDragonCount));
}

void BuyToContinueView::SetAdButtonEnable(bool enable) {
    if (ge::Button* button = m_btnAd.get())
        button->SetInteractable(enable);
    SetActive(m_adButtonLight, enable);
    SetActive(m_adButtonGray, !enable);
}

void BuyToContinueView::SetFree(bool free) {
    SetActive(m_objFree, free);
    SetActive(m_objCoin, !free);
}

void BuyToContinueView::OnClose() {
    // Without a close callback the click does nothing, not even closing the panel. This also
    // absorbs a second click after the first has used the callback up.
    if (!m_closeCallback)
        return;
    Close();
    // The member is emptied before the callback runs, so a callback that calls Show again keeps
    // the new one it stores.
    std::exchange(m_closeCallback, nullptr)();
}

}  // namespace RareDaros::Quillory::Game
