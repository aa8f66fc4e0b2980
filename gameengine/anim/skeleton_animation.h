#pragma once
// A skeletal figure in the world (a dragon, a boss's effect): plays the
// animations of its SkeletonData (see skeleton_data.h) through its
// AnimationState (see animation_state.h) and draws the posed parts as one
// mesh in its node's sorting place, at 1/pixelsPerUnit world units per art
// pixel. Tinted by the renderer's material colour.
//
// In a template: <component type="ge.SkeletonAnimation"> with the fields
// skeletonDataAsset (a resource path: content/Resources/<path>.skel.xml),
// startingAnimation, startingLoop, timeScale, and the renderer's sorting
// fields.
//
// Showing the node (enabling the component) clears the tracks and plays the
// starting animation from its start; hiding it clears them. The frame's
// animation phase advances it by deltaTime times timeScale. Its events also
// reach the node's behaviours that implement IAnimationEventHandler, like
// an animator's clip events. Main thread only.

#include <memory>
#include <string>

#include "gameengine/anim/skeleton_player.h"
#include "gameengine/render/renderer.h"

namespace ge {

struct TimeState;

class SkeletonAnimation : public Renderer {
public:
    SkeletonAnimation() = default;

    AnimationState& animationState() { return player_.state(); }
    const std::shared_ptr<SkeletonData>& skeletonDataAsset() const {
        return player_.fields.skeletonDataAsset;
    }
    // A new figure clears the tracks; shown, it plays the starting animation.
    void SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data);
    const std::string& startingAnimation() const { return player_.fields.startingAnimation; }
    void SetStartingAnimation(std::string name) {
        player_.fields.startingAnimation = std::move(name);
    }
    bool startingLoop() const { return player_.fields.startingLoop; }
    void SetStartingLoop(bool loop) { player_.fields.startingLoop = loop; }
    float timeScale() const { return player_.fields.timeScale; }
    void SetTimeScale(float s) { player_.fields.timeScale = s; }

    // The animation phase's step.
    void AdvanceFrame(const TimeState& time);
    const VertexHelper* DrawMesh(Texture*& texture, bool& worldSpace) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct SkeletonFields;
    SkeletonPlayer player_;
    bool registered_ = false;
};

}  // namespace ge
