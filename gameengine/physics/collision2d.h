#pragma once
// What the collision callbacks hand out, and the interface that receives them.
//
// A Behaviour that also derives from ICollisionHandler gets the callbacks of
// every collider it shares a node with, and of every collider of the body on
// its node. They are delivered after the fixed step that found the contact,
// in the order the contacts began or ended, to every such behaviour (enabled
// or not) while its node is active. Objects are named by handles: the other
// side reads null once destroyed, and a destroyed or deactivated receiver is
// skipped. An exception thrown from a callback ends that callback only; it is
// logged.
//
// Exits are also raised when a contact ends because a side was destroyed,
// deactivated, disabled, switched off (`simulated`) or turned into a trigger;
// they go out after the next step, and a destroyed side reads null. When a
// receiver takes the other side away, the receivers after it on its own side
// still get that enter (the other then reads null); the other side gets none.

#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/core/object.h"

namespace ge {

class GameObject;
class Transform;
class Collider2D;
class Rigidbody2D;
class PhysicsWorld;

struct ContactPoint2D {
    Vector2 point;         // world, units
    Vector2 normal;        // unit length, from the other collider towards this one
    float separation = 0;  // units; negative when overlapping
};

// One side's view of a contact between two colliders.
class Collision2D {
public:
    // The other collider's node.
    GameObject* gameObject() const { return otherNode_.get(); }
    Transform* transform() const;
    Collider2D* collider() const { return otherCollider_.get(); }
    // The other collider's body; null for a static collider.
    Rigidbody2D* rigidbody() const { return otherBody_.get(); }
    // This side's collider and body.
    Collider2D* otherCollider() const { return selfCollider_.get(); }
    Rigidbody2D* otherRigidbody() const { return selfBody_.get(); }
    // The other body's velocity minus this one's, when the contact began
    // (or ended), in units/s.
    Vector2 relativeVelocity() const { return relativeVelocity_; }
    // Empty for exits.
    const std::vector<ContactPoint2D>& contacts() const { return contacts_; }
    int contactCount() const { return static_cast<int>(contacts_.size()); }

private:
    friend class PhysicsWorld;
    Handle<GameObject> otherNode_;
    Handle<Collider2D> otherCollider_;
    Handle<Rigidbody2D> otherBody_;
    Handle<Collider2D> selfCollider_;
    Handle<Rigidbody2D> selfBody_;
    Vector2 relativeVelocity_;
    std::vector<ContactPoint2D> contacts_;
};

class ICollisionHandler {
public:
    virtual ~ICollisionHandler() = default;
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    // `other` is null on an exit whose other collider is already gone.
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
};

}  // namespace ge
