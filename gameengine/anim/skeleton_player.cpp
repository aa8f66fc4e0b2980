/*
 * Plays a skeletal figure and turns its current pose into textured quads. Start binds the event
 * sink to a node and sets the starting animation; Mesh then asks the AnimationState for local part
 * poses, chains them through their parents and caches the result. The state's version ties the two
 * together, since Mesh rebuilds only when it, the scale or the tint differs from the last build.
 */
#include "gameengine/anim/skeleton_player.h"

#include <cmath>

#include "gameengine/anim/animator.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/render/texture.h"

namespace ge {

namespace {

using detail::Affine2D;

Vector2 Map(const Affine2D& m, Vector2 p) {
    return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

// m after o.
Affine2D Compose(const Affine2D& m, const Affine2D& o) {
    return {m.a * o.a + m.c * o.b, m.b * o.a + m.d * o.b,          m.a * o.c + m.c * o.d,
            m.b * o.c + m.d * o.d, m.a * o.tx + m.c * o.ty + m.tx, m.b * o.tx + m.d * o.ty + m.ty};
}

// Scales first, then rotates, then moves. With rotation 90 and scale (2, 1) this gives a = 0, b =
// 2, c = -1, d = 0, so the point (1, 0) lands at (0, 2) plus the position.
Affine2D PartMap(const PartPose& p) {
    const float r = p.rotation * Mathf::Deg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * p.scale.x, sn * p.scale.x, -sn * p.scale.y,
            cs * p.scale.y, p.position.x,   p.position.y};
}

// Like the animator's clip events: to the active, enabled behaviours of the
// node that take animation events.
void Deliver(const Handle<GameObject>& node, const AnimationEvent& e) {
    GameObject* go = node.get();
    if (!go)
        return;
    // Handlers are gathered as handles before the first call, because a handler may add or destroy
    // components and upset a walk over the node's list. One that is gone by its turn is skipped.
    std::vector<Handle<Component>> handlers;
    for (auto& c : go->components()) {
        if (!c->alive() || !dynamic_cast<IAnimationEventHandler*>(c.get()))
            continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled())
            continue;
        handlers.emplace_back(c.get());
    }
    for (auto& h : handlers) {
        if (Component* c = h.get()) {
            // Caught per handler, so one that throws does not keep the event from the others.
            try {
                dynamic_cast<IAnimationEventHandler*>(c)->OnAnimationEvent(e);
            } catch (const std::exception& ex) {
                Log::Error("skeleton event '" + e.name + "' on '" + go->name() + "': " + ex.what());
            }
        }
    }
}

}  // namespace

void SkeletonPlayer::Start(GameObject& node, const std::string& owner) {
    Sync();
    state_.ClearTracks();
    // The sink holds a handle rather than a reference, so Deliver can tell when the node is gone.
    state_.SetEventSink(
        [h = Handle<GameObject>(&node)](const AnimationEvent& e) { Deliver(h, e); });
    if (fields.startingAnimation.empty() || !state_.data())
        return;
    try {
        state_.SetAnimation(0, fields.startingAnimation, fields.startingLoop);
    } catch (const ArgumentException& e) {
        Log::Error(owner + " on '" + node.name() + "': startingAnimation: " + e.what());
    }
}

Texture* SkeletonPlayer::texture() const {
    return state_.data() ? state_.data()->texture().get() : nullptr;
}

const VertexHelper& SkeletonPlayer::Mesh(float unitScale, Color tint, bool* changed) {
    const bool fresh = !built_ || builtVersion_ != state_.version() || builtScale_ != unitScale ||
                       !(builtTint_ == tint);
    if (changed)
        *changed = fresh;
    if (!fresh)
        return mesh_;
    // The key is stored before the data check, so a figure without data also caches its empty
    // mesh.
    built_ = true;
    builtVersion_ = state_.version();
    builtScale_ = unitScale;
    builtTint_ = tint;
    mesh_.Clear();
    const auto& data = state_.data();
    if (!data)
        return mesh_;
    state_.Apply(pose_);
    const auto& parts = data->parts();
    const auto& regions = data->regions();
    // Parents come before their children, so one pass poses every part.
    std::vector<Affine2D>& world = world_;
    std::vector<float>& alpha = alpha_;
    world.resize(parts.size());
    alpha.resize(parts.size());
    const Affine2D scale{unitScale, 0, 0, unitScale, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartPose& p = pose_[i];
        const int parent = parts[i].parent;
        // Only roots take unitScale; children inherit it. At 0.01, a root at x = 100 and its child
        // at x = 50 end up at 1 and 1.5.
        world[i] = Compose(parent >= 0 ? world[parent] : scale, PartMap(p));
        alpha[i] = (parent >= 0 ? alpha[parent] : 1.0f) * p.alpha;
        // The skip comes after world and alpha are stored, because children of a part without a
        // sprite still read them.
        if (p.sprite < 0 || alpha[i] <= 0)
            continue;
        const SkeletonRegion& r = regions[p.sprite];
        // The pivot is a fraction of the size: 40 by 80 with pivot (0.5, 0) spans x -20 to 20 and
        // y 0 to 80.
        const float x0 = -r.pivot.x * r.size.x, x1 = x0 + r.size.x;
        const float y0 = -r.pivot.y * r.size.y, y1 = y0 + r.size.y;
        const Color c{tint.r, tint.g, tint.b, tint.a * alpha[i]};
        const Affine2D& m = world[i];
        const Vector2 corners[4] = {Map(m, {x0, y0}), Map(m, {x0, y1}), Map(m, {x1, y1}),
                                    Map(m, {x1, y0})};
        // Must keep the order of corners, as both are paired by index.
        const Vector2 uvs[4] = {{r.uv.xMin(), r.uv.yMin()},
                                {r.uv.xMin(), r.uv.yMax()},
                                {r.uv.xMax(), r.uv.yMax()},
                                {r.uv.xMax(), r.uv.yMin()}};
        UIVertex quad[4];
        for (int k = 0; k < 4; ++k)
            quad[k] = {{corners[k].x, corners[k].y, 0}, c, uvs[k]};
        mesh_.AddUIVertexQuad(quad);
    }
    return mesh_;
}

}  // namespace ge
