#pragma once
// Private to gameengine/physics: the records that tie components to Box2D
// objects, and the unit conversions. Only .cpp files of this folder include it.

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gameengine/core/game_object.h"
#include "gameengine/physics/physics_world.h"

namespace ge::detail {

inline b2Vec2 ToMetres(Vector2 v) {
    return {v.x / Physics2D::kUnitsPerMetre, v.y / Physics2D::kUnitsPerMetre};
}
inline float ToMetres(float units) {
    return units / Physics2D::kUnitsPerMetre;
}
inline Vector2 ToUnits(b2Vec2 v) {
    return {v.x * Physics2D::kUnitsPerMetre, v.y * Physics2D::kUnitsPerMetre};
}
inline float ToUnits(float metres) {
    return metres * Physics2D::kUnitsPerMetre;
}

// The world z angle of a node in radians: the direction its x axis points in
// the xy plane, so a flip about x (rotation x = 180) leaves it alone.
inline float ZAngle(const Transform& t) {
    Vector3 r = t.rotation() * Vector3::right();
    return std::atan2(r.y, r.x);
}

// a - b, wrapped into [-pi, pi].
inline float AngleDelta(float a, float b) {
    return std::remainder(a - b, 2 * b2_pi);
}

inline b2BodyType ToBox2D(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}

struct PhysicsBody {
    b2Body* body = nullptr;
    // Empty for the body of a static collider, which `lone` then names.
    Handle<Rigidbody2D> rigidbody;
    PhysicsFixture* lone = nullptr;
    Handle<GameObject> node;
    // The node's world pose as last seen or written, and the body's then:
    // a node that moves away from it was moved by code.
    Vector2 nodePosition;
    float nodeAngle = 0;
    b2Vec2 bodyPosition{0, 0};
    float bodyAngle = 0;
    // As last applied to the Box2D body.
    RigidbodyType2D type = RigidbodyType2D::Static;
    bool simulated = true;
    bool massDirty = false;
    bool proxiesDirty = false;
    // A kinematic move lends the body a velocity for one step.
    bool restoreVelocity = false;
    b2Vec2 velocityBeforeMove{0, 0};
    bool dead = false;
};

// A collider's shape in its body's frame, in metres.
struct ShapeFit {
    b2Vec2 center{0, 0};
    float angle = 0;
    // Half extents; a circle's radius is x.
    b2Vec2 extents{0, 0};
    bool Near(const ShapeFit& o) const {
        constexpr float eps = 1e-6f;  // metres: a hundredth of a thousandth of a unit
        return std::fabs(center.x - o.center.x) < eps && std::fabs(center.y - o.center.y) < eps &&
               std::fabs(AngleDelta(angle, o.angle)) < 1e-5f &&
               std::fabs(extents.x - o.extents.x) < eps && std::fabs(extents.y - o.extents.y) < eps;
    }
};

struct PhysicsFixture {
    b2Fixture* fixture = nullptr;
    Handle<Collider2D> collider;
    Handle<GameObject> node;
    PhysicsBody* owner = nullptr;
    bool sensor = false;
    ShapeFit fit;
    // When its collider was enabled: the order queries report.
    uint64_t order = 0;
    bool dead = false;
};

struct ContactSide {
    Handle<Collider2D> collider;
    Handle<GameObject> node;
    Handle<Rigidbody2D> rigidbody;
    Handle<GameObject> bodyNode;
    Vector2 velocity;
};

struct ContactEvent {
    bool enter = true;
    bool trigger = false;
    ContactSide a, b;
    // Points and separations of a collision enter; normal from a to b.
    std::vector<ContactPoint2D> points;
};

class ContactRecorder : public b2ContactListener {
public:
    explicit ContactRecorder(std::vector<ContactEvent>& out) : out_(out) {}
    void BeginContact(b2Contact* contact) override { Record(contact, true); }
    void EndContact(b2Contact* contact) override { Record(contact, false); }

private:
    void Record(b2Contact* contact, bool enter);
    std::vector<ContactEvent>& out_;
};

struct PhysicsState {
    PhysicsState() : world(ToMetres(Physics2D::kDefaultGravity)), recorder(events) {
        world.SetContactListener(&recorder);
    }
    Vector2 gravity = Physics2D::kDefaultGravity;
    b2World world;
    std::vector<ContactEvent> events;
    ContactRecorder recorder;
    std::vector<std::unique_ptr<PhysicsBody>> bodies;
    std::vector<std::unique_ptr<PhysicsFixture>> fixtures;
    std::vector<Handle<Rigidbody2D>> newBodies;
    std::vector<Handle<Collider2D>> newColliders;
    uint64_t nextOrder = 1;
    bool dirty = false;
    // Inside the Box2D step or the callbacks: nothing may be made or removed.
    bool busy = false;
};

// Registered fields are private members: reached through this friend.
struct PhysicsFieldAccess {
    static constexpr auto bodyType = &Rigidbody2D::bodyType_;
    static constexpr auto simulated = &Rigidbody2D::simulated_;
    static constexpr auto gravityScale = &Rigidbody2D::gravityScale_;
    static constexpr auto mass = &Rigidbody2D::mass_;
    static constexpr auto offset = &Collider2D::offset_;
    static constexpr auto isTrigger = &Collider2D::isTrigger_;
    static constexpr auto radius = &CircleCollider2D::radius_;
    static constexpr auto size = &BoxCollider2D::size_;
};

// Gives the body the component's mass, keeping the centre and the shape of
// the inertia that the colliders give.
void ApplyMass(PhysicsBody& b, float mass);

}  // namespace ge::detail
