/*
 * Queues canvas elements that asked for a rebuild, carries them through the phases of a canvas
 * update, and records which rect properties a component drives. Registration appends to a queue
 * held per runtime; Begin moves that queue into a separate running list sorted by depth, Phase
 * calls the elements in it, and Finish drops it. Because the two lists are separate, an element
 * can register again from its own rebuild without disturbing the walk in progress.
 */
#include "gameengine/canvas/canvas_update.h"

#include <algorithm>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/runtime.h"

namespace ge {

namespace {

struct CanvasUpdateQueue {
    std::vector<ICanvasElement*> queued;
    // The elements of the running update; an element that unregisters
    // meanwhile is nulled here so no later phase reaches it.
    std::vector<ICanvasElement*> running;
    // Zero when idle, 1 during an update's phases, and higher while an update started from inside
    // those phases runs.
    int depth = 0;
};

CanvasUpdateQueue* QueueOf(Runtime* rt) {
    return rt ? &rt->Service<CanvasUpdateQueue>() : nullptr;
}

// Counts ancestors: a root gives 0, its grandchild 2. An element without a transform also gives 0
// and sorts with the roots.
int Depth(const ICanvasElement* e) {
    int d = 0;
    if (const Transform* t = e->elementTransform()) {
        for (const Transform* p = t->parent(); p; p = p->parent())
            ++d;
    }
    return d;
}

}  // namespace

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element) {
    CanvasUpdateQueue* q = QueueOf(Runtime::Current());
    if (!element || !q)
        return false;
    if (std::find(q->queued.begin(), q->queued.end(), element) != q->queued.end())
        return false;
    q->queued.push_back(element);
    return true;
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element) {
    CanvasUpdateQueue* q = QueueOf(Runtime::Current());
    if (!q)
        return;
    std::erase(q->queued, element);
    std::replace(q->running.begin(), q->running.end(), element,
                 static_cast<ICanvasElement*>(nullptr));
}

bool CanvasUpdateRegistry::IsRebuildingLayout() {
    CanvasUpdateQueue* q = QueueOf(Runtime::Current());
    return q && q->depth > 0;
}

bool CanvasUpdateRegistry::IsQueued(const ICanvasElement* element) {
    CanvasUpdateQueue* q = QueueOf(Runtime::Current());
    return q && std::find(q->queued.begin(), q->queued.end(), element) != q->queued.end();
}

void CanvasUpdateRegistry::Begin(Runtime& rt) {
    CanvasUpdateQueue& q = *QueueOf(&rt);
    ++q.depth;
    if (q.depth > 1)
        return;  // a forced update inside the phases lays out only
    q.running = std::move(q.queued);
    // Moving from a vector does not promise to leave it empty, so it is cleared explicitly.
    q.queued.clear();
    std::erase_if(q.running, [](ICanvasElement* e) { return e->IsDestroyed(); });
    // The sort is stable, so elements at equal depth keep the order in which they registered.
    std::stable_sort(q.running.begin(), q.running.end(),
                     [](ICanvasElement* a, ICanvasElement* b) { return Depth(a) < Depth(b); });
}

void CanvasUpdateRegistry::Phase(Runtime& rt, CanvasUpdate phase) {
    CanvasUpdateQueue& q = *QueueOf(&rt);
    if (q.depth > 1)
        return;
    // By index: an element may unregister others (or itself) as it runs.
    for (size_t i = 0; i < q.running.size(); ++i) {
        ICanvasElement* e = q.running[i];
        if (!e || e->IsDestroyed())
            continue;
        if (phase == CanvasUpdate::MaxUpdateValue)
            e->LayoutComplete();
        else
            e->Rebuild(phase);
    }
}

void CanvasUpdateRegistry::Finish(Runtime& rt) {
    CanvasUpdateQueue& q = *QueueOf(&rt);
    // A nested update going from 2 to 1 must leave the list alone, since the outer Phase may still
    // be walking it.
    if (--q.depth == 0)
        q.running.clear();
}

void DrivenRectTransformTracker::Add(const Object* driver, RectTransform* rect,
                                     DrivenTransformProperties properties) {
    if (!rect)
        return;
    entries_.push_back({driver, rect, properties});
}

bool DrivenRectTransformTracker::Drives(const RectTransform* rect,
                                        DrivenTransformProperties properties) const {
    // Entries for one rect add up: AnchoredPositionX in one and AnchoredPositionY in another
    // together cover AnchoredPosition.
    uint32_t covered = 0;
    for (const Entry& e : entries_) {
        if (e.rect.get() == rect)
            covered |= uint32_t(e.properties);
    }
    return (covered & uint32_t(properties)) == uint32_t(properties);
}

}  // namespace ge
