#pragma once
// Elements that take part in the canvas update around the layout pass, and
// which properties of other rects a component drives.
//
// Each canvas update (before every draw, and from Canvas::ForceUpdateCanvases)
// runs, for the elements registered since the last one, in order of their
// depth in the hierarchy (parents first):
//   Rebuild(Prelayout) on each, the pending layout rebuilds, then
//   Rebuild(PostLayout) on each and LayoutComplete() on each.
// A registration covers one update: an element that wants the next one
// registers again. An element registered while an update runs is taken by
// the next one. Elements must unregister before they die; one that reports
// IsDestroyed() is skipped. Main thread only.

#include <cstdint>
#include <vector>

#include "gameengine/core/object.h"

namespace ge {

class RectTransform;
class Runtime;
class Transform;

enum class CanvasUpdate {
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    MaxUpdateValue = 5,
};

class ICanvasElement {
public:
    virtual void Rebuild(CanvasUpdate executing) = 0;
    // The node the element belongs to (orders the rebuilds).
    virtual Transform* elementTransform() const = 0;
    virtual void LayoutComplete() = 0;
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() const = 0;

protected:
    ~ICanvasElement() = default;
};

class CanvasUpdateRegistry {
public:
    // False when the element is already queued (or null).
    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    // True from the first Prelayout rebuild to the last LayoutComplete.
    static bool IsRebuildingLayout();
    // Queued elements, for tests.
    static bool IsQueued(const ICanvasElement* element);

    // The phases around `layout`, which runs the layout rebuilds; called by
    // the canvas update.
    template <class F>
    static void PerformLayoutUpdate(Runtime& rt, F&& layout) {
        Begin(rt);
        struct End {
            Runtime& rt;
            ~End() { Finish(rt); }
        } end{rt};
        Phase(rt, CanvasUpdate::Prelayout);
        layout();
        Phase(rt, CanvasUpdate::PostLayout);
        Phase(rt, CanvasUpdate::MaxUpdateValue);  // LayoutComplete
    }

private:
    static void Begin(Runtime& rt);
    static void Phase(Runtime& rt, CanvasUpdate phase);
    static void Finish(Runtime& rt);
};

// Driven transform properties, as flags.
enum class DrivenTransformProperties : uint32_t {
    None = 0,
    AnchoredPositionX = 1u << 1,
    AnchoredPositionY = 1u << 2,
    AnchorMinX = 1u << 8,
    AnchorMinY = 1u << 9,
    AnchorMaxX = 1u << 10,
    AnchorMaxY = 1u << 11,
    SizeDeltaX = 1u << 12,
    SizeDeltaY = 1u << 13,
    AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
    Anchors = AnchorMinX | AnchorMinY | AnchorMaxX | AnchorMaxY,
    SizeDelta = SizeDeltaX | SizeDeltaY,
};
constexpr DrivenTransformProperties operator|(DrivenTransformProperties a,
                                              DrivenTransformProperties b) {
    return DrivenTransformProperties(uint32_t(a) | uint32_t(b));
}

// The record of which properties of which rects a component sets itself, so
// that nothing else (a layout tool, another driver) is expected to keep them.
// The engine reads it only through Drives.
class DrivenRectTransformTracker {
public:
    void Add(const Object* driver, RectTransform* rect, DrivenTransformProperties properties);
    void Clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    // Whether every one of `properties` of the rect is recorded.
    bool Drives(const RectTransform* rect, DrivenTransformProperties properties) const;

private:
    struct Entry {
        const Object* driver;
        Handle<RectTransform> rect;
        DrivenTransformProperties properties;
    };
    std::vector<Entry> entries_;
};

}  // namespace ge
