/*
 * Turns a left click or a submit into onClick through the shared check in Press. Submit has no
 * pointer release to end the pressed look, so a coroutine restores the current state after the
 * fade.
 */
#include "gameengine/canvas/button.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"

namespace ge {
namespace {

Routine FinishSubmit(Handle<Button> button, float seconds, std::function<void()> done) {
    co_await WaitForSecondsRealtime{seconds};
    // The callback uses the button's own pointer, so it must not run once the button is gone.
    if (button)
        done();
}

}  // namespace

GE_REGISTER(Button, "ge.Button").Base<Selectable>();

void Button::Press() {
    if (!IsActive() || !IsInteractable())
        return;
    onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button() != PointerEventData::InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
    // Checked again because a click listener may have just disabled the button.
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(SelectionState::Pressed, false);
    Handle<Button> self(this);
    StartCoroutine(FinishSubmit(self, colors().fadeDuration,
                                [this] { DoStateTransition(currentSelectionState(), false); }));
}

}  // namespace ge
