/*
 * Turns drags, track presses and move events into one position between 0 and 1, and shows it by
 * setting the handle's anchors inside its parent rect. The input handlers work out a candidate
 * value and pass it to Set, which clamps it, compares the snapped results, redraws and notifies.
 * Paging and dragging share pointerDownAndNotDragging_: a press sets it and starts a coroutine,
 * while a drag, a release or disabling clears it and so ends the paging. The handle's parent is
 * cached, so it must be looked up again when the handle changes.
 */
#include "gameengine/canvas/scrollbar.h"

#include <cmath>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "gameengine/render/camera.h"

namespace ge {

struct ScrollbarFields {
    static const bool registered;
};
const bool ScrollbarFields::registered = [] {
    GE_REGISTER(Scrollbar, "ge.Scrollbar")
        .Base<Selectable>()
        .Field("handleRect", &Scrollbar::handleRect_)
        .Field("direction", &Scrollbar::direction_)
        .Field("value", &Scrollbar::value_)
        .Field("size", &Scrollbar::size_)
        .Field("numberOfSteps", &Scrollbar::steps_);
    return true;
}();

namespace {

// Pages while the press lasts; the press counter tells a later press from
// this one.
Routine ClickRepeat(Handle<Scrollbar> bar, Vector2 point, Handle<Camera> camera,
                    std::function<bool()> stillPressed,
                    std::function<void(Vector2, const Camera*)> page) {
    // The bar is tested first because both callbacks hold a raw pointer to it and must not run
    // once it is gone.
    while (bar && stillPressed()) {
        page(point, camera.get());
        co_await NextFrame{};
    }
}

}  // namespace

void Scrollbar::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

float Scrollbar::value() const {
    float v = value_;
    // Five steps make four intervals: 0.3 * 4 = 1.2 rounds to 1 and reads as 0.25, while value_
    // itself stays 0.3. The test also keeps a single step from dividing by zero.
    if (steps_ > 1)
        v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
    return v;
}

void Scrollbar::SetSize(float s) {
    size_ = Mathf::Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    steps_ = Mathf::Clamp(n, 0, 11);
    Set(value_, true);
    UpdateVisuals();
}

void Scrollbar::Set(float v, bool notify) {
    float before = value();
    value_ = Mathf::Clamp01(v);
    // Compares what callers read, not the raw number. With five steps, going from 0.5 to 0.6 still
    // reads 0.5, so nothing is redrawn or reported although 0.6 is stored.
    if (before == value())
        return;
    UpdateVisuals();
    if (notify)
        onValueChanged_.Invoke(value());
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(value_, false);
    // Set returns early when the value reads the same as before, so the handle is placed here in
    // either case.
    UpdateVisuals();
}

void Scrollbar::OnDisable() {
    pointerDownAndNotDragging_ = false;
    Selectable::OnDisable();
}

void Scrollbar::UpdateCachedReferences() {
    RectTransform* h = handleRect_.get();
    container_ = h ? h->parentRect() : nullptr;
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect_.get();
    if (!h || !container_)
        return;
    Vector2 anchorMin = Vector2::zero(), anchorMax = Vector2::one();
    // The handle travels over the room its size leaves. Value 0.5 with size 0.2 gives movement 0.4
    // and anchors 0.4 to 0.6; reversed, value 0.25 gives movement 0.2 and anchors 0.6 to 0.8.
    // Across the bar the anchors stay 0 to 1.
    float movement = Mathf::Clamp01(value()) * (1 - size_);
    float lo = reverseValue() ? 1 - movement - size_ : movement;
    float hi = reverseValue() ? 1 - movement : movement + size_;
    (axis() == 0 ? anchorMin.x : anchorMin.y) = lo;
    (axis() == 0 ? anchorMax.x : anchorMax.y) = hi;
    h->SetAnchorMin(anchorMin);
    h->SetAnchorMax(anchorMax);
}

bool Scrollbar::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button() == PointerEventData::InputButton::Left;
}

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    RectTransform* container = container_.get();
    RectTransform* h = handleRect_.get();
    if (e.button() != PointerEventData::InputButton::Left || !container || !h)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(container, e.position(),
                                                                  e.pressEventCamera(), local))
        return;
    Rect cr = container->rect();
    Vector2 handleCentre = local - offset_ - Vector2(cr.x, cr.y);
    // Taking sizeDelta off leaves the size that comes from the anchors. In a container 100 wide
    // with size 0.2, a pointer 50 along and no grab offset give corner 40, remaining 80 and value
    // 0.5.
    Vector2 handleCorner = handleCentre - (h->rect().size() - h->sizeDelta()) * 0.5f;
    float parentSize = axis() == 0 ? cr.width : cr.height;
    float remaining = parentSize * (1 - size_);
    // A handle as large as its container has no travel, and the division below would be by zero.
    if (remaining <= 0)
        return;
    float along = axis() == 0 ? handleCorner.x : handleCorner.y;
    float v = Mathf::Clamp01(along / remaining);
    Set(reverseValue() ? 1 - v : v, true);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) {
    e.SetUseDragThreshold(false);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    pointerDownAndNotDragging_ = false;
    if (!MayDrag(e) || !container_)
        return;
    offset_ = Vector2::zero();
    RectTransform* h = handleRect_.get();
    Vector2 pressAt = e.pointerPressRaycast().screenPosition;
    // Keeps the grabbed spot of the handle under the pointer. A press outside the handle leaves
    // the offset zero, so dragging centres the handle on the pointer.
    if (h && RectTransformUtility::RectangleContainsScreenPoint(h, pressAt, e.enterEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, pressAt,
                                                                     e.pressEventCamera(), local))
            offset_ = local - h->rect().center();
    }
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!MayDrag(e))
        return;
    if (container_)
        UpdateDrag(e);
}

void Scrollbar::PageTowards(Vector2 point, const Camera* camera) {
    RectTransform* h = handleRect_.get();
    // Paging rests once the handle has reached the press point, though the coroutine runs on until
    // the release.
    if (!h || RectTransformUtility::RectangleContainsScreenPoint(h, point, camera))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(h, point, camera, local))
        return;
    float along = axis() == 0 ? local.x : local.y;
    // The sign tells which side of the handle's local origin was pressed. At value 0.5 and size
    // 0.2, a press on the left gives 0.3 on a left-to-right bar and 0.7 on a right-to-left one.
    float change = along < 0 ? size_ : -size_;
    SetValue(value() + (reverseValue() ? change : -change));
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e))
        return;
    Selectable::OnPointerDown(e);
    pointerDownAndNotDragging_ = true;
    // After a release and a new press between two frames the flag is set again; the changed count
    // still ends the older coroutine, so two never page together.
    unsigned press = ++pressCount_;
    Handle<Camera> cam(e.enterEventCamera());
    StartCoroutine(ClickRepeat(
        Handle<Scrollbar>(this), e.pointerPressRaycast().screenPosition, cam,
        [this, press] { return pointerDownAndNotDragging_ && pressCount_ == press; },
        [this](Vector2 p, const Camera* c) { PageTowards(p, c); }));
}

void Scrollbar::OnPointerUp(PointerEventData& e) {
    Selectable::OnPointerUp(e);
    pointerDownAndNotDragging_ = false;
}

void Scrollbar::OnMove(AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // Matches the distance between snap positions: five steps give 0.25.
    float step = steps_ > 1 ? 1.0f / static_cast<float>(steps_ - 1) : 0.1f;
    bool horizontal = axis() == 0;
    switch (e.moveDir()) {
        case MoveDirection::Left:
            // The value moves only when navigation finds no neighbour on this side; otherwise the
            // base class moves the selection there. On a reversed bar Left raises the value.
            if (horizontal && FindSelectableOnLeft() == nullptr)
                SetValue(value() + (reverseValue() ? step : -step));
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Right:
            if (horizontal && FindSelectableOnRight() == nullptr)
                SetValue(value() + (reverseValue() ? -step : step));
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Up:
            if (!horizontal && FindSelectableOnUp() == nullptr)
                SetValue(value() + (reverseValue() ? -step : step));
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Down:
            if (!horizontal && FindSelectableOnDown() == nullptr)
                SetValue(value() + (reverseValue() ? step : -step));
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::None:
            break;
    }
}

}  // namespace ge
