#pragma once
// 2D collision shapes. A collider belongs to the nearest active and enabled
// Rigidbody2D on its node or above; without one it is a static body of its
// own at its node. The shape follows its node's world position, rotation and
// scale relative to that body (a circle takes the larger of the x and y
// scales), and is refitted before each fixed step when any of them changed.
//
// Sizes are in the board's units (Physics2D::kUnitsPerMetre). A trigger
// touches nothing; it reports OnTriggerEnter2D and OnTriggerExit2D instead of
// collisions. Like bodies, colliders come, go and change just before the next
// fixed step or right after the callbacks of the current one. Main thread only.

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class PhysicsWorld;
class Rigidbody2D;
namespace detail {
struct PhysicsFixture;
struct PhysicsFieldAccess;
}  // namespace detail

class Collider2D : public Behaviour {
public:
    // In the node's local space.
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 offset);
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);

    // The body this collider moves with; null for a static collider.
    Rigidbody2D* attachedRigidbody() const;

protected:
    Collider2D() = default;
    void OnEnable() override;
    void OnDisable() override;
    void Changed();

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsFieldAccess;

    Vector2 offset_;
    bool isTrigger_ = false;

    PhysicsWorld* world_ = nullptr;
    detail::PhysicsFixture* fixture_ = nullptr;
    bool lapsed_ = false;
};

class CircleCollider2D : public Collider2D {
public:
    CircleCollider2D() = default;
    float radius() const { return radius_; }
    // >= 0; a negative radius is refused with a logged error.
    void SetRadius(float radius);

private:
    friend struct detail::PhysicsFieldAccess;
    float radius_ = 50;
};

class BoxCollider2D : public Collider2D {
public:
    BoxCollider2D() = default;
    Vector2 size() const { return size_; }
    // Both >= 0; a negative size is refused with a logged error.
    void SetSize(Vector2 size);

private:
    friend struct detail::PhysicsFieldAccess;
    Vector2 size_{100, 100};
};

}  // namespace ge
