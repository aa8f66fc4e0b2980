/*
 * Ties the widget's objects to handles and turns values handed in from outside into text and
 * visibility. BindWidget has to run first, because the setters use its handles without a check.
 * The view keeps no numbers of its own. The life count and the refill time are separate displays,
 * each a pair of objects of which the setters show one and hide the other. Taps leave as wake-up
 * events for "Shop".
 */
#include "screens/user/user_view.h"

#include "framework/modules/hotfixed_object.h"

namespace RareDaros::Quillory::User {

namespace {

// Found by path; the template must carry them (the lookups that fail loudly
// are the texts and buttons above).
template <class T>
T* Required(const UserView& view, const char* path) {
    T* found = view.FindChild<T>(path);
    PirnEngine::IHotFixedUIBehavior::CheckComponent(found, path);
    return found;
}

}  // namespace

void UserView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    m_textCoin = FindText("Content/CoinItem/Text");
    m_textLifeCount = FindText("Content/LifeItem/TextCount");
    m_textLifeTime = FindText("Content/LifeItem/TextTime");
    m_imageTextFull = Required<ge::Image>(*this, "Content/LifeItem/TextFull");
    m_tfCountFull = transform()->Find("Content/LifeItem/CountFull");
    CheckComponent(m_tfCountFull.get(), "Content/LifeItem/CountFull");
    // The lambdas capture nothing, so they do not depend on this view; the second argument tells
    // which half was tapped.
    m_btnCoin = SetButtonListener(
        "Content/CoinItem", ge::Action<>([] { Post(CreateModuleWakeUpEvent("Shop", "coin")); }));
    m_btnLife = SetButtonListener(
        "Content/LifeItem", ge::Action<>([] { Post(CreateModuleWakeUpEvent("Shop", "life")); }));
    m_imgCoin = Required<ge::Image>(*this, "Content/CoinItem/Icon");
    m_imgLife = Required<ge::Image>(*this, "Content/LifeItem/Icon");
    m_imgCoin->SetMaterial(nullptr);
    m_imgLife->SetMaterial(nullptr);
}

void UserView::SetCoin(int value) {
    m_textCoin->SetText(std::to_string(value));
}

// Each branch sets size, text and both active flags, so calls may come in any order: after -1, a 3
// restores size 60, shows "3" and hides CountFull.
void UserView::SetLife(int value) {
    if (value < 0) {
        m_textLifeCount->SetFontSize(80);
        m_textLifeCount->SetText("∞");
        m_textLifeCount->gameObject()->SetActive(false);
        m_tfCountFull->gameObject()->SetActive(true);
        return;
    }
    m_textLifeCount->SetFontSize(60);
    m_textLifeCount->SetText(std::to_string(value));
    m_textLifeCount->gameObject()->SetActive(true);
    m_tfCountFull->gameObject()->SetActive(false);
}

// Flips the same two objects as SetLifeCountDown, so the later call wins; the count is left alone.
void UserView::SetLifeFull() {
    m_textLifeTime->gameObject()->SetActive(false);
    m_imageTextFull->gameObject()->SetActive(true);
}

void UserView::SetLifeCountDown(const std::string& time) {
    m_textLifeTime->gameObject()->SetActive(true);
    m_textLifeTime->SetText(time);
    m_imageTextFull->gameObject()->SetActive(false);
}

void UserView::DisableControl() {
    m_btnCoin->SetInteractable(false);
    m_btnLife->SetInteractable(false);
}

void UserView::EnableControl() {
    m_btnCoin->SetInteractable(true);
    m_btnLife->SetInteractable(true);
}

}  // namespace RareDaros::Quillory::User
