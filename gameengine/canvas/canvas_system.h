#pragma once
// Per-runtime bookkeeping of the canvas UI: the frame order of canvases and
// graphics (rebuilt after the hierarchy changed), root canvas placement,
// scaler and layout updates, colour fades, and the drawing of the batches as
// the render system's frame layer. Not for game code. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/render/draw_order.h"
#include "gameengine/render/frame_layer.h"

namespace ge {

class Camera;
class Canvas;
class CanvasGroup;
class GameObject;
class Graphic;
class RectTransform;
class Runtime;

// What a component is, for the walks that run every frame over every
// component (ComponentKinds, worked out once per class).
enum UiKind : uint32_t {
    kUiCanvas = 1,
    kUiGroup = 2,
    kUiGraphic = 4,
    kUiMask = 8,
    kUiRectMask = 16,
};
uint32_t UiKinds(const class Component& c);

struct ClipNode {
    RectTransform* rect;
    Vector4 padding;  // left, bottom, right, top insets (RectMask2D)
    int parent;       // -1: none
};
struct GroupNode {
    CanvasGroup* group;
    int parent;
};
struct DrawEntry {
    Graphic* graphic;
    int clip;      // innermost clipping node, -1 for none
    int group;     // innermost canvas group, -1 for none
    bool visible;  // false for a mask's own graphic that is not shown
};
struct CanvasBatch {
    Canvas* canvas;  // the sorting canvas
    Camera* camera;  // null: overlay
    int hierarchyIndex;
    int sortingLayerValue;
    int sortingOrder;
    std::vector<DrawEntry> entries;
    std::vector<Canvas*> inlineCanvases;
};

class CanvasSystem final : public FrameLayer {
public:
    // Installs the per-frame update on first use.
    static CanvasSystem& Of(Runtime& rt);
    ~CanvasSystem() override;

    // Rebuilds the frame order if the hierarchy changed since the last build.
    void EnsureOrder();
    // In draw order, after EnsureOrder.
    const std::vector<CanvasBatch>& batches() const { return batches_; }
    const std::vector<Canvas*>& canvasesInOrder() const { return ordered_; }
    const std::vector<ClipNode>& clips() const { return clips_; }
    const std::vector<GroupNode>& groups() const { return groups_; }

    // Root placement, scalers and layout, then the order; runs before every
    // draw and from Canvas::ForceUpdateCanvases. Fades advance once a frame.
    void PerformUpdate();
    void StartFade(Graphic* g);
    void StopFade(Graphic* g);

    // The frame layer: one item per batch.
    void PrepareFrame() override;
    void Items(std::vector<FrameItem>& out) override;
    void Draw(int index, const Camera* camera, const Rect& viewport, MeshSink& sink) override;

    Runtime& runtime() const { return *rt_; }
    // The generation of the last build; stamps equal to it are current.
    uint64_t builtGeneration() const { return builtGeneration_; }

private:
    void Build();
    void PlaceRoot(Canvas& c);
    // Screen rect of clip node `index` and those above it, seen by cam.
    Rect ClipRect(int index, const Camera* cam);
    float GroupAlpha(int index) const;
    Runtime* rt_ = nullptr;
    int token_ = 0;
    uint64_t builtGeneration_ = ~uint64_t(0);
    int lastFadeFrame_ = -1;
    std::vector<CanvasBatch> batches_;
    std::vector<Canvas*> ordered_;
    std::vector<Canvas*> roots_;
    std::vector<ClipNode> clips_;
    std::vector<GroupNode> groups_;
    std::vector<Graphic*> fading_;
    bool updating_ = false;
    // Clip rects worked out in the frame being drawn.
    std::vector<Rect> clipCache_;
    std::vector<char> clipDone_;
};

}  // namespace ge
