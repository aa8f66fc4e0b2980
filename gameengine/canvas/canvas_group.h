#pragma once
// A CanvasGroup sets alpha, interactability and raycast blocking for the
// whole subtree of its node at once. Groups nest: alphas multiply,
// interactable and blocksRaycasts hold only when every group up the tree
// allows it. A group with ignoreParentGroups ends the walk up at itself.
// A disabled group (or one on an inactive node) counts as absent.
// Main thread only.

#include <cstdint>
#include "gameengine/core/component.h"

namespace ge {

class GameObject;

class CanvasGroup : public Behaviour {
public:
    CanvasGroup() = default;

    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v);

    // The combined values of the groups on `node` and above.
    static float GroupAlpha(const GameObject& node);
    static bool AllowsInteraction(const GameObject& node);
    // Changes when what AllowsInteraction answers may have changed without
    // the hierarchy changing: a group's interactable or ignoreParentGroups
    // switched. A group enabled, disabled or moved moves HierarchyGeneration.
    static uint64_t InteractionGeneration();
    static bool AllowsRaycasts(const GameObject& node);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace ge
