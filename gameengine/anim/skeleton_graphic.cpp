/*
 * Puts a skeletal figure on a canvas by wrapping a SkeletonPlayer, which holds the figure's
 * fields, state and cached mesh. While enabled, the component is in the animation phase:
 * AdvanceFrame moves the player on and marks the vertices dirty, and OnPopulateMesh then copies
 * the player's triangles out.
 */
#include "gameengine/anim/skeleton_graphic.h"

#include "gameengine/anim/animation_phase.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/texture.h"

namespace ge {

void SkeletonGraphic::SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data) {
    player_.fields.skeletonDataAsset = std::move(data);
    player_.Sync();
    if (isActiveAndEnabled())
        player_.Start(*gameObject(), "SkeletonGraphic");
    SetVerticesDirty();
}

const std::shared_ptr<Texture>& SkeletonGraphic::mainTexture() const {
    const auto& data = player_.fields.skeletonDataAsset;
    return data ? data->texture() : NoTexture();
}

void SkeletonGraphic::OnEnable() {
    MaskableGraphic::OnEnable();
    // The flag pairs each Add with one Remove, so the phase holds this pointer once at most.
    if (!registered_) {
        AnimationPhase<SkeletonGraphic>::Add(runtime(), this);
        registered_ = true;
    }
    player_.Start(*gameObject(), "SkeletonGraphic");
    SetVerticesDirty();
}

void SkeletonGraphic::OnDisable() {
    if (registered_) {
        AnimationPhase<SkeletonGraphic>::Remove(runtime(), this);
        registered_ = false;
    }
    player_.Stop();
    MaskableGraphic::OnDisable();
}

void SkeletonGraphic::AdvanceFrame(const TimeState& time) {
    player_.Sync();
    // The version moves when the pose changes, so a still figure costs no mesh rebuild.
    const unsigned before = player_.state().version();
    player_.Advance(time.deltaTime);
    if (player_.state().version() != before)
        SetVerticesDirty();
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    player_.Sync();
    const VertexHelper& mesh = player_.Mesh(1, color());
    for (const UIVertex& v : mesh.vertices())
        vh.AddVert(v);
    const auto& idx = mesh.indices();
    // The bound i + 2 drops an incomplete last triple instead of reading past the end.
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        vh.AddTriangle(idx[i], idx[i + 1], idx[i + 2]);
}

}  // namespace ge
