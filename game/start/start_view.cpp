/*
 * Binds the popup's widget nodes once and then turns the module's calls into changes on them.
 * OnBindWidget looks up the nodes, builds the two slots and attaches one shared layout action to
 * the title image and the title text. Every other method relies on the slots it creates, so
 * binding must come first. Whenever either title part changes size, OnLayoutUpdate recentres the
 * pair, and the destructor detaches that action again.
 */
#include "game/start/start_view.h"

#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "ui/components/screen_adapters.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Start {

using PirnEngine::UI::UIDimensionsChangeListener;

namespace {

// A missing root and a missing child end in the same exception, which names the path, so callers
// can use the result without a test.
ge::Transform* Need(const PirnEngine::IHotFixedUIBehavior& view, std::string_view path) {
    ge::Transform* root = view.transform();
    ge::Transform* child = root ? root->Find(path) : nullptr;
    if (!child)
        throw ge::NullReferenceException(ge::Format("StartView: {0}", std::string(path)));
    return child;
}

// Goes through Need first, so a missing node and a node without the component both report the same
// path.
template <class T>
T* ComponentOf(const PirnEngine::IHotFixedUIBehavior& view, std::string_view path) {
    T* component = Need(view, path)->GetComponent<T>();
    if (!component)
        throw ge::NullReferenceException(ge::Format("StartView: {0}", std::string(path)));
    return component;
}

// The node's listener, added when the template carries none.
UIDimensionsChangeListener* ListenerOn(ge::Transform* node) {
    auto* listener = node->GetComponent<UIDimensionsChangeListener>();
    return listener ? listener : node->gameObject()->AddComponent<UIDimensionsChangeListener>();
}

std::string LockLabel(int level) {
    return RareDaros::I18n::I18n::GetValue(ge::Format("第{0}关", level));
}

void SetInteractable(Prop& prop, bool interactable) {
    if (ge::Button* button = prop.button())
        button->SetInteractable(interactable);
}

}  // namespace

StartView::~StartView() {
    // The action is still empty if binding never reached the layout step, and then there is
    // nothing to detach.
    if (!layoutListener_)
        return;
    for (auto* listener : {m_dimensitionsChangeListener.get(), titleListener_.get()}) {
        if (listener)
            listener->onChange().RemoveListener(layoutListener_);
    }
}

void StartView::OnBindWidget() {
    SetButtonListener("Content/Close", [this] {
        // The module assigns these actions only after the view is created, so an unset one is
        // skipped.
        if (OnClose)
            OnClose();
    });
    SetButtonListener("Content/Prop/PropsDescription", [this] {
        if (OnPropsDescription)
            OnPropsDescription();
    });
    SetButtonListener("Content/Start", [this] {
        if (OnStart)
            OnStart();
    });
    m_textTitle = ComponentOf<ge::Text>(*this, "Content/Title/Text");
    // A missing star node throws here, at binding, and not later when a level is shown.
    for (int i = 0; i < 3; ++i)
        m_stars[i] = Need(*this, ge::Format("Content/Stars/Stars{0}", i))->gameObject();
    m_propsSuperEmit = std::make_unique<Prop>(Need(*this, "Content/Prop/Prop1"));
    m_propsAdd5 = std::make_unique<Prop>(Need(*this, "Content/Prop/Prop0"));
    m_title = ComponentOf<ge::RectTransform>(*this, "Content/Title/Title");
    m_titleImage = m_title;
    m_titleText = ComponentOf<ge::RectTransform>(*this, "Content/Title/Text");

    m_propsAdd5->button()->onClick().AddListener([this] {
        if (OnChoicePropAdd5)
            OnChoicePropAdd5();
    });
    m_propsSuperEmit->button()->onClick().AddListener([this] {
        if (OnChoicePropSuperFire)
            OnChoicePropSuperFire();
    });

    // The action is kept as a member because RemoveListener in the destructor needs the same one
    // that was added. It captures `this`, so it must not stay on a listener after the view is
    // gone.
    layoutListener_ = ge::Action<>([this] { OnLayoutUpdate(); });
    m_dimensitionsChangeListener = ListenerOn(m_titleText.get());
    m_dimensitionsChangeListener->onChange().AddListener(layoutListener_);
    // The image gets its own listener, because a change in either width shifts both parts.
    titleListener_ = ListenerOn(m_titleImage.get());
    titleListener_->onChange().AddListener(layoutListener_);
}

void StartView::InitView(int level, int starsCount) {
    if (m_textTitle)
        m_textTitle->SetText(ge::Format("{0}", level));
    // A count of 2 lights Stars0 and Stars1. Zero or less hides all three, and more than 3 lights
    // them all.
    for (int i = 0; i < 3; ++i) {
        if (m_stars[i])
            m_stars[i]->SetActive(i < starsCount);
    }
    // Laid out directly as well, so the title is placed even if no size change is reported.
    OnLayoutUpdate();
}

void StartView::ShowAdd5Lock(int level) {
    m_propsAdd5->ShowLock(LockLabel(level));
    SetInteractable(*m_propsAdd5, false);
}

void StartView::ShowSuperFireLock(int level) {
    m_propsSuperEmit->ShowLock(LockLabel(level));
    SetInteractable(*m_propsSuperEmit, false);
}

void StartView::ShowAdd5Prop(int spend) {
    m_propsAdd5->ShowProp(spend);
    SetInteractable(*m_propsAdd5, true);
}

void StartView::ShowSuperFireProp(int spend) {
    m_propsSuperEmit->ShowProp(spend);
    SetInteractable(*m_propsSuperEmit, true);
}

void StartView::SetPropAdd5ChoiceActive(bool isShow) {
    m_propsAdd5->SetChoiceActive(isShow);
}

void StartView::SetPropSuperFireChoiceActive(bool isShow) {
    m_propsSuperEmit->SetChoiceActive(isShow);
}

void StartView::ShowAdd5ToGuide() {
    m_propsAdd5->ShowToGuide();
}

void StartView::ShowSuperEmitToGuide() {
    m_propsSuperEmit->ShowToGuide();
}

void StartView::RevertAdd5FormGuide() {
    m_propsAdd5->RevertFromGuide();
}

void StartView::RevertSuperEmitFormGuide() {
    m_propsSuperEmit->RevertFromGuide();
}

void StartView::OnLayoutUpdate() {
    if (!m_titleImage || !m_titleText)
        return;
    const float wI = m_titleImage->rect().width;
    const float wT = m_titleText->rect().width;
    // `a` is half the width of the whole pair, measured from the centre. With an image 100 wide
    // and text 40 wide, it is (100 + 18 + 40) / 2 = 79. The image goes to 50 - 79 = -29 and the
    // text to 79 - 20 = 59. With centred pivots they cover -79 to 21 and 39 to 79, which leaves
    // the gap of 18. Only x is changed; y and z keep the template's values.
    const float a = (wI + kTitleGap + wT) / 2;
    ge::Vector3 image = m_titleImage->localPosition();
    image.x = wI / 2 - a;
    m_titleImage->SetLocalPosition(image);
    ge::Vector3 text = m_titleText->localPosition();
    text.x = a - wT / 2;
    m_titleText->SetLocalPosition(text);
}

}  // namespace RareDaros::Quillory::Start
