#pragma once
// A 2D rigid body: the node it sits on follows the simulation.
//
// Units are the board's (Physics2D::kUnitsPerMetre): positions in units,
// velocities in units/s, angles in degrees (counter-clockwise positive),
// mass in kg, forces in unit·kg/s², impulses in unit·kg/s.
//
// The simulated body exists while this component is active and enabled. The
// physics world makes, changes and removes it just before the next fixed step,
// or right after the collision callbacks of the current one; never inside a
// step. Until then the getters read back what was set here. A body that is
// removed (node deactivated or destroyed, component disabled or destroyed)
// forgets its motion: it comes back at rest. Turning `simulated` off keeps it.
//
// Colliders on this node and on child nodes without a body of their own
// belong to this body. Main thread only.

#include <optional>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class PhysicsWorld;
namespace detail {
struct PhysicsBody;
struct PhysicsFieldAccess;
}  // namespace detail

// Stored as integers in scene and template files: 0, 1, 2.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D : public Behaviour {
public:
    Rigidbody2D() = default;

    RigidbodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(RigidbodyType2D type);

    // Off: the body and its colliders stay where they are, touch nothing and
    // raise no callbacks; velocity is kept for when it comes back on.
    bool simulated() const { return simulated_; }
    void SetSimulated(bool value);

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);

    // Must be > 0; anything else is refused with a logged error. Dynamic
    // bodies only; the colliders' shapes give the centre and inertia.
    float mass() const { return mass_; }
    void SetMass(float mass);

    Vector2 velocity() const;
    void SetVelocity(Vector2 unitsPerSecond);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    // The body's world position and z angle: the node's until the body
    // exists, and where it stopped while it is not simulated.
    Vector2 position() const;
    float rotation() const;

    // Force: acts over the next fixed step only (Δv = F·dt/m), so one call is
    // an impulse of F·dt. Impulse: changes the velocity at once (Δv = I/m), or
    // when the body is made. Ignored unless the body is dynamic and simulated.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);

    // The body reaches `position` at the end of the next fixed step: a
    // kinematic body by moving there (pushing what is in the way), a dynamic
    // or static one by a jump. Ignored while not simulated.
    void MovePosition(Vector2 position);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsFieldAccess;

    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    bool simulated_ = true;
    float gravityScale_ = 1;
    float mass_ = 1;

    // Kept here while there is no body.
    Vector2 velocity_;
    float angularVelocity_ = 0;
    bool awake_ = true;
    // Waiting for the next step.
    Vector2 force_;
    Vector2 impulse_;
    std::optional<Vector2> moveTarget_;

    PhysicsWorld* world_ = nullptr;
    detail::PhysicsBody* body_ = nullptr;
    // Disabled since the world last looked: the body is made afresh.
    bool lapsed_ = false;
};

}  // namespace ge
