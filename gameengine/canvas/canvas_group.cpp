/*
 * Answers questions about the groups over a node by walking up its parents on each call, with
 * nothing cached. The setters instead tell others when an answer they kept may be stale: the
 * interaction counter moves for what the interaction walk reads, and the UI hierarchy is marked
 * changed for what CanvasSystem::Build records. Alpha needs neither, because drawing reads it from
 * the group itself.
 */
#include "gameengine/canvas/canvas_group.h"

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/core/component_kinds.h"
#include "gameengine/core/game_object.h"

namespace ge {
namespace {

// Walks the groups from `node` up; f returns false to stop.
template <class F>
void ForGroups(const GameObject& node, F&& f) {
    for (const GameObject* g = &node; g; g = g->parent()) {
        bool stop = false;
        for (auto& c : g->components()) {
            if (!ComponentKinds<CanvasGroup>(*c))
                continue;
            auto* cg = static_cast<CanvasGroup*>(c.get());
            if (!cg->alive() || !cg->isActiveAndEnabled())
                continue;
            if (!f(*cg))
                return;
            // Takes effect only after the node's remaining components, so a second group on the
            // same node still counts, whichever comes first.
            if (cg->ignoreParentGroups())
                stop = true;
        }
        if (stop)
            return;
    }
}

// Process-wide, like the draw order's counter.
uint64_t interactionGeneration = 1;

}  // namespace

uint64_t CanvasGroup::InteractionGeneration() {
    return interactionGeneration;
}

void CanvasGroup::SetAlpha(float a) {
    alpha_ = Mathf::Clamp01(a);
}

void CanvasGroup::SetInteractable(bool v) {
    // Setting the value it already has leaves the counter alone, so kept answers stay valid.
    if (v != interactable_)
        ++interactionGeneration;
    interactable_ = v;
}

void CanvasGroup::SetBlocksRaycasts(bool v) {
    blocksRaycasts_ = v;
}

// Build records a group that ignores its parents with parent index -1, so the recorded chain has
// to be rebuilt as well as the counter moved.
void CanvasGroup::SetIgnoreParentGroups(bool v) {
    ignoreParentGroups_ = v;
    ++interactionGeneration;
    MarkUiHierarchyChanged();
}

void CanvasGroup::OnEnable() {
    MarkUiHierarchyChanged();
}

void CanvasGroup::OnDisable() {
    MarkUiHierarchyChanged();
}

// A group of 0.5 under another of 0.5 gives 0.25; without groups the result is 1.
float CanvasGroup::GroupAlpha(const GameObject& node) {
    float a = 1;
    ForGroups(node, [&](const CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& node) {
    bool ok = true;
    ForGroups(node, [&](const CanvasGroup& g) {
        // The first group that refuses ends the walk with false, so reaching the top, or meeting
        // no group at all, means true.
        ok = g.interactable();
        return ok;
    });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& node) {
    bool ok = true;
    ForGroups(node, [&](const CanvasGroup& g) {
        ok = g.blocksRaycasts();
        return ok;
    });
    return ok;
}

}  // namespace ge

GE_PROPERTIES(ge::CanvasGroup, "ge.CanvasGroup")
    .Property<float>("alpha", &ge::CanvasGroup::alpha, &ge::CanvasGroup::SetAlpha)
    .Property<bool>("interactable", &ge::CanvasGroup::interactable,
                    &ge::CanvasGroup::SetInteractable)
    .Property<bool>("blocksRaycasts", &ge::CanvasGroup::blocksRaycasts,
                    &ge::CanvasGroup::SetBlocksRaycasts)
    .Property<bool>("ignoreParentGroups", &ge::CanvasGroup::ignoreParentGroups,
                    &ge::CanvasGroup::SetIgnoreParentGroups);
