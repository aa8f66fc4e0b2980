#pragma once
// A transform with a rectangle: anchors (fractions of the parent's rect),
// offsets from them (anchoredPosition and sizeDelta, or offsetMin and
// offsetMax) and a pivot. The rect is recomputed from the parent's rect;
// local position follows from it.
//
// Units: canvas units (the design resolution is 1080 x 1920).
//
// The stored layout values are anchors, pivot, anchoredPosition and
// sizeDelta. localPosition.xy is derived: the anchor reference point (the
// point at `pivot` inside the anchor rectangle of the parent's rect) plus
// anchoredPosition. Setting localPosition or position directly moves
// anchoredPosition to match. A parent that is not a rect transform counts as
// a rect of size zero at its origin.
//
// When the rect changes size, the node's components that implement
// RectTransformListener hear OnRectTransformDimensionsChange, and child rect
// transforms recompute. Main thread only.

#include <array>

#include "gameengine/core/math.h"
#include "gameengine/core/transform.h"

namespace ge {

class Camera;

// Implemented by components that follow their node's rect (graphics, layout,
// scroll views). Called synchronously on the main thread.
class RectTransformListener {
public:
    // The node's rect changed size (or pivot), for any reason.
    virtual void OnRectTransformDimensionsChange() {}
    // The node moved under another parent.
    virtual void OnTransformParentChanged() {}
    // A child was added to or removed from the node.
    virtual void OnTransformChildrenChanged() {}

protected:
    ~RectTransformListener() = default;
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    // Lower-left corner of the rect relative to the lower-left anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    // Upper-right corner of the rect relative to the upper-right anchor.
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // In local space, relative to the pivot.
    Rect rect() const;
    // Bottom-left, top-left, top-right, bottom-right, in world space.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The parent's rect transform, or null.
    RectTransform* parentRect() const;

    // Called when the rect changed size.
    virtual void OnRectChanged() {}

    void OnTransformChanged() override;
    void OnParentChanged() override;
    void OnSiblingIndexChanged() override;

private:
    // Re-derives local position and size from the parent's rect; tells the
    // listeners and the children when the size changed.
    void Recompute();
    void ParentRectChanged();
    void NotifyDimensions();
    Vector2 ParentSize() const;
    Vector2 ParentMin() const;
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
    // Cached results of Recompute.
    Vector2 size_{100, 100};
    // The local position last written by Recompute; a different one means
    // someone set localPosition directly.
    Vector3 written_{NAN, NAN, NAN};
    bool recomputing_ = false;
    Handle<Transform> lastParent_;
};

class RectTransformUtility {
public:
    // Screen point (pixels, origin bottom-left) to a point in the rect's
    // local plane, seen through `camera` (null: a screen-space overlay
    // canvas, where world x/y are screen pixels). False when the plane is
    // seen edge-on.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector3& worldPoint);
    // Inside the rect (edges included).
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* camera);
    // Null camera: the world point's x/y as they are.
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
    // The screen-space bounding box of the rect's corners.
    static Rect ScreenRect(const RectTransform* rect, const Camera* camera);
    // The box spanning the rect's world corners seen in `space`'s local
    // coordinates (x/y; scroll views measure their content in their view).
    static Rect RelativeBounds(const Transform* space, const RectTransform* rect);
};

}  // namespace ge
