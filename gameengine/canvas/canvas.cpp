/*
 * Works out where a canvas stands among nested canvases and which settings hold for it. A nested
 * canvas takes its render mode, scale and camera from the root, and its sorting from the nearest
 * canvas upward that overrides sorting, or else the root. Draw order and graphics come from
 * CanvasSystem: the getters have it bring the order up to date, then accept the stored values only
 * if this canvas carries the stamp of that build. Changes to mode, camera or sorting mark the UI
 * hierarchy as changed.
 */
#include "gameengine/canvas/canvas.h"

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/component_kinds.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/sorting_layer.h"

namespace ge {

// Finds the nearest live, enabled canvas on an object above this one and keeps the answer until
// the hierarchy generation changes. A null result is kept too, so a root canvas does not climb its
// parents on each call.
Canvas* Canvas::ParentCanvas() const {
    const uint64_t generation = HierarchyGeneration();
    if (parentGeneration_ == generation)
        return parentCanvas_;
    Canvas* found = nullptr;
    for (GameObject* g = gameObject()->parent(); g && !found; g = g->parent()) {
        for (auto& comp : g->components()) {
            if (!ComponentKinds<Canvas>(*comp))
                continue;
            if (auto* pc = static_cast<Canvas*>(comp.get()); pc->alive() && pc->enabled()) {
                found = pc;
                break;
            }
        }
    }
    parentCanvas_ = found;
    parentGeneration_ = generation;
    return found;
}

RenderMode Canvas::renderMode() const {
    if (!isRootCanvas())
        return rootCanvas()->renderMode();
    return static_cast<RenderMode>(renderMode_);
}

void Canvas::SetRenderMode(RenderMode m) {
    renderMode_ = static_cast<int>(m);
    MarkUiHierarchyChanged();
}

void Canvas::SetWorldCamera(Camera* c) {
    worldCamera_ = c;
    MarkUiHierarchyChanged();
}

void Canvas::SetOverrideSorting(bool v) {
    overrideSorting_ = v;
    MarkUiHierarchyChanged();
}

// A root with order 5 and a nested canvas set to 9 both read 5 until the nested one overrides
// sorting; then it reads 9. The nested value is kept meanwhile.
int Canvas::sortingOrder() const {
    if (isRootCanvas() || overrideSorting_)
        return sortingOrder_;
    return ParentCanvas()->sortingOrder();
}

void Canvas::SetSortingOrder(int order) {
    sortingOrder_ = order;
    MarkUiHierarchyChanged();
}

int Canvas::sortingLayerID() const {
    if (isRootCanvas() || overrideSorting_)
        return sortingLayerID_;
    return ParentCanvas()->sortingLayerID();
}

void Canvas::SetSortingLayerID(int id) {
    // An id that is no valid sorting layer falls back to 0.
    sortingLayerID_ = SortingLayer::IsValid(id) ? id : 0;
    MarkUiHierarchyChanged();
}

std::string Canvas::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID());
}

void Canvas::SetSortingLayerName(const std::string& name) {
    SetSortingLayerID(SortingLayer::Resolve(name));
}

float Canvas::scaleFactor() const {
    return isRootCanvas() ? scaleFactor_ : rootCanvas()->scaleFactor_;
}

void Canvas::SetScaleFactor(float f) {
    // Zero and negative factors become 1. On a nested canvas the value is stored, but scaleFactor
    // reads the root's.
    if (f <= 0)
        f = 1;
    scaleFactor_ = f;
}

bool Canvas::isRootCanvas() const {
    return ParentCanvas() == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (Canvas* p = c->ParentCanvas())
        c = p;
    return const_cast<Canvas*>(c);
}

// Climbs until a canvas overrides sorting or has no parent. With root A, B inside it overriding
// and C inside B not, C gives B, and without the override it gives A.
Canvas* Canvas::sortingCanvas() const {
    const Canvas* c = this;
    while (!c->overrideSorting_) {
        Canvas* p = c->ParentCanvas();
        if (!p)
            break;
        c = p;
    }
    return const_cast<Canvas*>(c);
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Camera* Canvas::renderCamera() const {
    Canvas* root = rootCanvas();
    // The root's field is read directly, since its own mode is the one that holds for the whole
    // nest.
    auto mode = static_cast<RenderMode>(root->renderMode_);
    if (mode == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    Camera* cam = root->worldCamera_.get();
    // A camera that is set but inactive counts as none. Only world space then falls back on the
    // main camera; a canvas in camera space gets null.
    if (cam && !cam->isActiveAndEnabled())
        cam = nullptr;
    if (!cam && mode == RenderMode::WorldSpace && Runtime::Current())
        cam = Camera::main();
    return cam;
}

Rect Canvas::pixelRect() const {
    return RectTransformUtility::ScreenRect(rectTransform(), renderCamera());
}

int Canvas::renderOrder() const {
    auto& sys = CanvasSystem::Of(runtime());
    sys.EnsureOrder();
    // A stamp from another build means renderOrder_ does not belong to the current order, so -1 is
    // returned instead of an old position.
    return stamp_ == sys.builtGeneration() ? renderOrder_ : -1;
}

const std::vector<Graphic*> Canvas::kNone;

const std::vector<Graphic*>& Canvas::graphics() const {
    auto& sys = CanvasSystem::Of(runtime());
    sys.EnsureOrder();
    return stamp_ == sys.builtGeneration() ? graphics_ : kNone;
}

std::vector<Canvas*> Canvas::ActiveCanvases(Runtime& rt) {
    auto& sys = CanvasSystem::Of(rt);
    sys.EnsureOrder();
    return sys.canvasesInOrder();
}

void Canvas::ForceUpdateCanvases() {
    CanvasSystem::Of(Runtime::Require()).PerformUpdate();
}

void Canvas::OnEnable() {
    // rectTransform() gives null on an object with a plain transform, so one is added before the
    // canvas takes part in layout.
    if (!dynamic_cast<RectTransform*>(transform()))
        gameObject()->AddComponent<RectTransform>();
    CanvasSystem::Of(runtime());
    MarkUiHierarchyChanged();
}

void Canvas::OnDisable() {
    // These are plain pointers, dropped here so that a disabled canvas does not hold on to
    // graphics that may be destroyed meanwhile.
    graphics_.clear();
    MarkUiHierarchyChanged();
}

void Canvas::OnDestroy() {
    MarkUiHierarchyChanged();
}

}  // namespace ge

namespace ge {
// Serialised values are the canvas's own, not the inherited ones.
struct CanvasFields {
    static RenderMode mode(const Canvas& c) { return static_cast<RenderMode>(c.renderMode_); }
    // A nested canvas set to 9 under a root at 5 is saved as 9, though sortingOrder() returns 5;
    // saving the inherited value would lose the setting.
    static int order(const Canvas& c) { return c.sortingOrder_; }
    static std::string layer(const Canvas& c) { return SortingLayer::IDToName(c.sortingLayerID_); }
};
}  // namespace ge

GE_PROPERTIES(ge::Canvas, "ge.Canvas")
    .Property<ge::RenderMode>("renderMode", &ge::CanvasFields::mode, &ge::Canvas::SetRenderMode)
    .Property<float>("planeDistance", &ge::Canvas::planeDistance, &ge::Canvas::SetPlaneDistance)
    .Property<bool>("overrideSorting", &ge::Canvas::overrideSorting,
                    &ge::Canvas::SetOverrideSorting)
    .Property<int>("sortingOrder", &ge::CanvasFields::order, &ge::Canvas::SetSortingOrder)
    .Property<std::string>("sortingLayerName", &ge::CanvasFields::layer,
                           &ge::Canvas::SetSortingLayerName)
    .Property<float>("referencePixelsPerUnit", &ge::Canvas::referencePixelsPerUnit,
                     &ge::Canvas::SetReferencePixelsPerUnit)
    .Reference<ge::Camera>("worldCamera", &ge::Canvas::worldCamera, &ge::Canvas::SetWorldCamera);
