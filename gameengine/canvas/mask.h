#pragma once
// Clipping of a canvas subtree to a rectangle.
//
// RectMask2D clips every graphic below its node to its rect. Mask does the
// same using the rect of the graphic on its node (an Image, say); clipping
// follows the rect, not the image's shape or alpha, so a round mask sprite
// still clips to its rectangle. With showMaskGraphic false the mask's own
// graphic is not drawn but still takes hits. Clipping works on the
// screen-space bounding box of the rect (exact for unrotated rects) and stops
// at nested canvases that override sorting. Hit tests outside the clip fail.
// Main thread only.

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/component.h"

namespace ge {

class Camera;
class Graphic;

class Mask : public Behaviour {
public:
    Mask() = default;
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool v);
    // The graphic on the same node that gives the mask its rect.
    Graphic* graphic() const;
    RectTransform* rectTransform() const;
    bool MaskEnabled() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool showMaskGraphic_ = true;
};

class RectMask2D : public Behaviour {
public:
    RectMask2D() = default;
    RectTransform* rectTransform() const;
    // Left, bottom, right, top insets of the clip rect, in canvas units.
    Vector4 padding() const { return padding_; }
    void SetPadding(Vector4 p);
    // The clip rect in the rect transform's local space.
    Rect canvasRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector4 padding_;
};

}  // namespace ge
