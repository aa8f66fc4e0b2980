/*
 * Keeps each graphic's mesh, tint, fades and hit test up to date. Setters and hierarchy callbacks
 * only set marks; Rebuild later turns them into a mesh through OnPopulateMesh. The canvas and
 * depth are cached values that count only while their stamp matches the hierarchy generation, so
 * enabling, disabling and destroying a graphic all report a hierarchy change. Fades are registered
 * with CanvasSystem and change only the renderer colour, which is kept apart from the mesh, so
 * they cause no rebuild.
 */
#include "gameengine/canvas/graphic.h"

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/core/component_kinds.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/camera.h"

namespace ge {

const std::shared_ptr<Material>& Material::defaultMaterial() {
    // Created on the first call and shared by every graphic without a material of its own, so
    // changing its colour affects all of them.
    static const std::shared_ptr<Material> m = std::make_shared<Material>();
    return m;
}

void Graphic::SetColor(Color c) {
    // The colour is written into the vertices, so a real change costs a mesh rebuild and an equal
    // one must not.
    if (c == color_)
        return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetRaycastTarget(bool v) {
    raycastTarget_ = v;
}

const std::shared_ptr<Material>& Graphic::material() const {
    return material_ ? material_ : Material::defaultMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    SetMaterialDirty();
}

Canvas* Graphic::canvas() const {
    // A matching stamp means canvas_ belongs to the current hierarchy. Otherwise the raw pointer
    // may refer to a canvas that is gone, so it is not touched and the parents are searched
    // instead; that result is not cached here.
    if (depthStamp_ == UiHierarchyGeneration())
        return canvas_;
    for (GameObject* g = gameObject(); g; g = g->parent()) {
        for (auto& c : g->components()) {
            if (!ComponentKinds<Canvas>(*c))
                continue;
            if (auto* cv = static_cast<Canvas*>(c.get()); cv->alive() && cv->isActiveAndEnabled())
                return cv;
        }
    }
    return nullptr;
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

int Graphic::depth() const {
    auto& sys = CanvasSystem::Of(runtime());
    // The order must be current before the stamps are compared. A graphic that the last build left
    // out keeps an older stamp and so reports -1.
    sys.EnsureOrder();
    return depthStamp_ == sys.builtGeneration() ? depth_ : -1;
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                             bool useRGB) {
    if (!useRGB && !useAlpha)
        return;
    // Starting from the present colour lets a new fade take over from a running one without a
    // jump, and leaves the channels that were not asked for as they are.
    Color to = rendererColor_;
    if (useRGB) {
        to.r = target.r;
        to.g = target.g;
        to.b = target.b;
    }
    if (useAlpha)
        to.a = target.a;
    // With no time to fade over, or on an inactive graphic, the target applies at once. An
    // inactive graphic needs no StopFade, as OnDisable has already made that call.
    if (duration <= 0 || !isActiveAndEnabled()) {
        rendererColor_ = to;
        fade_.active = false;
        if (isActiveAndEnabled())
            CanvasSystem::Of(runtime()).StopFade(this);
        return;
    }
    fade_ = {true, rendererColor_, to, duration, 0, ignoreTimeScale};
    CanvasSystem::Of(runtime()).StartFade(this);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The white is a placeholder: with useRGB false only the alpha is read.
    CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::UpdateFade(float dt, float unscaledDt) {
    if (!fade_.active)
        return;
    fade_.elapsed += fade_.unscaled ? unscaledDt : dt;
    // With a duration of 0.2 and 0.05 elapsed, t is 0.25, a quarter of the way between the two
    // colours.
    float t = fade_.duration > 0 ? fade_.elapsed / fade_.duration : 1;
    rendererColor_ = Color::Lerp(fade_.from, fade_.to, t);
    if (t >= 1)
        fade_.active = false;
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, eventCamera))
        return false;
    // Clearing this flag ends the walk only after the current object's components are done, so a
    // mask on the same object as the sorting canvas still clips, whatever the component order.
    bool clipping = true;
    for (GameObject* g = gameObject(); g && clipping; g = g->parent()) {
        for (auto& c : g->components()) {
            Component* comp = c.get();
            // The bits follow the order of the type list: 1 for Mask, 2 for RectMask2D, and what
            // remains is Canvas.
            uint32_t kind = ComponentKinds<Mask, RectMask2D, Canvas>(*comp);
            if (!kind || !comp->alive())
                continue;
            if (kind & 1) {
                if (!static_cast<Mask*>(comp)->IsRaycastLocationValid(screenPoint, eventCamera))
                    return false;
            } else if (kind & 2) {
                auto* rm = static_cast<RectMask2D*>(comp);
                if (!rm->IsRaycastLocationValid(screenPoint, eventCamera))
                    return false;
            } else if (auto* cv = static_cast<Canvas*>(comp)) {
                // Masks above a canvas with its own sorting do not clip it.
                if (cv->isActiveAndEnabled() && cv->overrideSorting())
                    clipping = false;
            }
        }
    }
    // Asked separately from the mask walk, so a canvas with its own sorting does not cut the group
    // check short.
    return CanvasGroup::AllowsRaycasts(*gameObject());
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    verticesDirty_ = true;
}

void Graphic::SetLayoutDirty() {
    if (isActiveAndEnabled())
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetMaterialDirty() {}

const std::shared_ptr<Texture>& Graphic::NoTexture() {
    static const std::shared_ptr<Texture> none;
    return none;
}

float Graphic::pixelScale() const {
    RectTransform* rt = rectTransform();
    if (!rt)
        return 1;
    // A vertical scale of 2 under a camera with 50 pixels per unit gives 100. Without a camera the
    // scale alone counts, and a zero result becomes 1 so that callers never get a zero scale.
    float s = std::fabs(rt->lossyScale().y);
    Canvas* c = canvas();
    if (Camera* cam = c ? c->renderCamera() : nullptr)
        s *= cam->pixelsPerUnit();
    return s > 0 ? s : 1;
}

void Graphic::Rebuild() {
    // The scale walks up to the canvas and its camera: only asked for when
    // it can matter.
    bool clean = !verticesDirty_ && !MeshStale();
    if (clean && !DependsOnPixelScale())
        return;
    float scale = pixelScale();
    // Tiny scale differences are ignored, so float noise does not rebuild the mesh every frame.
    if (clean && std::fabs(scale - builtScale_) < 1e-4f)
        return;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    verticesDirty_ = false;
    builtScale_ = scale;
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = rectTransform();
    if (!rt)
        return;
    Rect r = rt->rect();
    // Corners run from bottom-left through top-left, top-right and bottom-right, with texture
    // coordinates spanning 0 to 1 across the rect.
    UIVertex q[4] = {{Vector3(r.xMin(), r.yMin(), 0), color_, Vector2(0, 0)},
                     {Vector3(r.xMin(), r.yMax(), 0), color_, Vector2(0, 1)},
                     {Vector3(r.xMax(), r.yMax(), 0), color_, Vector2(1, 1)},
                     {Vector3(r.xMax(), r.yMin(), 0), color_, Vector2(1, 0)}};
    vh.AddUIVertexQuad(q);
}

void Graphic::OnRectTransformDimensionsChange() {
    SetVerticesDirty();
}

void Graphic::OnTransformParentChanged() {
    SetAllDirty();
}

void Graphic::Awake() {
    if (!rectTransform())
        gameObject()->AddComponent<RectTransform>();
}

void Graphic::OnEnable() {
    MarkUiHierarchyChanged();
    SetAllDirty();
}

void Graphic::OnDisable() {
    MarkUiHierarchyChanged();
    // The fade stops where it is: the renderer colour keeps its partly faded value until something
    // sets it again.
    fade_.active = false;
    CanvasSystem::Of(runtime()).StopFade(this);
    // The layout around it changes when it goes.
    if (RectTransform* rt = rectTransform())
        LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::OnDestroy() {
    MarkUiHierarchyChanged();
}

}  // namespace ge

GE_PROPERTIES(ge::Graphic, "ge.Graphic")
    .Property<ge::Color>("color", &ge::Graphic::color, &ge::Graphic::SetColor)
    .Property<bool>("raycastTarget", &ge::Graphic::raycastTarget, &ge::Graphic::SetRaycastTarget);
GE_PROPERTIES(ge::MaskableGraphic, "ge.MaskableGraphic")
    .Base<ge::Graphic>()
    .Property<bool>("maskable", &ge::MaskableGraphic::maskable, &ge::MaskableGraphic::SetMaskable);
