#pragma once
// A value between minValue and maxValue shown by a fill and a handle, set
// by pressing or dragging along the slider.
//
// The fill rect (a child of the fill area) stretches from the start of its
// parent to the value: its anchors along the axis run 0..normalizedValue
// (or, when the fill carries a Filled Image, the image's fillAmount follows
// instead). The handle's anchors along the axis sit at normalizedValue in
// its parent, the handle area. A press on the handle keeps the offset to
// the handle's centre while dragging; a press elsewhere jumps there at
// once. With wholeNumbers the value rounds to integers. onValueChanged runs
// with the new value on changes made with notification. Main thread only.

#include "gameengine/canvas/selectable.h"
#include "gameengine/canvas/ui_event.h"

namespace ge {

class Camera;
class Image;
class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    using SliderEvent = UIEvent<float>;

    Slider() = default;

    RectTransform* fillRect() const { return fillRect_.get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);

    float value() const;
    // Clamped to min..max (and rounded with wholeNumbers); notifies.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 between min and max (0 when they are equal).
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    SliderEvent& onValueChanged() { return onValueChanged_; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    // Drags start at once: the value follows the first pixel of movement.
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

protected:
    void OnEnable() override;

private:
    friend struct SliderFields;
    int axis() const {
        return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    }
    bool reverseValue() const {
        return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    }
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    bool MayDrag(const PointerEventData& e) const;
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e, const Camera* cam);

    Handle<RectTransform> fillRect_;
    Handle<RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    SliderEvent onValueChanged_;

    Handle<RectTransform> fillContainer_;
    Handle<Image> fillImage_;
    Handle<RectTransform> handleContainer_;
    Vector2 offset_;
};

}  // namespace ge
