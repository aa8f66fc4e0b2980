#pragma once
// A canvas: the root of a UI tree drawn as one batch, or a nested canvas.
//
// A root canvas drives its own RectTransform every update: in overlay mode
// (or camera mode without a camera) it covers the screen, one canvas unit
// being scaleFactor pixels and world x/y being screen pixels; in camera mode
// it sits planeDistance in front of worldCamera and fills its view; in world
// space it is left where it is.
//
// Draw order: root canvases and nested canvases with overrideSorting are
// "sorting canvases"; each one draws its graphics (and those of its nested
// canvases without overrideSorting) in hierarchy order, depth first. Camera
// and world-space canvases are sorted with the sprite renderers and text
// meshes of their camera by sorting layer, sortingOrder, then hierarchy;
// overlay canvases draw after all cameras, sorted the same way.
//
// Canvases may be added, enabled, disabled and destroyed at any time; the
// lists below follow at once. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class Camera;
class Graphic;
class RectTransform;
class Runtime;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    Canvas() = default;

    RenderMode renderMode() const;
    void SetRenderMode(RenderMode m);
    Camera* worldCamera() const { return worldCamera_.get(); }
    void SetWorldCamera(Camera* c);
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { planeDistance_ = d; }

    // Nested canvases only: draw as a batch of its own with the sorting
    // values below instead of inline in the parent canvas.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v);
    // The own values; sortingOrder()/sortingLayerID() give the effective
    // ones (a nested canvas without overrideSorting takes its parent's).
    int sortingOrder() const;
    void SetSortingOrder(int order);
    int sortingLayerID() const;
    void SetSortingLayerID(int id);
    std::string sortingLayerName() const;
    void SetSortingLayerName(const std::string& name);

    // Canvas units to pixels of a root canvas (a CanvasScaler sets it);
    // nested canvases report their root's.
    float scaleFactor() const;
    void SetScaleFactor(float f);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    bool isRootCanvas() const;
    // The topmost enabled canvas above (or this one).
    Canvas* rootCanvas() const;
    // The canvas whose batch this canvas draws in: itself when it is a root
    // or overrides sorting, else its parent canvas's sorting canvas.
    Canvas* sortingCanvas() const;
    RectTransform* rectTransform() const;

    // The camera that draws this canvas; null for overlay (and camera mode
    // without a camera). This is the event camera for raycasts.
    Camera* renderCamera() const;
    // The canvas in screen pixels (its world corners seen by renderCamera).
    Rect pixelRect() const;

    // Position of this canvas's batch in the last computed frame order:
    // higher draws later, on top. Canvases of one sorting canvas share it.
    // Hits are ordered top-down by (renderOrder desc, Graphic::depth desc).
    int renderOrder() const;

    // Enabled graphics whose nearest canvas is this one, in draw order
    // (bottom first). Recomputed lazily after the hierarchy changed.
    const std::vector<Graphic*>& graphics() const;

    // Enabled canvases of the runtime in draw order (bottom first): sorting
    // canvases by frame order, each followed by its inline nested canvases.
    static std::vector<Canvas*> ActiveCanvases(Runtime& rt);
    // Runs the layout and graphic rebuilds and the root canvas placement now.
    static void ForceUpdateCanvases();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class CanvasSystem;
    friend struct CanvasFields;
    int renderMode_ = 0;
    Handle<Camera> worldCamera_;
    float planeDistance_ = 100;
    bool overrideSorting_ = false;
    int sortingOrder_ = 0;
    int sortingLayerID_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    // Filled by the canvas system.
    mutable std::vector<Graphic*> graphics_;
    uint64_t stamp_ = 0;
    int renderOrder_ = 0;
    // The nearest enabled canvas above, as of a hierarchy generation: every
    // question about sorting, mode and scale walks up to the root.
    Canvas* ParentCanvas() const;
    mutable Canvas* parentCanvas_ = nullptr;
    mutable uint64_t parentGeneration_ = 0;
    static const std::vector<Graphic*> kNone;
};

}  // namespace ge
