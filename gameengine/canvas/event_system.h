#pragma once
// The event system: one per scene (usually on an object named
// "EventSystem"), the dispatcher of pointer and navigation events.
//
// Each frame, in the input phase right after the input state is updated, the
// current event system (the first one enabled) raycasts the mouse position
// through every enabled raycaster and sends, in this order:
//   press:    down (bubbling; else the nearest click handler takes the
//             press), initialize-potential-drag to the nearest drag handler;
//   release:  up to the pressed object, click when the release is over the
//             same click handler and no drag started, drop, end drag, then
//             exit and enter as the hover changed;
//   every frame: exit/enter for hover changes, move to hovered objects,
//             begin drag once the pointer moved pixelDragThreshold pixels
//             from the press (at once without the threshold), drag while
//             dragging (a drag that starts cancels the click: up goes to the
//             pressed object first), scroll (bubbling) for the wheel;
//   keys:     arrows send move to the selected object, Return sends submit.
// Disabled (enabled = false), it sends nothing: taps are ignored, and a
// press in progress is forgotten.
// Main thread only.

#include <map>
#include <vector>

#include "gameengine/canvas/event_data.h"
#include "gameengine/core/component.h"

namespace ge {

class Runtime;

class EventSystem : public Behaviour {
public:
    EventSystem() = default;

    // The first enabled event system of the current runtime, or null.
    static EventSystem* current();
    static void SetCurrent(EventSystem* es);
    // The same for a given runtime.
    static EventSystem* CurrentOf(Runtime& rt);

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    GameObject* firstSelectedGameObject() const { return firstSelected_.get(); }
    void SetFirstSelectedGameObject(GameObject* go) { firstSelected_ = go; }
    // Deselects the current object (OnDeselect) and selects `go` (OnSelect).
    // Logs an error and does nothing when called from inside OnSelect or
    // OnDeselect.
    void SetSelectedGameObject(GameObject* go, BaseEventData* data = nullptr);
    bool alreadySelecting() const { return selecting_; }

    // Pixels the pointer must move from the press before a drag begins.
    int pixelDragThreshold() const { return dragThreshold_; }
    void SetPixelDragThreshold(int px) { dragThreshold_ = px < 0 ? 0 : px; }
    bool sendNavigationEvents() const { return sendNavigation_; }
    void SetSendNavigationEvents(bool v) { sendNavigation_ = v; }

    // Every hit under eventData.position() from every enabled raycaster, best
    // first: by raycaster priority and camera, then sorting layer, order,
    // depth (top first) and distance.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& out) const;
    static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);
    // The mouse (pointerId -1, left button) is over an object with a raycast
    // target.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    // The state of a pointer (-1 left, -2 right, -3 middle mouse button), or
    // null before it was first seen.
    const PointerEventData* pointerData(int pointerId) const;

    // Runs one frame of pointer and key processing; the frame does this
    // itself for the current event system.
    void Process();

    // Seconds within which a second press on the same object counts as a
    // double click.
    static constexpr float kDoubleClickTime = 0.3f;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    PointerEventData& DataFor(int id, bool& created);
    void ProcessPress(PointerEventData& data, bool pressed, bool released);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
    void DeselectIfSelectionChanged(GameObject* overGo, BaseEventData& data);
    void ProcessKeys();
    void ForgetPointers();
    bool StillRunning() const;

    Handle<GameObject> selected_;
    Handle<GameObject> firstSelected_;
    bool selecting_ = false;
    int dragThreshold_ = 10;
    bool sendNavigation_ = true;
    std::map<int, PointerEventData> pointers_;
    std::vector<RaycastResult> hits_;
    // A handler may switch the system off mid-frame; the pointer state it
    // still walks is dropped after the frame's processing.
    bool processing_ = false;
    bool dropPointers_ = false;

    static const bool registered_;
};

}  // namespace ge
