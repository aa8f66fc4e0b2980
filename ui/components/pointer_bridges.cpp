/*
 * Passes each UI input event on to the callbacks stored in the component that received it. Every
 * handler goes through Run, so callbacks may be set or cleared between events. Where there are
 * two, the one with event data runs first, and it must leave the component alive because the
 * second is read from it afterwards.
 */
#include "ui/components/pointer_bridges.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(UIPointerClickBrige, "PirnEngine.UIPointerClickBrige");
GE_REGISTER(UIPointerDownBrige, "PirnEngine.UIPointerDownBrige");
GE_REGISTER(UIPointerUpBrige, "PirnEngine.UIPointerUpBrige");
GE_REGISTER(UIPointerEnterBrige, "PirnEngine.UIPointerEnterBrige");
GE_REGISTER(UIPointerExitBrige, "PirnEngine.UIPointerExitBrige");
GE_REGISTER(UIPointerDragBrige, "PirnEngine.UIPointerDragBrige");
GE_REGISTER(UIPointerMoveBrige, "PirnEngine.UIPointerMoveBrige");

namespace {
// The arguments are taken by reference, so the action works on the event system's own object and
// its changes are visible there. With no arguments the same template serves the plain actions.
template <class A, class... Args>
void Run(const A& action, Args&... args) {
    if (action)
        action(args...);
}
}  // namespace

void UIPointerClickBrige::OnPointerClick(ge::PointerEventData& e) {
    Run(onPointerClick, e);
    Run(onClick);
}

void UIPointerDownBrige::OnPointerDown(ge::PointerEventData& e) {
    Run(onPointerDown, e);
    Run(onDown);
}

void UIPointerUpBrige::OnPointerUp(ge::PointerEventData& e) {
    Run(onPointerUp, e);
    Run(onUp);
}

void UIPointerEnterBrige::OnPointerEnter(ge::PointerEventData& e) {
    Run(onPointerEnter, e);
    Run(onEnter);
}

void UIPointerExitBrige::OnPointerExit(ge::PointerEventData& e) {
    Run(onPointerExit, e);
    Run(onExit);
}

void UIPointerDragBrige::OnDrag(ge::PointerEventData& e) {
    Run(onDrag, e);
}

void UIPointerDragBrige::OnBeginDrag(ge::PointerEventData& e) {
    Run(onBeginDrag, e);
}

void UIPointerDragBrige::OnEndDrag(ge::PointerEventData& e) {
    Run(onEndDrag, e);
}

void UIPointerMoveBrige::OnMove(ge::AxisEventData& e) {
    Run(onPointerMove, e);
}

}  // namespace PirnEngine
