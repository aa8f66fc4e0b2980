#pragma once
// The part of a skeletal figure that both of its components share (the world
// SkeletonAnimation and the canvas SkeletonGraphic): the figure's fields,
// its AnimationState, the starting animation, events handed to the node's
// IAnimationEventHandler behaviours, and the figure's mesh. Internal to
// anim/; main thread only.

#include <memory>
#include <string>
#include <vector>

#include "gameengine/anim/animation_state.h"
#include "gameengine/canvas/graphic.h"

namespace ge {

class GameObject;

namespace detail {
// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
}  // namespace detail

class SkeletonPlayer {
public:
    // The figure's registered fields, as templates name them.
    struct Fields {
        std::shared_ptr<SkeletonData> skeletonDataAsset;
        std::string startingAnimation;
        bool startingLoop = false;
        float timeScale = 1;
    };
    Fields fields;

    AnimationState& state() { return state_; }
    // Takes up the fields' figure when it changed (tracks are cleared then).
    void Sync() { state_.SetData(fields.skeletonDataAsset); }
    // Clears every track and plays the starting animation on track 0; its
    // node hears the figure's events from now on. An unknown starting
    // animation is logged.
    void Start(GameObject& node, const std::string& owner);
    void Stop() { state_.ClearTracks(); }
    void Advance(float dt) { state_.Update(dt * (fields.timeScale < 0 ? 0 : fields.timeScale)); }

    // The figure's quads in its node's space: art pixels times unitScale,
    // vertex colours times tint. Rebuilt only when the pose, scale or tint
    // changed; `changed` tells whether it was.
    const VertexHelper& Mesh(float unitScale, Color tint, bool* changed = nullptr);
    Texture* texture() const;

private:
    AnimationState state_;
    std::vector<PartPose> pose_;
    std::vector<detail::Affine2D> world_;
    std::vector<float> alpha_;
    VertexHelper mesh_;
    bool built_ = false;
    unsigned builtVersion_ = 0;
    float builtScale_ = 0;
    Color builtTint_;
};

}  // namespace ge
