/*
 * Scrolls a content rect inside a view by drag, wheel, scrollbar or normalized position, with
 * optional inertia and a soft or hard stop at the edges. Input handlers move the content at once;
 * LateUpdate then fits the viewport, refreshes the bounds, runs StepMotion for glide and
 * spring-back, and reports changes to the scrollbars and onValueChanged_. The edge arithmetic uses
 * viewBounds_ and contentBounds_, both in the view's local space, which UpdateBounds must refresh
 * after the content moves.
 */
#include "gameengine/canvas/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/scrollbar.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"

namespace ge {
namespace {

float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

bool IsLeft(const PointerEventData& e) {
    return e.button() == PointerEventData::InputButton::Left;
}

// Content smaller than the view is padded up to the view's size, growing
// away from its pivot: only content larger than the view scrolls.
void AdjustBounds(Vector2 viewSize, Vector2 pivot, Vector2& size, Vector2& centre) {
    Vector2 excess = viewSize - size;
    if (excess.x > 0) {
        // Keeps the edge at the pivot in place: content 100 wide in a 200 wide view with pivot.x
        // at 1 moves its centre left by 50, and its right edge stays.
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewSize.x;
    }
    if (excess.y > 0) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewSize.y;
    }
}

}  // namespace

struct ScrollRectFields {
    static const bool registered;
};
// The initialiser runs the registration at program start. The strings are separate from the member
// names, so renaming a member must leave them alone.
const bool ScrollRectFields::registered = [] {
    GE_REGISTER(ScrollRect, "ge.ScrollRect")
        .Field("content", &ScrollRect::content_)
        .Field("horizontal", &ScrollRect::horizontal_)
        .Field("vertical", &ScrollRect::vertical_)
        .Field("movementType", &ScrollRect::movementType_)
        .Field("elasticity", &ScrollRect::elasticity_)
        .Field("inertia", &ScrollRect::inertia_)
        .Field("decelerationRate", &ScrollRect::decelerationRate_)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity_)
        .Field("viewport", &ScrollRect::viewport_)
        .Field("horizontalScrollbar", &ScrollRect::hBar_)
        .Field("verticalScrollbar", &ScrollRect::vBar_)
        .Field("horizontalScrollbarVisibility", &ScrollRect::hVisibility_)
        .Field("verticalScrollbarVisibility", &ScrollRect::vVisibility_)
        .Field("horizontalScrollbarSpacing", &ScrollRect::hSpacing_)
        .Field("verticalScrollbarSpacing", &ScrollRect::vSpacing_);
    return true;
}();

// Shrinks an overshoot so that it nears viewSize without reaching it. In a 100 wide view an
// overshoot of 100 shows as (1 - 1 / 1.55) * 100, about 35.5.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0)
        return 0;  // a view without size shows no overshoot (and no NaN)
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           Mathf::Sign(overStretching);
}

// One step of a critically damped spring, with velocity carried between calls. From 0 to 100 at
// rest, with smoothTime 0.1 and deltaTime 0.05, omega is 20 and x is 1; the step returns about
// 26.3 and leaves a velocity of about 737.
float ScrollRect::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                             float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of e to the power -x: at x = 1 it gives 1 / 2.715, about 0.368.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never past the target.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        // The velocity goes too, or the next step would carry on past the target.
        output = originalTo;
        velocity = 0;
    }
    return output;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.get())
        return v;
    return dynamic_cast<RectTransform*>(transform());
}

void ScrollRect::SetViewport(RectTransform* v) {
    viewport_ = v;
}

bool ScrollRect::IsActive() const {
    return isActiveAndEnabled() && content_;
}

// Detaches first, and from the bars in hListening_ and vListening_, because the setters have
// already replaced hBar_ or vBar_ when they call this. Calling it again doubles no listener.
void ScrollRect::ListenToScrollbars(bool on) {
    if (Scrollbar* s = hListening_.get())
        s->onValueChanged().RemoveListener(hListener_);
    if (Scrollbar* s = vListening_.get())
        s->onValueChanged().RemoveListener(vListener_);
    hListening_ = nullptr;
    vListening_ = nullptr;
    if (!on)
        return;
    // Bound once and kept, because RemoveListener has to be given the same listener that was
    // added.
    if (!hListener_)
        hListener_ = Bind(this, &ScrollRect::SetHorizontalNormalizedPosition);
    if (!vListener_)
        vListener_ = Bind(this, &ScrollRect::SetVerticalNormalizedPosition);
    if (Scrollbar* s = hBar_.get()) {
        s->onValueChanged().AddListener(hListener_);
        hListening_ = s;
    }
    if (Scrollbar* s = vBar_.get()) {
        s->onValueChanged().AddListener(vListener_);
        vListening_ = s;
    }
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* s) {
    hBar_ = s;
    if (isActiveAndEnabled())
        ListenToScrollbars(true);
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* s) {
    vBar_ = s;
    if (isActiveAndEnabled())
        ListenToScrollbars(true);
}

void ScrollRect::OnEnable() {
    ListenToScrollbars(true);
    hasRebuiltLayout_ = false;
}

void ScrollRect::OnDisable() {
    ListenToScrollbars(false);
    // Ends a drag in progress; once enabled again, OnDrag ignores the pointer until a new
    // OnBeginDrag.
    dragging_ = false;
    scrolling_ = false;
    hasRebuiltLayout_ = false;
    velocity_ = Vector2::zero();
}

void ScrollRect::EnsureLayoutHasRebuilt() {
    // Bounds read before the first layout would be those of the template.
    if (!hasRebuiltLayout_ && !LayoutRebuilder::IsRebuilding()) {
        // Set before the call, so a nested call returns at once. During a rebuild the flag stays
        // false and a later call does the work.
        hasRebuiltLayout_ = true;
        Canvas::ForceUpdateCanvases();
    }
}

ScrollRect::Bounds ScrollRect::ContentBoundsInView() const {
    RectTransform* c = content_.get();
    RectTransform* view = viewRect();
    if (!c || !view)
        return {};
    Rect r = RectTransformUtility::RelativeBounds(view, c);
    return {Vector2(r.xMin(), r.yMin()), Vector2(r.xMax(), r.yMax())};
}

// Refreshes both cached bounds from the current rects. Content is padded, so contentBounds_ is at
// least the view's size while content is set.
void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    if (view) {
        Rect r = view->rect();
        viewBounds_ = {Vector2(r.xMin(), r.yMin()), Vector2(r.xMax(), r.yMax())};
    } else {
        viewBounds_ = {};
    }
    contentBounds_ = ContentBoundsInView();
    RectTransform* c = content_.get();
    if (!c)
        return;
    Vector2 size = contentBounds_.size();
    Vector2 centre = contentBounds_.center();
    Vector2 pivot = c->pivot();
    AdjustBounds(viewBounds_.size(), pivot, size, centre);
    contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};

    if (movementType_ == MovementType::Clamped) {
        // Content that shrank may sit past an edge: bounds read as if it
        // had been pushed back.
        Vector2 delta;
        const Bounds& v = viewBounds_;
        const Bounds& b = contentBounds_;
        // Pushes the bounds until the edges meet: a view of 0 to 100 with content from -150 to 50
        // gives min(150, 50) = 50, so the bounds read -100 to 100. The content itself stays where
        // it is.
        if (v.max.x > b.max.x)
            delta.x = std::min(v.min.x - b.min.x, v.max.x - b.max.x);
        else if (v.min.x < b.min.x)
            delta.x = std::max(v.min.x - b.min.x, v.max.x - b.max.x);
        if (v.min.y < b.min.y)
            delta.y = std::max(v.min.y - b.min.y, v.max.y - b.max.y);
        else if (v.max.y > b.max.y)
            delta.y = std::min(v.min.y - b.min.y, v.max.y - b.max.y);
        if (delta.sqrMagnitude() > std::numeric_limits<float>::epsilon()) {
            if (!horizontal_)
                delta.x = 0;
            if (!vertical_)
                delta.y = 0;
            centre += delta;
            AdjustBounds(viewBounds_.size(), pivot, size, centre);
            contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
        }
    }
}

// How far the content, once moved by delta, must go back to cover the view; zero when it already
// does. A view of 0 to 100 and content of 0 to 300 moved by 20 give minOffset = 0 - 20 = -20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType_ == MovementType::Unrestricted)
        return offset;
    Vector2 min = contentBounds_.min + delta;
    Vector2 max = contentBounds_.max + delta;
    if (horizontal_) {
        float maxOffset = viewBounds_.max.x - max.x;
        float minOffset = viewBounds_.min.x - min.x;
        // The start side first.
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical_) {
        float maxOffset = viewBounds_.max.y - max.y;
        float minOffset = viewBounds_.min.y - min.y;
        // The top first.
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content_.get();
    if (!c)
        return;
    Vector2 now = c->anchoredPosition();
    if (!horizontal_)
        position.x = now.x;
    if (!vertical_)
        position.y = now.y;
    if (!(position == now)) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (!IsLeft(e))
        return;
    velocity_ = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!IsLeft(e) || !IsActive())
        return;
    UpdateBounds();
    pointerStartLocalCursor_ = Vector2::zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        viewRect(), e.position(), e.pressEventCamera(), pointerStartLocalCursor_);
    // Both start values last for the whole drag: OnDrag works from them instead of adding up
    // steps, so content held at an edge does not drift from the pointer.
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (!IsLeft(e))
        return;
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !IsLeft(e) || !IsActive())
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position(),
                                                                  e.pressEventCamera(), local))
        return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // contentBounds_ belongs to the current position, so the offset is asked for the difference
    // from there, not for the full drag.
    Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position += offset;
    // offset has put the content on the edge; the damped overshoot is added back. Being 20 past
    // the start of a 100 wide view gives offset -20 and a RubberDelta of about -9.9, so 9.9 shows.
    if (movementType_ == MovementType::Elastic) {
        if (offset.x != 0)
            position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0)
            position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = e.scrollDelta();
    // The wheel turned away from the user scrolls up: content moves down.
    delta.y *= -1;
    if (vertical_ && !horizontal_) {
        // With one scroll direction the stronger wheel axis drives it: for a vertical view, (3,
        // -1) scrolls by 3.
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    if (e.IsScrolling())
        scrolling_ = true;
    Vector2 position = content_->anchoredPosition();
    position += delta * scrollSensitivity_;
    if (movementType_ == MovementType::Clamped)
        position += CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// Advances glide and spring-back by one frame, moving the content only through setPosition.
// velocity is updated in place, in units per second. Returns the overshoot found at the start or,
// after a Clamped move, the correction applied to it.
Vector2 ScrollRect::StepMotion(const Motion& m, float dt, Vector2 position, Vector2 prevPosition,
                               Vector2& velocity, const std::function<Vector2(Vector2)>& offsetOf,
                               const std::function<void(Vector2)>& setPosition) {
    Vector2 offset = offsetOf(Vector2::zero());
    // A frame without time (the first one, a stalled clock) moves nothing:
    // dividing by it would poison the velocity.
    if (dt <= 0)
        return offset;
    if (!m.dragging && (!(offset == Vector2::zero()) || !(velocity == Vector2::zero()))) {
        Vector2 next = position;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = At(velocity, axis);
            if (m.movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float from = At(position, axis);
                At(next, axis) = SmoothDamp(from, from + At(offset, axis), v, m.elasticity, dt);
                if (m.stopSlowElasticReturn && std::fabs(v) < 1)
                    v = 0;
            } else if (m.inertia) {
                // Raised to dt, so the decay does not depend on the frame rate: at a rate of 0.25,
                // a speed of 1000 is 500 after 0.5 seconds and 250 after another 0.5.
                v *= std::pow(m.decelerationRate, dt);
                if (std::fabs(v) < 1)
                    v = 0;
                At(next, axis) += v * dt;
            } else {
                v = 0;
            }
        }
        if (!m.moveOnlyWithVelocity || !(velocity == Vector2::zero())) {
            if (m.movementType == MovementType::Clamped) {
                // Tests the move before making it, so the content stops on the edge rather than
                // jumping back from beyond it.
                offset = offsetOf(next - position);
                next += offset;
            }
            setPosition(next);
        }
    }
    // Measures the drag's speed for the glide after release. Moving 10 units in 0.02 seconds
    // measures as 500, and the blend weight of 0.02 * 10 = 0.2 takes a velocity of 0 to 100.
    if (m.dragging && m.inertia) {
        Vector2 measured = (position - prevPosition) / dt;
        velocity = Vector2::Lerp(velocity, measured, dt * 10);
    }
    return offset;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.get();
    if (!c)
        return;
    // The order counts: layout gives the content its size, the viewport is fitted to it, and the
    // bounds are read from both before any motion.
    EnsureLayoutHasRebuilt();
    UpdateExpandedViewport();
    UpdateBounds();
    Motion motion;
    motion.movementType = movementType_;
    // A wheel turned this frame springs back faster.
    motion.elasticity = scrolling_ ? elasticity_ * 3.0f : elasticity_;
    motion.inertia = inertia_;
    motion.decelerationRate = decelerationRate_;
    motion.dragging = dragging_;
    Vector2 offset = StepMotion(
        motion, runtime().time().unscaledDeltaTime, c->anchoredPosition(), prevPosition_, velocity_,
        [this](Vector2 delta) { return CalculateOffset(delta); },
        [this](Vector2 position) { SetContentAnchoredPosition(position); });
    // Compared with the state last reported, so drags, wheel and resizing all count, and an idle
    // view stays silent.
    if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
        !(c->anchoredPosition() == prevPosition_)) {
        UpdateScrollbars(offset);
        onValueChanged_.Invoke(normalizedPosition());
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
    RectTransform* c = content_.get();
    prevPosition_ = c ? c->anchoredPosition() : Vector2::zero();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

// A handle shows the visible share: a 100 wide view of 400 wide content gives 0.25, and an
// overshoot of 20 shrinks it to 0.2.
void ScrollRect::UpdateScrollbars(Vector2 offset) {
    if (Scrollbar* h = hBar_.get()) {
        float cw = contentBounds_.size().x;
        h->SetSize(cw > 0 ? Mathf::Clamp01((viewBounds_.size().x - std::fabs(offset.x)) / cw) : 1);
        h->SetValue(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = vBar_.get()) {
        float ch = contentBounds_.size().y;
        v->SetSize(ch > 0 ? Mathf::Clamp01((viewBounds_.size().y - std::fabs(offset.y)) / ch) : 1);
        v->SetValue(verticalNormalizedPosition());
    }
}

bool ScrollRect::hScrollingNeeded() const {
    return contentBounds_.size().x > viewBounds_.size().x + 0.01f;
}

bool ScrollRect::vScrollingNeeded() const {
    return contentBounds_.size().y > viewBounds_.size().y + 0.01f;
}

void ScrollRect::UpdateScrollbarVisibility() {
    auto one = [](Scrollbar* bar, bool needed, bool axisOn, ScrollbarVisibility vis) {
        if (!bar)
            return;
        bool show = vis == ScrollbarVisibility::Permanent ? axisOn : needed;
        if (bar->gameObject()->activeSelf() != show)
            bar->gameObject()->SetActive(show);
    };
    one(vBar_.get(), vScrollingNeeded(), vertical_, vVisibility_);
    one(hBar_.get(), hScrollingNeeded(), horizontal_, hVisibility_);
}

// Gives the viewport the room that the auto-hiding bars leave. It applies only when the viewport
// and the bars present are direct children, since sizes are measured against this node's rect.
void ScrollRect::UpdateExpandedViewport() {
    RectTransform* view = viewRect();
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!view || !self || view == self)
        return;
    auto* hRect = hBar_ ? dynamic_cast<RectTransform*>(hBar_->transform()) : nullptr;
    auto* vRect = vBar_ ? dynamic_cast<RectTransform*>(vBar_->transform()) : nullptr;
    bool allChildren = view->parent() == self && (!hRect || hRect->parent() == self) &&
                       (!vRect || vRect->parent() == self);
    bool hExpand =
        allChildren && hRect && hVisibility_ == ScrollbarVisibility::AutoHideAndExpandViewport;
    bool vExpand =
        allChildren && vRect && vVisibility_ == ScrollbarVisibility::AutoHideAndExpandViewport;
    if (!hExpand && !vExpand)
        return;

    // Decide on sizes without moving anything, then move only what changed:
    // the content's size does not depend on the viewport here.
    Vector2 full = self->rect().size();
    Vector2 content = ContentBoundsInView().size();
    float vWidth = vRect ? vRect->rect().width : 0;
    float hHeight = hRect ? hRect->rect().height : 0;
    Vector2 sizeDelta;
    // One bar can bring on the other. In a 100 x 100 area with bars 10 thick and no spacing,
    // content of 95 x 120 needs the vertical bar, which leaves 90 of width, so the horizontal one
    // follows.
    bool vNeeded = vExpand && content.y > full.y + 0.01f;
    if (vNeeded)
        sizeDelta.x = -(vWidth + vSpacing_);
    bool hNeeded = hExpand && content.x > full.x + sizeDelta.x + 0.01f;
    if (hNeeded) {
        sizeDelta.y = -(hHeight + hSpacing_);
        // The reverse case: 120 x 95 fits in height until the horizontal bar takes 10, so the
        // vertical need is checked again.
        if (vExpand && !vNeeded && content.y > full.y + sizeDelta.y + 0.01f) {
            vNeeded = true;
            sizeDelta.x = -(vWidth + vSpacing_);
        }
    }
    if (!(view->anchorMin() == Vector2::zero()))
        view->SetAnchorMin(Vector2::zero());
    if (!(view->anchorMax() == Vector2::one()))
        view->SetAnchorMax(Vector2::one());
    // With stretched anchors and position zero, the pivot decides which side gives way: (0, 1)
    // leaves the room at the right and the bottom.
    if (!(view->anchoredPosition() == Vector2::zero()))
        view->SetAnchoredPosition(Vector2::zero());
    if (!(view->sizeDelta() == sizeDelta))
        view->SetSizeDelta(sizeDelta);

    // The bars leave each other room.
    if (vExpand && hRect) {
        hRect->SetAnchorMin({0, hRect->anchorMin().y});
        hRect->SetAnchorMax({1, hRect->anchorMax().y});
        hRect->SetAnchoredPosition({0, hRect->anchoredPosition().y});
        // A bar runs the full length and gives up the corner only while the other bar is needed.
        Vector2 sd(vNeeded ? -(vWidth + vSpacing_) : 0, hRect->sizeDelta().y);
        if (!(hRect->sizeDelta() == sd))
            hRect->SetSizeDelta(sd);
    }
    if (hExpand && vRect) {
        vRect->SetAnchorMin({vRect->anchorMin().x, 0});
        vRect->SetAnchorMax({vRect->anchorMax().x, 1});
        vRect->SetAnchoredPosition({vRect->anchoredPosition().x, 0});
        Vector2 sd(vRect->sizeDelta().x, hNeeded ? -(hHeight + hSpacing_) : 0);
        if (!(vRect->sizeDelta() == sd))
            vRect->SetSizeDelta(sd);
    }
}

// 0 means the left edges meet, 1 the right ones: a view of 0 to 100 and content of -50 to 250 give
// 50 / 200 = 0.25. Content that fits would divide by about zero, so it reads 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    UpdateBounds();
    float c = contentBounds_.size().x, v = viewBounds_.size().x;
    if (c <= v || Mathf::Approximately(c, v))
        return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
    return (viewBounds_.min.x - contentBounds_.min.x) / (c - v);
}

float ScrollRect::verticalNormalizedPosition() const {
    UpdateBounds();
    float c = contentBounds_.size().y, v = viewBounds_.size().y;
    if (c <= v || Mathf::Approximately(c, v))
        return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
    return (viewBounds_.min.y - contentBounds_.min.y) / (c - v);
}

Vector2 ScrollRect::normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPositionOnAxis(v.x, 0);
    SetNormalizedPositionOnAxis(v.y, 1);
}

void ScrollRect::SetNormalizedPositionOnAxis(float value, int axis) {
    RectTransform* c = content_.get();
    if (!c)
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
    float contentMinWanted = At(viewBounds_.min, axis) - value * hidden;
    Vector3 local = c->localPosition();
    float now = axis == 0 ? local.x : local.y;
    float wanted = now + contentMinWanted - At(contentBounds_.min, axis);
    if (std::fabs(now - wanted) > 0.01f) {
        (axis == 0 ? local.x : local.y) = wanted;
        // RectTransform derives the matching anchoredPosition from this. Unlike
        // SetContentAnchoredPosition, it also moves an axis whose scrolling is off.
        c->SetLocalPosition(local);
        // Otherwise an earlier glide would carry the content on from here.
        At(velocity_, axis) = 0;
        UpdateBounds();
    }
}

}  // namespace ge
