#pragma once
// Pointer bridges: components that turn the UI's input events on their node
// into plain callbacks that module code sets (the level's aiming uses the
// down, up and drag bridges on its view's "Content" node). Each event runs
// the action taking the event data first, then the plain one; an unset
// action is skipped. The event data is the event system's and valid only
// during the call. Main thread only, inside the engine's UI input handling.

#include "gameengine/canvas/event_data.h"
#include "gameengine/canvas/event_handlers.h"
#include "gameengine/core/component.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

using PointerAction = ge::Action<ge::PointerEventData&>;

class UIPointerClickBrige : public ge::Behaviour, public ge::IPointerClickHandler {
public:
    void OnPointerClick(ge::PointerEventData& eventData) override;
    PointerAction onPointerClick;
    ge::Action<> onClick;
};

class UIPointerDownBrige : public ge::Behaviour, public ge::IPointerDownHandler {
public:
    void OnPointerDown(ge::PointerEventData& eventData) override;
    PointerAction onPointerDown;
    ge::Action<> onDown;
};

class UIPointerUpBrige : public ge::Behaviour, public ge::IPointerUpHandler {
public:
    void OnPointerUp(ge::PointerEventData& eventData) override;
    PointerAction onPointerUp;
    ge::Action<> onUp;
};

class UIPointerEnterBrige : public ge::Behaviour, public ge::IPointerEnterHandler {
public:
    void OnPointerEnter(ge::PointerEventData& eventData) override;
    PointerAction onPointerEnter;
    ge::Action<> onEnter;
};

class UIPointerExitBrige : public ge::Behaviour, public ge::IPointerExitHandler {
public:
    void OnPointerExit(ge::PointerEventData& eventData) override;
    PointerAction onPointerExit;
    ge::Action<> onExit;
};

class UIPointerDragBrige : public ge::Behaviour,
                           public ge::IDragHandler,
                           public ge::IBeginDragHandler,
                           public ge::IEndDragHandler {
public:
    void OnDrag(ge::PointerEventData& eventData) override;
    void OnBeginDrag(ge::PointerEventData& eventData) override;
    void OnEndDrag(ge::PointerEventData& eventData) override;
    PointerAction onDrag;
    PointerAction onBeginDrag;
    PointerAction onEndDrag;
};

// The navigation move (arrow keys on the selected object).
class UIPointerMoveBrige : public ge::Behaviour, public ge::IMoveHandler {
public:
    void OnMove(ge::AxisEventData& eventData) override;
    ge::Action<ge::AxisEventData&> onPointerMove;
};

}  // namespace PirnEngine
