#pragma once
// A scroll view: dragging (or the wheel) moves a content rect inside a
// viewport rect, with inertia after a release and elastic or clamped edges.
//
// Units are the viewport's local units; velocity is units per second.
// The content moves by its anchoredPosition. Per frame (LateUpdate, with
// unscaled time) and only while not dragging:
// - Elastic: content pulled past an edge springs back (a critically damped
//   spring with smooth time `elasticity`); while dragging, a pull past the
//   edge shows only part of the overshoot (rubber band).
// - Clamped: the content never passes an edge.
// - Unrestricted: nothing holds it.
// - Inertia: the velocity measured while dragging carries on after release
//   and decays by decelerationRate per second; below 1 unit/s it stops.
// onValueChanged runs with normalizedPosition whenever the position or the
// bounds changed. Scrollbars follow (size and value) and drive it back;
// their visibility is Permanent (shown while the axis scrolls), AutoHide
// (shown while the content overflows) or AutoHideAndExpandViewport (the
// same, and the viewport takes the room of a hidden bar; the viewport and
// bars must then be children of the scroll view).
// Disabled, it ignores pointer events and drops its velocity.
// Main thread only.

#include <functional>

#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/ui_event.h"
#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class RectTransform;
class Scrollbar;

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };
    using ScrollRectEvent = UIEvent<Vector2>;

    ScrollRect() = default;

    RectTransform* content() const { return content_.get(); }
    void SetContent(RectTransform* c) { content_ = c; }
    // Null: the scroll view's own rect.
    RectTransform* viewport() const { return viewport_.get(); }
    void SetViewport(RectTransform* v);
    RectTransform* viewRect() const;
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    MovementType movementType() const { return movementType_; }
    void SetMovementType(MovementType m) { movementType_ = m; }
    float elasticity() const { return elasticity_; }
    void SetElasticity(float e) { elasticity_ = e; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float r) { decelerationRate_ = r; }
    float scrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = Vector2::zero(); }
    bool dragging() const { return dragging_; }

    Scrollbar* horizontalScrollbar() const { return hBar_.get(); }
    void SetHorizontalScrollbar(Scrollbar* s);
    Scrollbar* verticalScrollbar() const { return vBar_.get(); }
    void SetVerticalScrollbar(Scrollbar* s);
    ScrollbarVisibility horizontalScrollbarVisibility() const { return hVisibility_; }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility v) { hVisibility_ = v; }
    ScrollbarVisibility verticalScrollbarVisibility() const { return vVisibility_; }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility v) { vVisibility_ = v; }
    float horizontalScrollbarSpacing() const { return hSpacing_; }
    void SetHorizontalScrollbarSpacing(float s) { hSpacing_ = s; }
    float verticalScrollbarSpacing() const { return vSpacing_; }
    void SetVerticalScrollbarSpacing(float s) { vSpacing_ = s; }

    // 0 at the left / bottom end, 1 at the right / top end. Content no
    // larger than the view reads 0 (1 when it sits above / right of the
    // view's start). Setting moves the content (a change of 0.01 units or
    // less does nothing) and stops that axis.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 1); }

    ScrollRectEvent& onValueChanged() { return onValueChanged_; }

    // Active, enabled and with a content.
    bool IsActive() const;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    // The rubber band: how far content pulled `overStretching` past an edge
    // of a view of `viewSize` shows.
    static float RubberDelta(float overStretching, float viewSize);
    // A critically damped spring step (returns the new position, updates
    // velocity); smoothTime is at least 0.0001 and the result never passes
    // the target.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float deltaTime);

    // The settings of one step of a scroll view's end-of-frame motion; the
    // list widget scrolls its own content with the same step.
    struct Motion {
        MovementType movementType = MovementType::Elastic;
        // Smooth time of the elastic return.
        float elasticity = 0.1f;
        bool inertia = true;
        float decelerationRate = 0.135f;
        bool dragging = false;
        // The elastic return stops below 1 unit/s, as inertia does.
        bool stopSlowElasticReturn = true;
        // The content moves only while some velocity is left.
        bool moveOnlyWithVelocity = false;
    };
    // Once the bounds are current: not dragging, brings content at `position`
    // back inside (elastic), carries it on (inertia) and holds it (clamped)
    // through setPosition; dragging with inertia, measures the velocity from
    // prevPosition. Without time (dt <= 0) nothing moves. offset(delta) is
    // how far content moved by delta lies past the view's edges. Returns the
    // overshoot left, for the scrollbars' sizes.
    static Vector2 StepMotion(const Motion& motion, float dt, Vector2 position,
                              Vector2 prevPosition, Vector2& velocity,
                              const std::function<Vector2(Vector2)>& offset,
                              const std::function<void(Vector2)>& setPosition);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend struct ScrollRectFields;
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
        friend bool operator==(const Bounds& a, const Bounds& b) {
            return a.min == b.min && a.max == b.max;
        }
    };
    void EnsureLayoutHasRebuilt();
    void UpdateBounds() const;
    Bounds ContentBoundsInView() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPositionOnAxis(float value, int axis);
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void UpdateExpandedViewport();
    void UpdatePrevData();
    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;
    void ListenToScrollbars(bool on);

    Handle<RectTransform> content_;
    Handle<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1.0f;
    Handle<Scrollbar> hBar_;
    Handle<Scrollbar> vBar_;
    ScrollbarVisibility hVisibility_ = ScrollbarVisibility::Permanent;
    ScrollbarVisibility vVisibility_ = ScrollbarVisibility::Permanent;
    float hSpacing_ = 0;
    float vSpacing_ = 0;
    ScrollRectEvent onValueChanged_;

    Vector2 pointerStartLocalCursor_;
    Vector2 contentStartPosition_;
    mutable Bounds contentBounds_;
    mutable Bounds viewBounds_;
    Vector2 velocity_;
    bool dragging_ = false;
    bool scrolling_ = false;
    Vector2 prevPosition_;
    Bounds prevContentBounds_;
    Bounds prevViewBounds_;
    bool hasRebuiltLayout_ = false;
    Action<float> hListener_;
    Action<float> vListener_;
    Handle<Scrollbar> hListening_;
    Handle<Scrollbar> vListening_;
};

}  // namespace ge
