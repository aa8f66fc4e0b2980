/*
 * Flattens the active UI hierarchy into sorted batches and keeps root canvases, fades and layout
 * up to date. Build walks the scenes once, recording graphics with indices into shared clip and
 * group lists, and then sorts the batches into frame order. PerformUpdate brings that order up to
 * date, steps fades, scales and places the roots, runs the pending layout, and checks the order
 * again in case this work changed the hierarchy. The hierarchy generation decides when a rebuild
 * is due, and updating_ keeps one from happening in the middle of an update.
 */
#include "gameengine/canvas/canvas_system.h"

#include <algorithm>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/canvas_scaler.h"
#include "gameengine/canvas/canvas_update.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/core/component_kinds.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/sorting_layer.h"

namespace ge {
namespace {

// What a node hands down to its children. It is passed by value, so changes made in one subtree
// don't reach its siblings.
struct BuildState {
    int canvas = -1;  // index into batches of the current sorting canvas
    Canvas* nearest = nullptr;
    int clip = -1;
    int group = -1;
};

}  // namespace

uint32_t UiKinds(const Component& c) {
    return ComponentKinds<Canvas, CanvasGroup, Graphic, Mask, RectMask2D>(c);
}

CanvasSystem& CanvasSystem::Of(Runtime& rt) {
    auto& sys = rt.Service<CanvasSystem>();
    // An unset rt_ marks the first request for this runtime, so the update and the frame layer are
    // registered once.
    if (!sys.rt_) {
        sys.rt_ = &rt;
        sys.token_ = rt.AddSystem(FramePhase::Render, [&sys] { sys.PerformUpdate(); });
        rt.Service<FrameLayers>().Add(&sys);
    }
    return sys;
}

CanvasSystem::~CanvasSystem() = default;

void CanvasSystem::EnsureOrder() {
    // Build clears roots_, which PerformUpdate iterates while updating_ is set; a change made
    // during the update waits for the EnsureOrder at its end.
    if (builtGeneration_ == UiHierarchyGeneration() || updating_)
        return;
    Build();
}

void CanvasSystem::Build() {
    // Graphics and canvases of the previous build may be gone: their stamps,
    // not these lists, tell whether their values are current.
    builtGeneration_ = UiHierarchyGeneration();
    batches_.clear();
    ordered_.clear();
    roots_.clear();
    clips_.clear();
    groups_.clear();

    int nodeIndex = 0;
    std::vector<std::vector<Canvas*>> nestedByBatch;
    auto visit = [&](auto& self, GameObject& g, BuildState st) -> void {
        if (!g.activeInHierarchy())
            return;
        // Counts active nodes parent first and runs on across both scenes, which makes it a unique
        // tie-breaker for the sort.
        int myIndex = nodeIndex++;
        Canvas* canvas = nullptr;
        CanvasGroup* group = nullptr;
        Graphic* graphic = nullptr;
        Mask* mask = nullptr;
        RectMask2D* rectMask = nullptr;
        for (auto& c : g.components()) {
            Component* comp = c.get();
            uint32_t k = UiKinds(*comp);
            // The kind test comes first because only the listed UI types may be cast to Behaviour
            // here. Of several live, enabled components of one kind on a node, the first is used.
            if (!k || !comp->alive() || !static_cast<Behaviour*>(comp)->enabled())
                continue;
            if ((k & kUiCanvas) && !canvas)
                canvas = static_cast<Canvas*>(comp);
            else if ((k & kUiGroup) && !group)
                group = static_cast<CanvasGroup*>(comp);
            else if ((k & kUiGraphic) && !graphic)
                graphic = static_cast<Graphic*>(comp);
            else if ((k & kUiMask) && !mask)
                mask = static_cast<Mask*>(comp);
            else if ((k & kUiRectMask) && !rectMask)
                rectMask = static_cast<RectMask2D*>(comp);
        }
        if (canvas) {
            // A canvas with no enabled canvas above it is a root and gets its own batch whatever
            // its overrideSorting says.
            bool sorting = !st.nearest || canvas->overrideSorting();
            if (sorting) {
                CanvasBatch batch{};
                batch.canvas = canvas;
                batch.hierarchyIndex = myIndex;
                batches_.push_back(std::move(batch));
                nestedByBatch.emplace_back();
                // An index rather than a pointer, as batches_ may reallocate while the walk adds
                // to it.
                st.canvas = static_cast<int>(batches_.size()) - 1;
                // Masks outside a sorting canvas don't clip it, but st.group is kept, so the alpha
                // of groups above still applies.
                st.clip = -1;
                if (!st.nearest)
                    roots_.push_back(canvas);
            } else {
                // An inline canvas becomes the nearest one for its graphics, while st.canvas stays
                // on the outer batch that draws them.
                nestedByBatch[st.canvas].push_back(canvas);
            }
            st.nearest = canvas;
            canvas->graphics_.clear();
            canvas->stamp_ = builtGeneration_;
        }
        if (group) {
            // Parent -1 ends the chain that the alpha product follows. Groups are recorded before
            // the graphic, so a group also affects the graphic on its own node.
            groups_.push_back({group, group->ignoreParentGroups() ? -1 : st.group});
            st.group = static_cast<int>(groups_.size()) - 1;
        }
        if (graphic && st.nearest) {
            CanvasBatch& b = batches_[st.canvas];
            // A hidden mask graphic keeps its entry and depth and is only skipped when drawing;
            // its mask still clips the children.
            bool visible = !(mask && !mask->showMaskGraphic());
            // Depth counts through the whole batch: a graphic in an inline canvas that follows
            // three entries of the outer canvas gets 3.
            graphic->depth_ = static_cast<int>(b.entries.size());
            graphic->depthStamp_ = builtGeneration_;
            graphic->canvas_ = st.nearest;
            b.entries.push_back({graphic, st.clip, st.group, visible});
            st.nearest->graphics_.push_back(graphic);
        }
        if (st.nearest) {
            // Clips are added after the node's own graphic was recorded, so they affect only its
            // descendants. A Mask needs a graphic on its node, a RectMask2D doesn't; with both,
            // the second links to the first and the two rects intersect.
            if (mask && graphic) {
                clips_.push_back({mask->rectTransform(), Vector4{}, st.clip});
                st.clip = static_cast<int>(clips_.size()) - 1;
            }
            if (rectMask) {
                clips_.push_back({rectMask->rectTransform(), rectMask->padding(), st.clip});
                st.clip = static_cast<int>(clips_.size()) - 1;
            }
        }
        for (auto& child : g.children())
            self(self, *child, st);
    };
    for (Scene* scene : {&rt_->activeScene(), &rt_->dontDestroyScene()}) {
        for (GameObject* root : scene->GetRootGameObjects())
            visit(visit, *root, BuildState{});
    }

    // Must run before the sort: nestedByBatch matches batches_ by index only until then, and the
    // comparator reads the values filled in here.
    for (size_t i = 0; i < batches_.size(); ++i) {
        CanvasBatch& b = batches_[i];
        b.inlineCanvases = std::move(nestedByBatch[i]);
        b.camera = b.canvas->renderCamera();
        b.sortingLayerValue = SortingLayer::GetLayerValueFromID(b.canvas->sortingLayerID());
        b.sortingOrder = b.canvas->sortingOrder();
    }
    // Cameras draw by depth, overlay canvases after all of them.
    std::vector<Camera*> cams = Camera::AllCameras(*rt_);
    // With two cameras the ranks are 0 and 1, and a batch without a camera gets 2. A camera absent
    // from the list gets that last rank too.
    auto camRank = [&](Camera* c) -> int {
        if (!c)
            return static_cast<int>(cams.size());
        auto it = std::find(cams.begin(), cams.end(), c);
        return static_cast<int>(it - cams.begin());
    };
    std::stable_sort(batches_.begin(), batches_.end(),
                     [&](const CanvasBatch& a, const CanvasBatch& b) {
                         int ra = camRank(a.camera), rb = camRank(b.camera);
                         if (ra != rb)
                             return ra < rb;
                         if (a.sortingLayerValue != b.sortingLayerValue)
                             return a.sortingLayerValue < b.sortingLayerValue;
                         if (a.sortingOrder != b.sortingOrder)
                             return a.sortingOrder < b.sortingOrder;
                         return a.hierarchyIndex < b.hierarchyIndex;
                     });
    for (size_t i = 0; i < batches_.size(); ++i) {
        CanvasBatch& b = batches_[i];
        b.canvas->renderOrder_ = static_cast<int>(i);
        ordered_.push_back(b.canvas);
        // Inline canvases share the position of their batch and follow its canvas in ordered_.
        for (Canvas* c : b.inlineCanvases) {
            c->renderOrder_ = static_cast<int>(i);
            ordered_.push_back(c);
        }
    }
}

// Each property is compared before it is set, so a root that is already in place is not written
// again on every update.
void CanvasSystem::PlaceRoot(Canvas& c) {
    RectTransform* rt = c.rectTransform();
    if (!rt)
        return;
    RenderMode mode = c.renderMode();
    if (mode == RenderMode::WorldSpace)
        return;
    Camera* cam = c.renderCamera();
    const ScreenState& screen = rt_->screen();
    Rect px = cam ? cam->pixelRect()
                  : Rect{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    float sf = c.scaleFactor();
    // A 1080x1920 pixel area at scale 2 becomes 540x960 canvas units.
    Vector2 size{px.width / sf, px.height / sf};
    Vector3 pos;
    Quaternion rot;
    float worldScale;
    if (cam) {
        Transform* ct = cam->transform();
        pos = ct->position() + ct->forward() * c.planeDistance();
        rot = ct->rotation();
        // 2 * orthographicSize / px.height is the world size of one pixel. With size 5, 1000
        // pixels and sf 2, a canvas unit is 0.02 world units, so the 500 units of height span 10,
        // the full view.
        worldScale = px.height > 0 ? sf * 2 * cam->orthographicSize() / px.height : 1;
    } else {
        pos = {px.x + px.width / 2, px.y + px.height / 2, 0};
        worldScale = sf;
    }
    if (rt->pivot() != Vector2(0.5f, 0.5f))
        rt->SetPivot({0.5f, 0.5f});
    if (!(rt->sizeDelta() == size) || rt->anchorMin() != rt->anchorMax()) {
        rt->SetAnchorMin({0.5f, 0.5f});
        rt->SetAnchorMax({0.5f, 0.5f});
        rt->SetSizeDelta(size);
    }
    // Divides out the parents' scale so that the world scale comes out as worldScale: 1 under a
    // parent scale of 2 gives 0.5. An axis with parent scale 0 takes worldScale undivided.
    Vector3 parentScale = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
    Vector3 local{parentScale.x != 0 ? worldScale / parentScale.x : worldScale,
                  parentScale.y != 0 ? worldScale / parentScale.y : worldScale,
                  parentScale.z != 0 ? worldScale / parentScale.z : worldScale};
    if (!(rt->localScale() == local))
        rt->SetLocalScale(local);
    if (!(rt->rotation() == rot))
        rt->SetRotation(rot);
    // Comes after pivot, anchors and size, so the position set here is the final one.
    if (!(rt->position() == pos))
        rt->SetPosition(pos);
}

void CanvasSystem::StartFade(Graphic* g) {
    // A graphic is listed once, or its fade would advance twice in a frame.
    if (std::find(fading_.begin(), fading_.end(), g) == fading_.end())
        fading_.push_back(g);
}

// The list holds plain pointers, so a graphic must be taken off it before it is destroyed.
void CanvasSystem::StopFade(Graphic* g) {
    std::erase(fading_, g);
}

void CanvasSystem::PerformUpdate() {
    if (updating_)
        return;
    EnsureOrder();
    updating_ = true;
    try {
        // An update can run several times in a frame, for instance again from PrepareFrame, but
        // fades advance by deltaTime only once.
        if (lastFadeFrame_ != rt_->time().frameCount) {
            lastFadeFrame_ = rt_->time().frameCount;
            // Iterates a copy, because a fade step may start or stop fades and so change fading_.
            auto fading = fading_;
            for (Graphic* g : fading)
                g->UpdateFade(rt_->time().deltaTime, rt_->time().unscaledDeltaTime);
            std::erase_if(fading_, [](Graphic* g) { return !g->fade_.active; });
        }
        for (Canvas* c : roots_) {
            // The scaler goes first because PlaceRoot sizes the root by the scale factor, and
            // layout follows once the roots have their size.
            if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
                scaler->Handle();
            PlaceRoot(*c);
        }
        CanvasUpdateRegistry::PerformLayoutUpdate(
            *rt_, [this] { LayoutRebuilder::RebuildPending(*rt_); });
    } catch (...) {
        // Left set, the flag would make later calls of PerformUpdate and EnsureOrder return at
        // once.
        updating_ = false;
        throw;
    }
    updating_ = false;
    EnsureOrder();
}

}  // namespace ge
