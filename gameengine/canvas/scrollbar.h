#pragma once
// A bar with a handle that shows and sets a position between 0 and 1.
//
// The handle (a child rect of the bar's container) covers `size` of the
// container along the bar's direction and sits at `value`. Dragging the
// handle moves it with the pointer; pressing the track outside the handle
// pages towards the press by `size` each frame until released. With
// numberOfSteps > 1 the value snaps to that many evenly spaced steps.
// onValueChanged runs with the new value on changes made with notification
// (ScrollRect listens to it). Main thread only.

#include "gameengine/canvas/selectable.h"
#include "gameengine/canvas/ui_event.h"

namespace ge {

class Camera;
class RectTransform;

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    using ScrollEvent = UIEvent<float>;

    Scrollbar() = default;

    RectTransform* handleRect() const { return handleRect_.get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    // Snapped to the steps when numberOfSteps > 1.
    float value() const;
    // Clamped to 0..1; notifies.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return steps_; }
    void SetNumberOfSteps(int n);
    ScrollEvent& onValueChanged() { return onValueChanged_; }

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct ScrollbarFields;
    int axis() const {
        return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    }
    bool reverseValue() const {
        return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    }
    bool MayDrag(const PointerEventData& e) const;
    void Set(float v, bool notify);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    void PageTowards(Vector2 screenPoint, const Camera* camera);

    Handle<RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    ScrollEvent onValueChanged_;
    Handle<RectTransform> container_;
    Vector2 offset_;
    bool pointerDownAndNotDragging_ = false;
    unsigned pressCount_ = 0;
};

}  // namespace ge
