#pragma once
// What the event system hands to handlers: the pointer's state (position,
// press, drag, the objects it pressed and entered) and raycast hits.
//
// One PointerEventData lives per pointer in the event system and is reused
// from frame to frame, so handlers may read what an earlier event stored
// (pressPosition in OnDrag, pointerPress in OnPointerUp). Handlers must not
// keep a reference beyond the call. Positions are screen pixels with the
// origin at the bottom left. Main thread only.

#include <vector>

#include "gameengine/core/game_object.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"

namespace ge {

class BaseRaycaster;
class Camera;
class EventSystem;

struct RaycastResult {
    Handle<GameObject> gameObject;
    // The raycaster that found the hit (null for a hand-made result).
    Handle<BaseRaycaster> module;
    float distance = 0;
    // Position in the raycaster's sorted list.
    float index = 0;
    // Draw depth within the canvas: greater is drawn later (on top).
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const;
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr) : eventSystem_(eventSystem) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    // A handler marks the event used so that later handlers can skip it.
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }
    GameObject* selectedObject() const;
    void SetSelectedObject(GameObject* go);

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

enum class MoveDirection { Left, Up, Right, Down, None };

// A navigation step (arrow keys) for the selected object.
class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector() const { return moveVector_; }
    void SetMoveVector(Vector2 v) { moveVector_ = v; }
    MoveDirection moveDir() const { return moveDir_; }
    void SetMoveDir(MoveDirection d) { moveDir_ = d; }

private:
    Vector2 moveVector_;
    MoveDirection moveDir_ = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    enum class FramePressState { Pressed, Released, PressedAndReleased, NotChanged };

    using BaseEventData::BaseEventData;

    // The object the pointer is over (the handler of enter and exit).
    GameObject* pointerEnter() const { return pointerEnter_.get(); }
    void SetPointerEnter(GameObject* go) { pointerEnter_ = go; }
    // The object that took the press (its down or click handler).
    GameObject* pointerPress() const { return pointerPress_.get(); }
    void SetPointerPress(GameObject* go);
    // The press before the current one, for counting clicks.
    GameObject* lastPress() const { return lastPress_.get(); }
    // The object first hit by the press, handler or not.
    GameObject* rawPointerPress() const { return rawPointerPress_.get(); }
    void SetRawPointerPress(GameObject* go) { rawPointerPress_ = go; }
    // The object that receives the drag events.
    GameObject* pointerDrag() const { return pointerDrag_.get(); }
    void SetPointerDrag(GameObject* go) { pointerDrag_ = go; }
    // The object that received the click, once one went out.
    GameObject* pointerClick() const { return pointerClick_.get(); }
    void SetPointerClick(GameObject* go) { pointerClick_ = go; }

    const RaycastResult& pointerCurrentRaycast() const { return currentRaycast_; }
    void SetPointerCurrentRaycast(const RaycastResult& r) { currentRaycast_ = r; }
    const RaycastResult& pointerPressRaycast() const { return pressRaycast_; }
    void SetPointerPressRaycast(const RaycastResult& r) { pressRaycast_ = r; }
    // Objects the pointer is inside: the entered object first, then its
    // ancestors.
    std::vector<Handle<GameObject>>& hovered() { return hovered_; }
    const std::vector<Handle<GameObject>>& hovered() const { return hovered_; }

    bool eligibleForClick() const { return eligibleForClick_; }
    void SetEligibleForClick(bool v) { eligibleForClick_ = v; }
    int pointerId() const { return pointerId_; }
    void SetPointerId(int id) { pointerId_ = id; }
    Vector2 position() const { return position_; }
    void SetPosition(Vector2 p) { position_ = p; }
    // Movement since the previous frame.
    Vector2 delta() const { return delta_; }
    void SetDelta(Vector2 d) { delta_ = d; }
    Vector2 pressPosition() const { return pressPosition_; }
    void SetPressPosition(Vector2 p) { pressPosition_ = p; }
    // Unscaled time of the last press.
    float clickTime() const { return clickTime_; }
    void SetClickTime(float t) { clickTime_ = t; }
    int clickCount() const { return clickCount_; }
    void SetClickCount(int c) { clickCount_ = c; }
    Vector2 scrollDelta() const { return scrollDelta_; }
    void SetScrollDelta(Vector2 d) { scrollDelta_ = d; }
    bool useDragThreshold() const { return useDragThreshold_; }
    void SetUseDragThreshold(bool v) { useDragThreshold_ = v; }
    bool dragging() const { return dragging_; }
    void SetDragging(bool v) { dragging_ = v; }
    InputButton button() const { return button_; }
    void SetButton(InputButton b) { button_ = b; }

    // The cameras of the raycasters that found the current and the press
    // hits (null for overlay canvases).
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;

    bool IsPointerMoving() const { return delta_.sqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta_.sqrMagnitude() > 0.0f; }

private:
    Handle<GameObject> pointerEnter_;
    Handle<GameObject> pointerPress_;
    Handle<GameObject> lastPress_;
    Handle<GameObject> rawPointerPress_;
    Handle<GameObject> pointerDrag_;
    Handle<GameObject> pointerClick_;
    RaycastResult currentRaycast_;
    RaycastResult pressRaycast_;
    std::vector<Handle<GameObject>> hovered_;
    bool eligibleForClick_ = false;
    int pointerId_ = -1;
    Vector2 position_;
    Vector2 delta_;
    Vector2 pressPosition_;
    float clickTime_ = 0;
    int clickCount_ = 0;
    Vector2 scrollDelta_;
    bool useDragThreshold_ = true;
    bool dragging_ = false;
    InputButton button_ = InputButton::Left;
};

}  // namespace ge
