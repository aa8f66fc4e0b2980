/*
 * Turns presses, drags and arrow moves into a value in a range and shows it by moving the anchors
 * of the fill and handle. Input ends in Set, which clamps, stores, redraws and, when asked,
 * notifies. UpdateVisuals skips a part whose container is unknown, so UpdateCachedReferences must
 * run first when a rect is assigned or the slider is enabled. A press settles offset_, which later
 * drags subtract from the pointer position.
 */
#include "gameengine/canvas/slider.h"

#include <cmath>

#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"

namespace ge {

// Declared a friend of Slider so the registration can name private members; it runs once during
// static initialization.
struct SliderFields {
    static const bool registered;
};
const bool SliderFields::registered = [] {
    GE_REGISTER(Slider, "ge.Slider")
        .Base<Selectable>()
        .Field("fillRect", &Slider::fillRect_)
        .Field("handleRect", &Slider::handleRect_)
        .Field("direction", &Slider::direction_)
        .Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("value", &Slider::value_);
    return true;
}();

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = r;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    // Clamps the stored value to the new limit and notifies if that changed it.
    Set(value_, true);
    // Set returns early when the value is unchanged, yet its place in the range has moved: 5 in
    // 0..10 sits at 0.5, but in 4..10 at about 0.17.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::value() const {
    return wholeNumbers_ ? std::round(value_) : value_;
}

float Slider::ClampValue(float v) const {
    // The limits may be given in either order; sorting them here keeps the clamp valid when
    // minValue_ exceeds maxValue_.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = Mathf::Clamp(v, lo, hi);
    return wholeNumbers_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    float next = ClampValue(v);
    if (value_ == next)
        return;
    // Stored and drawn before the event, so a listener reads the new value; one that sets the same
    // value again stops at the equality test above.
    value_ = next;
    UpdateVisuals();
    if (notify)
        onValueChanged_.Invoke(next);
}

float Slider::normalizedValue() const {
    // Avoids dividing by a zero or tiny range.
    if (Mathf::Approximately(minValue_, maxValue_))
        return 0;
    return Mathf::Clamp01((value() - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float v) {
    SetValue(Mathf::Lerp(minValue_, maxValue_, v));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a value set through the registered field into range, silently, since enabling is no
    // user change.
    Set(value_, false);
    UpdateVisuals();
}

void Slider::UpdateCachedReferences() {
    RectTransform* fill = fillRect_.get();
    // The slider's own rect is refused as a part, because UpdateVisuals would then rewrite the
    // anchors of the whole control.
    if (fill && fill != transform()) {
        fillContainer_ = fill->parentRect();
        fillImage_ = fill->gameObject()->GetComponent<Image>();
    } else {
        fillContainer_ = nullptr;
        fillImage_ = nullptr;
    }
    RectTransform* handle = handleRect_.get();
    handleContainer_ = handle && handle != transform() ? handle->parentRect() : nullptr;
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    if (RectTransform* fill = fillRect_.get(); fill && fillContainer_) {
        Vector2 lo = Vector2::zero(), hi = Vector2::one();
        Image* img = fillImage_.get();
        if (img && img->type() == Image::Type::Filled) {
            // Here the anchors span the whole parent and the image alone shows the value;
            // direction_ plays no part in the amount.
            img->SetFillAmount(n);
        } else if (reverseValue()) {
            (axis() == 0 ? lo.x : lo.y) = 1 - n;
        } else {
            (axis() == 0 ? hi.x : hi.y) = n;
        }
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.get(); handle && handleContainer_) {
        Vector2 lo = Vector2::zero(), hi = Vector2::one();
        // Both anchors meet at one point along the axis and span the parent across it. At 0.3 with
        // RightToLeft the handle sits at 0.7 and a plain fill covers 0.7..1.
        float at = reverseValue() ? 1 - n : n;
        (axis() == 0 ? lo.x : lo.y) = at;
        (axis() == 0 ? hi.x : hi.y) = at;
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button() == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& e, const Camera* cam) {
    // The handle's area sets the scale of the drag; the fill's area serves only when there is no
    // handle container.
    RectTransform* area = handleContainer_ ? handleContainer_.get() : fillContainer_.get();
    if (!area)
        return;
    Rect r = area->rect();
    float size = axis() == 0 ? r.width : r.height;
    if (size <= 0)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position(), cam, local))
        return;
    // Moves the origin from the pivot to the rect's lower corner. In an area 200 wide with r.x at
    // -100, local x 20 becomes 120, so 0.6 with no offset, or 0.4 when reversed.
    local -= Vector2(r.x, r.y);
    Vector2 along = local - offset_;
    float v = Mathf::Clamp01((axis() == 0 ? along.x : along.y) / size);
    SetNormalizedValue(reverseValue() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e))
        return;
    Selectable::OnPointerDown(e);
    // Cleared first, so a press off the handle doesn't reuse the grip of an earlier one.
    offset_ = Vector2::zero();
    RectTransform* handle = handleRect_.get();
    Vector2 pressAt = e.pointerPressRaycast().screenPosition;
    // A press on the handle only records where it was gripped and leaves the value alone, so the
    // handle doesn't jump under the pointer.
    if (handleContainer_ && handle &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, pressAt, e.enterEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, pressAt,
                                                                     e.pressEventCamera(), local))
            offset_ = local;
    } else {
        UpdateDrag(e, e.pressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked again on each drag event, so a slider disabled while held stops following.
    if (!MayDrag(e))
        return;
    UpdateDrag(e, e.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.SetUseDragThreshold(false);
}

void Slider::OnMove(AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // A tenth of the range, so 0.5 for 0..5, or one whole unit.
    float step = wholeNumbers_ ? 1.0f : (maxValue_ - minValue_) * 0.1f;
    bool horizontal = axis() == 0;
    // Reversed directions flip the sign so the handle moves the way the arrow points: RightToLeft
    // at 0.5 in 0..1, Right gives 0.4, drawn at 0.6.
    auto stepBy = [&](float s) { SetValue(value() + (reverseValue() ? -s : s)); };
    switch (e.moveDir()) {
        case MoveDirection::Left:
            // An arrow along the axis changes the value only when no selectable lies that way;
            // otherwise, and for arrows across the axis, the base class handles the move.
            if (horizontal && !FindSelectableOnLeft())
                stepBy(-step);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Right:
            if (horizontal && !FindSelectableOnRight())
                stepBy(step);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Up:
            if (!horizontal && !FindSelectableOnUp())
                stepBy(step);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Down:
            if (!horizontal && !FindSelectableOnDown())
                stepBy(-step);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::None:
            break;
    }
}

}  // namespace ge
