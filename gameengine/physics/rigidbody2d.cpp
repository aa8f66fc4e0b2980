/*
 * Passes a body's settings and motion between game code and the Box2D body behind it. Velocity and
 * sleep calls act on the live body, or on the component's own fields while there is none. Body
 * type and simulated changes only mark the world dirty, so they wait for its next reconcile, while
 * forces and move targets collect here until the world consumes them. Units and degrees become
 * metres and radians at this boundary.
 */
#include "gameengine/physics/rigidbody2d.h"

#include <cmath>
#include <string>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/physics/box2d_bridge.h"

namespace ge {
namespace {

// The body once it exists and until the component lapses; before and after,
// the component's own values stand in for it.
b2Body* Live(detail::PhysicsBody* b, bool lapsed) {
    return b && !lapsed ? b->body : nullptr;
}

bool Finite(const Rigidbody2D& rb, const char* call, Vector2 v) {
    if (std::isfinite(v.x) && std::isfinite(v.y))
        return true;
    Log::Error(std::string("Rigidbody2D.") + call + " on '" + rb.name() + "': not a finite value");
    return false;
}

bool Finite(const Rigidbody2D& rb, const char* call, float v) {
    // The zero y always passes, so the scalar alone decides.
    return Finite(rb, call, Vector2(v, 0));
}

}  // namespace

void Rigidbody2D::OnEnable() {
    world_ = &PhysicsWorld::Of(runtime());
    world_->Enlist(*this);
}

void Rigidbody2D::OnDisable() {
    // The body goes at the next reconcile; its motion goes now, so whatever is
    // set before that reconcile lands on the fresh body.
    lapsed_ = true;
    // Only motion and pending requests are reset; body type, gravity scale and mass are settings
    // and survive.
    velocity_ = {};
    angularVelocity_ = 0;
    awake_ = true;
    force_ = {};
    impulse_ = {};
    moveTarget_.reset();
    if (world_)
        world_->MarkDirty();
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    bodyType_ = type;
    // world_ is null until the first OnEnable; before that the stored value is enough.
    if (world_)
        world_->MarkDirty();
}

void Rigidbody2D::SetSimulated(bool value) {
    simulated_ = value;
    if (world_)
        world_->MarkDirty();
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (!Finite(*this, "SetGravityScale", scale))
        return;
    gravityScale_ = scale;
    if (b2Body* b = Live(body_, lapsed_)) {
        b->SetGravityScale(scale);
        // Box2D skips sleeping bodies, so without this a resting body would not react to its new
        // scale.
        if (b->GetType() == b2_dynamicBody)
            b->SetAwake(true);
    }
}

void Rigidbody2D::SetMass(float mass) {
    // Negated so that NaN, for which every comparison is false, is refused too.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("Rigidbody2D.SetMass on '" + name() + "': mass must be > 0, got " +
                   std::to_string(mass));
        return;
    }
    mass_ = mass;
    if (Live(body_, lapsed_))
        detail::ApplyMass(*body_, mass);
}

Vector2 Rigidbody2D::velocity() const {
    if (b2Body* b = Live(body_, lapsed_))
        return detail::ToUnits(b->GetLinearVelocity());
    return velocity_;
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!Finite(*this, "SetVelocity", v))
        return;
    if (b2Body* b = Live(body_, lapsed_)) {
        // velocity_ is not updated here, so while a body is live its value is stale and reads must
        // go through velocity().
        b->SetLinearVelocity(detail::ToMetres(v));
    } else {
        velocity_ = v;
    }
}

float Rigidbody2D::angularVelocity() const {
    if (b2Body* b = Live(body_, lapsed_))
        return b->GetAngularVelocity() * Mathf::Rad2Deg;
    return angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!Finite(*this, "SetAngularVelocity", degreesPerSecond))
        return;
    if (b2Body* b = Live(body_, lapsed_)) {
        b->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
    } else {
        angularVelocity_ = degreesPerSecond;
    }
}

Vector2 Rigidbody2D::position() const {
    if (b2Body* b = Live(body_, lapsed_))
        return detail::ToUnits(b->GetPosition());
    return transform()->position();
}

float Rigidbody2D::rotation() const {
    if (b2Body* b = Live(body_, lapsed_))
        return b->GetAngle() * Mathf::Rad2Deg;
    return detail::ZAngle(*transform()) * Mathf::Rad2Deg;
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!Finite(*this, "AddForce", force))
        return;
    if (bodyType_ != RigidbodyType2D::Dynamic || !simulated_)
        return;
    if (mode == ForceMode2D::Force) {
        // Calls add up: (10, 0) then (5, 0) leaves (15, 0).
        force_ += force;
        return;
    }
    b2Body* b = Live(body_, lapsed_);
    // bodyType_ can be ahead of the body. After SetBodyType(Dynamic) on a kinematic one, Box2D
    // would ignore an impulse until the reconcile, so it is kept in impulse_ instead.
    if (b && b->IsEnabled() && b->GetType() == b2_dynamicBody) {
        b->ApplyLinearImpulseToCenter(detail::ToMetres(force), true);
    } else {
        impulse_ += force;
    }
}

void Rigidbody2D::MovePosition(Vector2 position) {
    if (!Finite(*this, "MovePosition", position))
        return;
    // Unlike forces, a later target replaces an earlier one.
    if (simulated_)
        moveTarget_ = position;
}

void Rigidbody2D::Sleep() {
    if (b2Body* b = Live(body_, lapsed_)) {
        // Box2D also zeroes the velocity of a body put to sleep; the branch without a body leaves
        // velocity_ alone.
        b->SetAwake(false);
    } else {
        awake_ = false;
    }
}

void Rigidbody2D::WakeUp() {
    if (b2Body* b = Live(body_, lapsed_)) {
        b->SetAwake(true);
    } else {
        awake_ = true;
    }
}

bool Rigidbody2D::IsSleeping() const {
    if (b2Body* b = Live(body_, lapsed_))
        return !b->IsAwake();
    return !awake_;
}

}  // namespace ge

using Access = ge::detail::PhysicsFieldAccess;

// Only settings are registered, not velocity, sleep state or pending forces.
GE_REGISTER(ge::Rigidbody2D, "ge.Rigidbody2D")
    .Field("bodyType", Access::bodyType)
    .Field("simulated", Access::simulated)
    .Field("gravityScale", Access::gravityScale)
    .Field("mass", Access::mass);
