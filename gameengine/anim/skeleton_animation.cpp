/*
 * Connects the world figure's renderer callbacks to its SkeletonPlayer, and registers the same
 * template fields for this component and the canvas one. Enabling joins the animation phase and
 * starts the player, each frame's step advances it, drawing asks it for the posed mesh, and
 * disabling leaves the phase and stops it. The fields live inside the player, so templates,
 * setters and playback all work on one copy.
 */
#include "gameengine/anim/skeleton_animation.h"

#include "gameengine/anim/animation_phase.h"
#include "gameengine/anim/skeleton_graphic.h"
#include "gameengine/assets/properties.h"
#include "gameengine/assets/resource_field.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"

namespace ge {

// Both figures register the same fields, by the names templates use.
struct SkeletonFields {
    template <class T>
    static void Register(PropertyClass<T>& c) {
        using F = SkeletonPlayer::Fields;
        auto field = [](const char* name, auto F::*member) {
            FieldInfo f;
            f.name = name;
            f.read = [member](Object& target, const pugi::xml_node& node, LoadContext& ctx) {
                using V = std::remove_reference_t<decltype(std::declval<F&>().*member)>;
                // V is the member's own type, so FieldTraits picks the matching reader for each
                // field.
                FieldTraits<V>::Read(dynamic_cast<T&>(target).player_.fields.*member, node, ctx);
            };
            f.copy = [member](const Object& from, Object& to, const CloneContext&) {
                // Assigning the asset copies a shared pointer, so clones play from the same
                // SkeletonData.
                dynamic_cast<T&>(to).player_.fields.*member =
                    dynamic_cast<const T&>(from).player_.fields.*member;
            };
            return f;
        };
        c.Field(field("skeletonDataAsset", &F::skeletonDataAsset))
            .Field(field("startingAnimation", &F::startingAnimation))
            .Field(field("startingLoop", &F::startingLoop))
            .Field(field("timeScale", &F::timeScale));
    }
    static const bool registered;
};

const bool SkeletonFields::registered = [] {
    static PropertyClass<SkeletonAnimation> world("ge.SkeletonAnimation");
    world.Base<Renderer>();
    Register(world);
    static PropertyClass<SkeletonGraphic> ui("ge.SkeletonGraphic");
    ui.Base<MaskableGraphic>();
    Register(ui);
    return true;
}();

void SkeletonAnimation::SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data) {
    player_.fields.skeletonDataAsset = std::move(data);
    player_.Sync();
    if (isActiveAndEnabled())
        player_.Start(*gameObject(), "SkeletonAnimation");
}

void SkeletonAnimation::OnEnable() {
    // The flag keeps one entry in the phase however often this runs, and OnDisable removes only
    // what was added.
    if (!registered_) {
        AnimationPhase<SkeletonAnimation>::Add(runtime(), this);
        registered_ = true;
    }
    player_.Start(*gameObject(), "SkeletonAnimation");
}

void SkeletonAnimation::OnDisable() {
    if (registered_) {
        AnimationPhase<SkeletonAnimation>::Remove(runtime(), this);
        registered_ = false;
    }
    player_.Stop();
}

void SkeletonAnimation::AdvanceFrame(const TimeState& time) {
    // Fields are stored without telling the player, so it syncs before time moves.
    player_.Sync();
    player_.Advance(time.deltaTime);
}

const VertexHelper* SkeletonAnimation::DrawMesh(Texture*& texture, bool& worldSpace) {
    const auto& data = player_.fields.skeletonDataAsset;
    if (!data)
        return nullptr;
    player_.Sync();
    worldSpace = false;
    texture = player_.texture();
    // Parse refuses a pixelsPerUnit of 0 or below, so the division holds. At 100, a 200 pixel
    // sprite is 2 units wide.
    const VertexHelper& mesh = player_.Mesh(1 / data->pixelsPerUnit(), Color::white());
    return mesh.currentIndexCount() > 0 ? &mesh : nullptr;
}

}  // namespace ge
