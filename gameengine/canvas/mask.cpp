/*
 * Clips UI to a node's shape or rectangle by answering raycast queries and reporting mask changes.
 * Setters and enable or disable callbacks call MarkUiHierarchyChanged, while the raycast tests
 * read the current state on each call and cache nothing.
 */
#include "gameengine/canvas/mask.h"

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/core/game_object.h"

namespace ge {

void Mask::SetShowMaskGraphic(bool v) {
    showMaskGraphic_ = v;
    MarkUiHierarchyChanged();
}

Graphic* Mask::graphic() const {
    return GetComponent<Graphic>();
}

RectTransform* Mask::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// Without a Graphic on the node the mask counts as off, even when the component is enabled.
bool Mask::MaskEnabled() const {
    return isActiveAndEnabled() && graphic() != nullptr;
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // A mask that is off must not block input, so every point passes.
    if (!MaskEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint,
                                                              eventCamera);
}

void Mask::OnEnable() {
    if (Graphic* g = graphic())
        g->SetVerticesDirty();
    MarkUiHierarchyChanged();
}

void Mask::OnDisable() {
    MarkUiHierarchyChanged();
}

RectTransform* RectMask2D::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void RectMask2D::SetPadding(Vector4 p) {
    padding_ = p;
    MarkUiHierarchyChanged();
}

Rect RectMask2D::canvasRect() const {
    RectTransform* rt = rectTransform();
    // The cast in rectTransform() gives null on a node with a plain transform; the result is then
    // an empty rect.
    if (!rt)
        return {};
    Rect r = rt->rect();
    // Padding x and y move the minimum edges, z and w pull in the maximum ones. With x = -50,
    // width 100, padding.x 10 and padding.z 20, the result starts at -40 and is 70 wide, ending at
    // 30. Negative padding enlarges the rect.
    return {r.x + padding_.x, r.y + padding_.y, r.width - padding_.x - padding_.z,
            r.height - padding_.y - padding_.w};
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    if (!isActiveAndEnabled())
        return true;
    Vector2 p;
    // A point that can't be mapped into the rect's plane counts as outside.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint,
                                                                  eventCamera, p))
        return false;
    Rect r = canvasRect();
    // Edges count as inside, and padding shrinks the raycast area too.
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

void RectMask2D::OnEnable() {
    MarkUiHierarchyChanged();
}

void RectMask2D::OnDisable() {
    MarkUiHierarchyChanged();
}

}  // namespace ge

GE_PROPERTIES(ge::Mask, "ge.Mask")
    .Property<bool>("showMaskGraphic", &ge::Mask::showMaskGraphic, &ge::Mask::SetShowMaskGraphic);
GE_PROPERTIES(ge::RectMask2D, "ge.RectMask2D")
    .Property<ge::Vector4>("padding", &ge::RectMask2D::padding, &ge::RectMask2D::SetPadding);
