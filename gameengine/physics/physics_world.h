#pragma once
// The adaptor that owns the Box2D world of a runtime: one per Runtime, made
// on first use as a runtime service, with a system in the fixed phase.
//
// Each fixed step, in this order:
//   1. apply what components asked for since the last step: make, change and
//      remove bodies and colliders, refit shapes to their nodes (for bodies
//      that are switched off, only when they come back on);
//   2. bodies whose node was moved by code jump to it (again, only bodies
//      that are on);
//   3. pending forces, impulses and moves;
//   4. the Box2D step (fixedDeltaTime, 8 velocity and 3 position iterations),
//      during which contacts are only recorded;
//   5. bodies that moved (dynamic, or kinematic and driven) write their
//      position and z rotation back to their nodes, parents before children;
//   6. the recorded contacts go out as callbacks;
//   7. if the callbacks added, removed, enabled or disabled anything, 1 again.
// So no body or fixture is made or destroyed inside a step, and nothing
// changes under a callback. Box2D objects never leave this folder: game code
// sees components and handles only.
//
// Queries (OverlapCircleAll, Raycast) apply 1 and 2 first, except from
// inside a callback, where they see the world as the step left it.
//
// Main thread only.

#include <memory>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/physics/physics2d.h"

namespace ge {

class Runtime;
class GameObject;

namespace detail {
struct PhysicsState;
struct PhysicsBody;
struct PhysicsFixture;
struct ContactEvent;
struct ContactSide;
}  // namespace detail

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of `runtime`, made (and hooked into its fixed phase) on first use.
    static PhysicsWorld& Of(Runtime& runtime);

    Vector2 gravity() const;
    void SetGravity(Vector2 unitsPerSecondSquared);

    std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius);
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance);

    // Test doors: Box2D bodies (a static collider has one of its own) and
    // fixtures that exist right now.
    int bodyCount() const;
    int fixtureCount() const;

private:
    friend class Rigidbody2D;
    friend class Collider2D;

    void Init(Runtime& runtime);
    void FixedStep();
    // Step 1 above. Runs outside the step and the callbacks only.
    void Reconcile();
    void Sync();
    void ApplyPending(float dt);
    void WriteBack();
    void Dispatch();
    void Deliver(const detail::ContactEvent& e, const detail::ContactSide& self,
                 const detail::ContactSide& other, bool selfIsA);
    // When idle and something changed, so queries see it.
    void ReconcileIfIdle();

    void Enlist(Rigidbody2D& rb);
    void Enlist(Collider2D& c);
    void MarkDirty();

    void CreateBody(Rigidbody2D& rb);
    void RemoveBody(detail::PhysicsBody& b);
    void ApplySettings(detail::PhysicsBody& b, Rigidbody2D& rb);
    void RemoveFixture(detail::PhysicsFixture& f);
    void Home(detail::PhysicsFixture& f, Collider2D& c);

    Runtime* runtime_ = nullptr;
    int systemToken_ = 0;
    std::unique_ptr<detail::PhysicsState> state_;
};

}  // namespace ge
