/*
 * Carries taps from the loss popup's widget to the module's callbacks, and the module's decisions
 * back into the two booster slots. Binding creates the slots, and the show, lock and choice
 * methods use them unchecked, so they may be called only after it. Callbacks are looked up at tap
 * time, which lets the module set them once the view is already bound.
 */
#include "game/level/lose_view.h"

#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Lose {

namespace {

// Makes a missing slot fail at binding, with its path in the message. A view without a root fails
// the same way.
ge::Transform* Need(const PirnEngine::IHotFixedUIBehavior& view, std::string_view path) {
    ge::Transform* root = view.transform();
    ge::Transform* child = root ? root->Find(path) : nullptr;
    if (!child)
        throw ge::NullReferenceException(ge::Format("LoseView: {0}", std::string(path)));
    return child;
}

// The number is filled in before the lookup, so level 20 asks for the key "第20关".
std::string LockLabel(int level) {
    return RareDaros::I18n::I18n::GetValue(ge::Format("第{0}关", level));
}

void SetInteractable(Prop& prop, bool interactable) {
    if (ge::Button* button = prop.button())
        button->SetInteractable(interactable);
}

}  // namespace

void LoseView::OnBindWidget() {
    SetButtonListener("Content/Close", [this] {
        if (OnClose)
            OnClose();
    });
    SetButtonListener("Content/Prop/PropsDescription", [this] {
        if (OnPropsDescription)
            OnPropsDescription();
    });
    SetButtonListener("Content/BtnRetry", [this] {
        if (OnRetry)
            OnRetry();
    });
    m_propsSuperFire = std::make_unique<Prop>(Need(*this, "Content/Prop/Prop1"));
    m_propsAdd5 = std::make_unique<Prop>(Need(*this, "Content/Prop/Prop0"));
    m_propsAdd5->button()->onClick().AddListener([this] {
        if (OnChoicePropAdd5)
            OnChoicePropAdd5();
    });
    m_propsSuperFire->button()->onClick().AddListener([this] {
        if (OnChoicePropSuperFire)
            OnChoicePropSuperFire();
    });
}

void LoseView::ShowAdd5Lock(int level) {
    m_propsAdd5->ShowLock(LockLabel(level));
    // Without this a tap would reach the module, where a locked booster costs 0 and would be
    // chosen for nothing.
    SetInteractable(*m_propsAdd5, false);
}

void LoseView::ShowSuperFireLock(int level) {
    m_propsSuperFire->ShowLock(LockLabel(level));
    SetInteractable(*m_propsSuperFire, false);
}

void LoseView::ShowAdd5Prop(int spend) {
    m_propsAdd5->ShowProp(spend);
    // Lifts a lock left by an earlier level, as the view is reused between wake-ups.
    SetInteractable(*m_propsAdd5, true);
}

void LoseView::ShowSuperFireProp(int spend) {
    m_propsSuperFire->ShowProp(spend);
    SetInteractable(*m_propsSuperFire, true);
}

void LoseView::SetPropAdd5ChoiceActive(bool isShow) {
    m_propsAdd5->SetChoiceActive(isShow);
}

void LoseView::SetPropSuperFireChoiceActive(bool isShow) {
    m_propsSuperFire->SetChoiceActive(isShow);
}

}  // namespace RareDaros::Quillory::Lose
