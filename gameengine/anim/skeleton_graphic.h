#pragma once
// A skeletal figure on a canvas (a UI graphic): the same figure, fields,
// AnimationState and lifecycle as SkeletonAnimation (see
// skeleton_animation.h), drawn as a canvas graphic with one art pixel to a
// canvas unit, the figure's origin on the rect's pivot, tinted by the
// graphic's colour and masked like any graphic.
//
// In a template: <component type="ge.SkeletonGraphic"> with the fields
// skeletonDataAsset, startingAnimation, startingLoop, timeScale and the
// graphic's. Main thread only.

#include <memory>
#include <string>

#include "gameengine/anim/skeleton_player.h"
#include "gameengine/canvas/graphic.h"

namespace ge {

struct TimeState;

class SkeletonGraphic : public MaskableGraphic {
public:
    SkeletonGraphic() = default;

    AnimationState& animationState() { return player_.state(); }
    const std::shared_ptr<SkeletonData>& skeletonDataAsset() const {
        return player_.fields.skeletonDataAsset;
    }
    void SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data);
    const std::string& startingAnimation() const { return player_.fields.startingAnimation; }
    void SetStartingAnimation(std::string name) {
        player_.fields.startingAnimation = std::move(name);
    }
    bool startingLoop() const { return player_.fields.startingLoop; }
    void SetStartingLoop(bool loop) { player_.fields.startingLoop = loop; }
    float timeScale() const { return player_.fields.timeScale; }
    void SetTimeScale(float s) { player_.fields.timeScale = s; }

    const std::shared_ptr<Texture>& mainTexture() const override;
    // The animation phase's step.
    void AdvanceFrame(const TimeState& time);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    friend struct SkeletonFields;
    SkeletonPlayer player_;
    bool registered_ = false;
};

}  // namespace ge
