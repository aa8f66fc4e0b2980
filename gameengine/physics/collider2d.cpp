/*
 * Lifecycle hooks and setters that store a collider's settings and flag the physics world as
 * dirty; none of them touches Box2D directly. The world reads the stored values when it next
 * reconciles, so a change reaches the simulation only then. OnEnable supplies the world pointer,
 * and until it has run a setter just stores its value. The registrations at the end expose the
 * same settings as named fields.
 */
#include "gameengine/physics/collider2d.h"

#include <cmath>
#include <string>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/physics/box2d_bridge.h"

namespace ge {

void Collider2D::OnEnable() {
    world_ = &PhysicsWorld::Of(runtime());
    world_->Enlist(*this);
}

void Collider2D::OnDisable() {
    // Stays set even if the collider is enabled again before the next reconcile, so the old
    // fixture is still dropped and the new enlistment makes a fresh one.
    lapsed_ = true;
    if (world_)
        world_->MarkDirty();
}

void Collider2D::Changed() {
    if (world_)
        world_->MarkDirty();
}

void Collider2D::SetOffset(Vector2 offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        Log::Error("Collider2D.SetOffset on '" + name() + "': not a finite value");
        return;
    }
    offset_ = offset;
    Changed();
}

void Collider2D::SetIsTrigger(bool value) {
    isTrigger_ = value;
    Changed();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (const GameObject* g = gameObject(); g; g = g->parent()) {
        for (auto& c : g->components()) {
            auto* rb = dynamic_cast<Rigidbody2D*>(c.get());
            if (rb && rb->alive() && rb->isActiveAndEnabled())
                return rb;
        }
    }
    return nullptr;
}

void CircleCollider2D::SetRadius(float radius) {
    // Negated so that NaN, for which every ordered comparison is false, is refused as well.
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Log::Error("CircleCollider2D.SetRadius on '" + name() + "': radius must be >= 0, got " +
                   std::to_string(radius));
        return;
    }
    radius_ = radius;
    Changed();
}

void BoxCollider2D::SetSize(Vector2 size) {
    if (!(size.x >= 0) || !(size.y >= 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::Error("BoxCollider2D.SetSize on '" + name() + "': size must be >= 0");
        return;
    }
    size_ = size;
    Changed();
}

Transform* Collision2D::transform() const {
    GameObject* g = otherNode_.get();
    return g ? g->transform() : nullptr;
}

}  // namespace ge

using Access = ge::detail::PhysicsFieldAccess;

GE_REGISTER(ge::Collider2D, "ge.Collider2D")
    .Field("offset", Access::offset)
    .Field("isTrigger", Access::isTrigger);
GE_REGISTER(ge::CircleCollider2D, "ge.CircleCollider2D")
    .Base<ge::Collider2D>()
    .Field("radius", Access::radius);
GE_REGISTER(ge::BoxCollider2D, "ge.BoxCollider2D")
    .Base<ge::Collider2D>()
    .Field("size", Access::size);
