#pragma once
// Sending an event to the handlers on an object, or to the nearest object
// up the hierarchy that handles it.
//
//   ExecuteEvents::Execute(go, data, ExecuteEvents::pointerClickHandler);
//   GameObject* took = ExecuteEvents::ExecuteHierarchy(go, data,
//                                                      ExecuteEvents::pointerDownHandler);
//
// Every handler component on the object is called, in component order; a
// behaviour only while active and enabled. The handler list is taken before
// the first call, so a handler may add, disable or destroy components; a
// destroyed one is skipped. An exception from a handler is logged and the
// next handler still runs. Main thread only.

#include <string_view>
#include <vector>

#include "gameengine/canvas/event_handlers.h"
#include "gameengine/core/component.h"
#include "gameengine/core/game_object.h"

namespace ge::ExecuteEvents {

template <class H>
using EventFunction = void (*)(H& handler, BaseEventData& eventData);

namespace detail {
bool ShouldSendTo(const Component& c);
void LogHandlerError(const Component& c, std::string_view what);
template <class T>
T& As(BaseEventData& d) {
    return dynamic_cast<T&>(d);
}
}  // namespace detail

inline void pointerEnterHandler(IPointerEnterHandler& h, BaseEventData& d) {
    h.OnPointerEnter(detail::As<PointerEventData>(d));
}
inline void pointerExitHandler(IPointerExitHandler& h, BaseEventData& d) {
    h.OnPointerExit(detail::As<PointerEventData>(d));
}
inline void pointerDownHandler(IPointerDownHandler& h, BaseEventData& d) {
    h.OnPointerDown(detail::As<PointerEventData>(d));
}
inline void pointerUpHandler(IPointerUpHandler& h, BaseEventData& d) {
    h.OnPointerUp(detail::As<PointerEventData>(d));
}
inline void pointerClickHandler(IPointerClickHandler& h, BaseEventData& d) {
    h.OnPointerClick(detail::As<PointerEventData>(d));
}
inline void pointerMoveHandler(IPointerMoveHandler& h, BaseEventData& d) {
    h.OnPointerMove(detail::As<PointerEventData>(d));
}
inline void initializePotentialDrag(IInitializePotentialDragHandler& h, BaseEventData& d) {
    h.OnInitializePotentialDrag(detail::As<PointerEventData>(d));
}
inline void beginDragHandler(IBeginDragHandler& h, BaseEventData& d) {
    h.OnBeginDrag(detail::As<PointerEventData>(d));
}
inline void dragHandler(IDragHandler& h, BaseEventData& d) {
    h.OnDrag(detail::As<PointerEventData>(d));
}
inline void endDragHandler(IEndDragHandler& h, BaseEventData& d) {
    h.OnEndDrag(detail::As<PointerEventData>(d));
}
inline void dropHandler(IDropHandler& h, BaseEventData& d) {
    h.OnDrop(detail::As<PointerEventData>(d));
}
inline void scrollHandler(IScrollHandler& h, BaseEventData& d) {
    h.OnScroll(detail::As<PointerEventData>(d));
}
inline void moveHandler(IMoveHandler& h, BaseEventData& d) {
    h.OnMove(detail::As<AxisEventData>(d));
}
inline void selectHandler(ISelectHandler& h, BaseEventData& d) {
    h.OnSelect(d);
}
inline void deselectHandler(IDeselectHandler& h, BaseEventData& d) {
    h.OnDeselect(d);
}
inline void submitHandler(ISubmitHandler& h, BaseEventData& d) {
    h.OnSubmit(d);
}

// True when an active handler of H is on the object itself.
template <class H>
bool CanHandleEvent(const GameObject* go) {
    if (!go)
        return false;
    for (auto& c : go->components()) {
        if (dynamic_cast<H*>(c.get()) && c->alive() && detail::ShouldSendTo(*c))
            return true;
    }
    return false;
}

// Calls every active handler of H on `target`; false when it has none.
template <class H>
bool Execute(GameObject* target, BaseEventData& data, EventFunction<H> fn) {
    if (!target || !target->alive())
        return false;
    std::vector<Handle<Component>> handlers;
    for (auto& c : target->components()) {
        if (dynamic_cast<H*>(c.get()) && c->alive() && detail::ShouldSendTo(*c))
            handlers.emplace_back(c.get());
    }
    for (auto& h : handlers) {
        Component* c = h.get();
        if (!c)
            continue;
        try {
            fn(*dynamic_cast<H*>(c), data);
        } catch (const std::exception& e) {
            detail::LogHandlerError(*c, e.what());
        } catch (...) {
            detail::LogHandlerError(*c, "unknown exception");
        }
    }
    return !handlers.empty();
}

// The object itself or its nearest ancestor with an active handler of H.
template <class H>
GameObject* GetEventHandler(GameObject* root) {
    for (GameObject* go = root; go; go = go->parent()) {
        if (CanHandleEvent<H>(go))
            return go;
    }
    return nullptr;
}

// Sends to the first object from `root` upwards that handles H; returns it
// (null when none does).
template <class H>
GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data, EventFunction<H> fn) {
    GameObject* target = GetEventHandler<H>(root);
    if (target && Execute(target, data, fn))
        return target;
    return nullptr;
}

}  // namespace ge::ExecuteEvents
