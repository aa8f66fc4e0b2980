/*
 * Keeps a Box2D world in step with the engine's nodes and components. A fixed step reconciles
 * component changes into body and fixture records, pushes node moves to Box2D, applies queued
 * forces and moves, steps the world, writes the results back to the nodes and then delivers the
 * recorded contacts. Components point at their records while records hold handles to components,
 * so both ends are cleared together when a record is removed. The busy flag holds off reconciling
 * during the step and the callbacks; the dirty flag asks for another pass afterwards. Queries
 * reconcile and sync first unless the world is busy.
 */
#include "gameengine/physics/physics_world.h"

#include <algorithm>
#include <exception>

#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/physics/box2d_bridge.h"

namespace ge {
namespace detail {

namespace {
// Box2D computes a zero-area polygon's centroid by dividing by its area.
constexpr float kMinExtent = 0.5f * b2_linearSlop;
// A node that moved less than this since the last sync was not moved by code.
constexpr float kMoveEpsilonSq = 1e-6f;  // units²
constexpr float kTurnEpsilon = 1e-5f;    // radians

// Taken while the fixture still exists. The velocity has to be copied now, because the body may be
// gone by the time the event is delivered.
ContactSide SideOf(const PhysicsFixture& f, const b2Fixture& fixture) {
    ContactSide s;
    s.collider = f.collider;
    s.node = f.node;
    if (f.owner) {
        s.rigidbody = f.owner->rigidbody;
        s.bodyNode = f.owner->node;
    }
    s.velocity = ToUnits(fixture.GetBody()->GetLinearVelocity());
    return s;
}

// Home stores this pointer in the fixture's user data. The record is held by a unique_ptr, so its
// address stays valid when the list of fixtures grows.
PhysicsFixture* RecordOf(b2Fixture* f) {
    return reinterpret_cast<PhysicsFixture*>(f->GetUserData().pointer);
}
}  // namespace

// Turns the contact into an event made of copies and handles, since the contact and its fixtures
// may no longer exist when the callbacks run.
void ContactRecorder::Record(b2Contact* contact, bool enter) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    PhysicsFixture* ra = RecordOf(fa);
    PhysicsFixture* rb = RecordOf(fb);
    if (!ra || !rb)
        return;
    ContactEvent e;
    e.enter = enter;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    e.a = SideOf(*ra, *fa);
    e.b = SideOf(*rb, *fb);
    // Sensors have no manifold points and an exit has no touch left to measure, so both leave the
    // points empty.
    if (enter && !e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int n = contact->GetManifold()->pointCount;
        for (int i = 0; i < n; ++i)
            e.points.push_back(
                {ToUnits(wm.points[i]), {wm.normal.x, wm.normal.y}, ToUnits(wm.separations[i])});
    }
    out_.push_back(std::move(e));
}

void ApplyMass(PhysicsBody& b, float mass) {
    // Cleared even for a body that takes no mass; a later change of type in ApplySettings sets it
    // again.
    b.massDirty = false;
    b2Body* body = b.body;
    if (!body || body->GetType() != b2_dynamicBody)
        return;
    // Density 1 everywhere gives the centroid and the inertia's shape; the
    // mass is the component's, as authored.
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    // Box2D gives the inertia about the body's origin, so the part due to the offset centre is
    // removed, the rest scaled to the new mass, and the offset part added back. With shape mass 2,
    // inertia 3 and c2 of 1, the inertia at the centre is 1; for a mass of 6 the result is 1 * 3 +
    // 6 * 1 = 9. When no shape weighs anything the inertia is 0, which avoids dividing by zero.
    float c2 = b2Dot(md.center, md.center);
    float atCentre = md.I - md.mass * c2;
    md.I = md.mass > 0 ? atCentre * (mass / md.mass) + mass * c2 : 0;
    md.mass = mass;
    body->SetMassData(&md);
}

}  // namespace detail

using detail::PhysicsBody;
using detail::PhysicsFixture;
using detail::ToMetres;
using detail::ToUnits;
using detail::ZAngle;

namespace {

// The collider's shape in the frame of the body on `bodyNode`.
detail::ShapeFit Fit(const Collider2D& c, const GameObject& bodyNode) {
    const Transform& ct = *c.transform();
    const Transform& bt = *bodyNode.transform();
    Vector3 centre = ct.TransformPoint(Vector3(c.offset().x, c.offset().y, 0));
    Vector3 origin = bt.position();
    float ba = ZAngle(bt);
    float dx = centre.x - origin.x, dy = centre.y - origin.y;
    float cs = std::cos(ba), sn = std::sin(ba);
    detail::ShapeFit fit;
    // Turns the offset back by the body's angle. For a body at (100, 0) turned by 90 degrees and a
    // collider centre at (100, 50), dx is 0 and dy is 50, which gives (50, 0): 0.5 m along the
    // body's own x axis.
    fit.center = ToMetres(Vector2(cs * dx + sn * dy, -sn * dx + cs * dy));
    fit.angle = detail::AngleDelta(ZAngle(ct), ba);
    Vector3 s = ct.lossyScale();
    // A mirrored node has a negative scale; without the absolute value the extents would come out
    // negative.
    float sx = std::fabs(s.x), sy = std::fabs(s.y);
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        fit.extents = {ToMetres(circle->radius() * std::max(sx, sy)), 0};
    } else if (auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
        // SetAsBox takes half widths: a side of 100 units at scale 2 becomes 100 units, or 1 m.
        fit.extents = {ToMetres(box->size().x * sx * 0.5f), ToMetres(box->size().y * sy * 0.5f)};
    }
    return fit;
}

// Serves both a new shape and one that a fixture already holds. The minimum is applied here and
// not in Fit, so the stored fit keeps the collider's real extents for later comparison.
void Shape(const detail::ShapeFit& fit, b2Shape* shape) {
    if (shape->GetType() == b2Shape::e_circle) {
        auto* circle = static_cast<b2CircleShape*>(shape);
        circle->m_p = fit.center;
        circle->m_radius = std::max(fit.extents.x, detail::kMinExtent);
    } else {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(std::max(fit.extents.x, detail::kMinExtent),
                                                      std::max(fit.extents.y, detail::kMinExtent),
                                                      fit.center, fit.angle);
    }
}

int Depth(const GameObject* g) {
    int d = 0;
    for (g = g->parent(); g; g = g->parent())
        ++d;
    return d;
}

// Takes `f`'s shape off its body. A body made for this one collider alone
// goes with it when `dropBody` (the collider leaves it, or is gone);
// otherwise only the shape goes and the body's mass wants working out again.
void Detach(b2World& world, PhysicsFixture& f, bool dropBody) {
    // Destroying a body or fixture ends its contacts at once, and recording those exits reads the
    // owner through the fixture record. The pointers are therefore cleared only afterwards.
    // DestroyBody frees the fixture too, so the fixture needs no call of its own.
    if (dropBody) {
        world.DestroyBody(f.owner->body);
        f.owner->body = nullptr;
        f.owner->lone = nullptr;
        f.owner->dead = true;
    } else if (f.fixture) {
        f.owner->body->DestroyFixture(f.fixture);
        f.owner->massDirty = true;
    }
    f.fixture = nullptr;
    f.owner = nullptr;
}

// An exception that got past this would leave Dispatch halfway: busy would stay set, blocking
// every later reconcile, and the remaining events would be lost.
template <class F>
void Guarded(const char* what, Behaviour& b, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " on '" + b.name() + "': " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " on '" + b.name() + "': unknown exception");
    }
}

}  // namespace

PhysicsWorld::PhysicsWorld() : state_(std::make_unique<detail::PhysicsState>()) {}

PhysicsWorld::~PhysicsWorld() {
    if (runtime_)
        runtime_->RemoveSystem(systemToken_);
    // Scenes go before services, so no component should be left; if one is,
    // it must not reach for records that are about to go.
    for (auto& b : state_->bodies) {
        if (Rigidbody2D* rb = b->rigidbody.get()) {
            rb->body_ = nullptr;
            rb->world_ = nullptr;
        }
    }
    for (auto& f : state_->fixtures) {
        if (Collider2D* c = f->collider.get()) {
            c->fixture_ = nullptr;
            c->world_ = nullptr;
        }
    }
}

// Set up on first use; runtime_ doubles as the mark that Init has run, so the fixed-step system is
// added only once.
PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    PhysicsWorld& w = runtime.Service<PhysicsWorld>();
    if (!w.runtime_)
        w.Init(runtime);
    return w;
}

void PhysicsWorld::Init(Runtime& runtime) {
    runtime_ = &runtime;
    systemToken_ = runtime.AddSystem(FramePhase::Fixed, [this] { FixedStep(); });
}

Vector2 PhysicsWorld::gravity() const {
    return state_->gravity;
}

void PhysicsWorld::SetGravity(Vector2 g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y)) {
        Log::Error("Physics2D.SetGravity: not a finite vector");
        return;
    }
    // Kept in units beside Box2D's own copy, so gravity() returns exactly what was set, without
    // rounding from the conversion.
    state_->gravity = g;
    state_->world.SetGravity(ToMetres(g));
    // Box2D leaves sleeping bodies asleep; a new gravity should be felt.
    for (auto& b : state_->bodies) {
        if (!b->dead && b->body && b->body->GetType() == b2_dynamicBody)
            b->body->SetAwake(true);
    }
}

// Includes the static bodies made for colliders that have no rigidbody.
int PhysicsWorld::bodyCount() const {
    return state_->world.GetBodyCount();
}

int PhysicsWorld::fixtureCount() const {
    int n = 0;
    for (const b2Body* b = state_->world.GetBodyList(); b; b = b->GetNext()) {
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            ++n;
    }
    return n;
}

// Only queues a handle. The component may be disabled or destroyed before the queue is read, and
// may be in it twice; Reconcile checks for both.
void PhysicsWorld::Enlist(Rigidbody2D& rb) {
    state_->newBodies.emplace_back(&rb);
    state_->dirty = true;
}

void PhysicsWorld::Enlist(Collider2D& c) {
    state_->newColliders.emplace_back(&c);
    state_->dirty = true;
}

void PhysicsWorld::MarkDirty() {
    state_->dirty = true;
}

// ---- the step

void PhysicsWorld::FixedStep() {
    auto& s = *state_;
    float dt = runtime_->time().fixedDeltaTime;
    // Negated so that NaN is skipped too. ApplyPending divides by dt, so zero must not get past
    // this point.
    if (!(dt > 0))
        return;
    // The order matters: bodies must exist with their current type before anything is applied to
    // them, and node moves go in before pending ones, so a queued move target has the last word
    // over a move of the node.
    Reconcile();
    Sync();
    ApplyPending(dt);
    s.busy = true;
    s.world.Step(dt, 8, 3);
    s.busy = false;
    WriteBack();
    Dispatch();
    // Callbacks may have enabled, disabled or changed components while busy held reconciling off.
    // Exits recorded by this pass wait for the next step's Dispatch.
    if (s.dirty)
        Reconcile();
}

void PhysicsWorld::Reconcile() {
    auto& s = *state_;
    // Leaves dirty set, so the change is picked up by the pass that FixedStep makes after the
    // callbacks.
    if (s.busy)
        return;
    s.dirty = false;

    // Bodies are settled before colliders: RemoveBody leaves their fixtures without an owner, and
    // Home later finds those a new one. Bodies made for a lone collider have no rigidbody and
    // would look lapsed here, so they are left to their collider.
    for (auto& b : s.bodies) {
        if (b->dead || b->lone)
            continue;
        Rigidbody2D* rb = b->rigidbody.get();
        if (rb && !rb->lapsed_ && rb->isActiveAndEnabled()) {
            ApplySettings(*b, *rb);
            continue;
        }
        // Lapsed: disabled since the last look. If it was enabled again, it
        // enlisted again and is made afresh below.
        RemoveBody(*b);
    }
    for (auto& f : s.fixtures) {
        if (f->dead)
            continue;
        Collider2D* c = f->collider.get();
        if (c && !c->lapsed_ && c->isActiveAndEnabled())
            continue;
        RemoveFixture(*f);
    }

    auto newBodies = std::move(s.newBodies);
    s.newBodies.clear();
    for (auto& h : newBodies) {
        // The test of body_ keeps a component that was queued twice from getting two bodies.
        if (Rigidbody2D* rb = h.get(); rb && rb->isActiveAndEnabled() && !rb->body_)
            CreateBody(*rb);
    }
    auto newColliders = std::move(s.newColliders);
    s.newColliders.clear();
    for (auto& h : newColliders) {
        Collider2D* c = h.get();
        if (!c || !c->isActiveAndEnabled() || c->fixture_)
            continue;
        auto f = std::make_unique<PhysicsFixture>();
        f->collider = c;
        f->node = c->gameObject();
        // Numbers only grow, so sorting by them gives the order of enabling. A collider that is
        // disabled and enabled again gets a new number and moves to the end.
        f->order = s.nextOrder++;
        c->fixture_ = f.get();
        c->lapsed_ = false;
        s.fixtures.push_back(std::move(f));
    }

    // Every collider, every time: its node may have been re-parented,
    // rescaled or moved relative to its body, which raises no event.
    for (size_t i = 0; i < s.fixtures.size(); ++i) {
        PhysicsFixture& f = *s.fixtures[i];
        if (!f.dead) {
            if (Collider2D* c = f.collider.get())
                Home(f, *c);
        }
    }

    for (auto& b : s.bodies) {
        if (b->dead)
            continue;
        // Done after every collider has been placed, so a body that gained or lost several shapes
        // is worked out once. The fallback of 1 has no effect on a lone collider's body, as
        // ApplyMass leaves static bodies alone.
        if (b->massDirty) {
            Rigidbody2D* rb = b->rigidbody.get();
            detail::ApplyMass(*b, rb ? rb->mass_ : 1.0f);
        }
        if (b->proxiesDirty) {
            // Refreshes the broad-phase boxes of shapes changed in place.
            b->body->SetTransform(b->body->GetPosition(), b->body->GetAngle());
            b->proxiesDirty = false;
        }
    }
    // The passes above only mark records as dead, so nothing is erased from a list while it is
    // being walked or while a fixture may still point at its owner.
    std::erase_if(s.bodies, [](auto& b) { return b->dead; });
    std::erase_if(s.fixtures, [](auto& f) { return f->dead; });
}

void PhysicsWorld::CreateBody(Rigidbody2D& rb) {
    auto& s = *state_;
    auto b = std::make_unique<PhysicsBody>();
    b->rigidbody = &rb;
    b->node = rb.gameObject();
    const Transform& t = *rb.transform();
    Vector2 p = t.position();
    float a = ZAngle(t);
    b2BodyDef def;
    def.type = detail::ToBox2D(rb.bodyType_);
    def.position = ToMetres(p);
    def.angle = a;
    def.linearVelocity = ToMetres(rb.velocity_);
    def.angularVelocity = rb.angularVelocity_ * Mathf::Deg2Rad;
    def.gravityScale = rb.gravityScale_;
    def.enabled = rb.simulated_;
    def.awake = rb.awake_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(b.get());
    b->body = s.world.CreateBody(&def);
    // The last pose both sides agreed on, kept once for the node and once for the body. Sync
    // compares the node with its half to find moves made by code; WriteBack compares the body with
    // the other to find moves made by the simulation.
    b->nodePosition = p;
    b->nodeAngle = a;
    b->bodyPosition = def.position;
    b->bodyAngle = a;
    b->type = rb.bodyType_;
    b->simulated = rb.simulated_;
    // Set before any shape arrives, so a body without colliders also gets the component's mass.
    b->massDirty = true;
    rb.body_ = b.get();
    rb.lapsed_ = false;
    // These values went to Box2D through def. Resetting the component's copies keeps a later body
    // for the same component from starting with the old motion.
    rb.velocity_ = {};
    rb.angularVelocity_ = 0;
    rb.awake_ = true;
    s.bodies.push_back(std::move(b));
}

void PhysicsWorld::RemoveBody(PhysicsBody& b) {
    auto& s = *state_;
    // Box2D ends the contacts (the exits are recorded) and frees the fixtures.
    if (b.body)
        s.world.DestroyBody(b.body);
    for (auto& f : s.fixtures) {
        if (f->owner == &b) {
            f->fixture = nullptr;
            f->owner = nullptr;
        }
    }
    // Clearing body_ is what allows a component that was disabled and enabled again to get a new
    // body from the queue in the same pass.
    if (Rigidbody2D* rb = b.rigidbody.get(); rb && rb->body_ == &b) {
        rb->body_ = nullptr;
        rb->lapsed_ = false;
    }
    b.body = nullptr;
    b.dead = true;
}

void PhysicsWorld::ApplySettings(PhysicsBody& b, Rigidbody2D& rb) {
    // SetType makes Box2D work out the mass from the shapes again, so the authored mass has to be
    // put back.
    if (b.type != rb.bodyType_) {
        b.body->SetType(detail::ToBox2D(rb.bodyType_));
        b.type = rb.bodyType_;
        b.massDirty = true;
    }
    // Sync comes after this and before the step, so a body that is switched back on first takes up
    // the pose its node has by then.
    if (b.simulated != rb.simulated_) {
        b.body->SetEnabled(rb.simulated_);
        b.simulated = rb.simulated_;
        if (b.simulated && b.type == RigidbodyType2D::Dynamic)
            b.body->SetAwake(true);
    }
}

void PhysicsWorld::RemoveFixture(PhysicsFixture& f) {
    Detach(state_->world, f, f.owner && f.owner->lone == &f);
    f.dead = true;
    if (Collider2D* c = f.collider.get(); c && c->fixture_ == &f) {
        c->fixture_ = nullptr;
        c->lapsed_ = false;
    }
}

// Puts the collider on the body it belongs to and refits its shape there. Suppose the rigidbody
// above it is disabled: RemoveBody has cleared the owner, so a static body is made at the
// collider's node. Once the rigidbody is back, the target differs from that lone body, which is
// destroyed, and the fixture is made anew on the rigidbody's body.
void PhysicsWorld::Home(PhysicsFixture& f, Collider2D& c) {
    auto& s = *state_;
    Rigidbody2D* rb = c.attachedRigidbody();
    PhysicsBody* target = rb && rb->body_ && !rb->lapsed_ ? rb->body_ : nullptr;
    bool wasLone = f.owner && f.owner->lone == &f;
    if (!target && wasLone) {
        target = f.owner;
    } else if (!target) {
        auto b = std::make_unique<PhysicsBody>();
        b->lone = &f;
        b->node = c.gameObject();
        const Transform& t = *c.transform();
        b->nodePosition = t.position();
        b->nodeAngle = ZAngle(t);
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToMetres(b->nodePosition);
        def.angle = b->nodeAngle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(b.get());
        b->body = s.world.CreateBody(&def);
        b->bodyPosition = def.position;
        b->bodyAngle = def.angle;
        target = b.get();
        s.bodies.push_back(std::move(b));
    }
    // A change of the trigger flag also remakes the fixture, so its current contacts end as the
    // old kind and new ones begin as the other. In that case a lone body is kept, since only its
    // shape is replaced.
    if (f.owner && (f.owner != target || f.sensor != c.isTrigger_))
        Detach(s.world, f, wasLone && f.owner != target);

    // A body that is off touches nothing: its shapes are refitted when it
    // comes back on, which keeps a board full of parked bubbles cheap.
    if (f.fixture && !target->simulated)
        return;
    detail::ShapeFit fit = Fit(c, *target->node.get());
    if (!f.fixture) {
        b2CircleShape circle;
        b2PolygonShape box;
        b2Shape* shape;
        if (dynamic_cast<CircleCollider2D*>(&c)) {
            shape = &circle;
        } else if (dynamic_cast<BoxCollider2D*>(&c)) {
            // Any valid box will do, as Shape overwrites it.
            box.SetAsBox(1, 1);
            shape = &box;
        } else {
            return;  // no shape of ours
        }
        Shape(fit, shape);
        b2FixtureDef def;
        def.shape = shape;
        def.isSensor = c.isTrigger_;
        // Triggers weigh nothing; the body's mass is set whole anyway.
        def.density = c.isTrigger_ ? 0.0f : 1.0f;
        def.friction = 0.4f;
        def.restitution = 0;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&f);
        // Box2D clones the shape, so the local circle and box may go out of scope.
        f.fixture = target->body->CreateFixture(&def);
        f.owner = target;
        f.sensor = c.isTrigger_;
        f.fit = fit;
        target->massDirty = true;
    } else if (!fit.Near(f.fit)) {
        // In place, so contacts (and their enter callbacks) carry on.
        Shape(fit, f.fixture->GetShape());
        // Updated only when a fit is applied, so small changes that Near lets pass add up against
        // this value and are not lost.
        f.fit = fit;
        target->massDirty = true;
        target->proxiesDirty = true;
    }
}

void PhysicsWorld::Sync() {
    for (auto& b : state_->bodies) {
        // A body that is off follows its node when it comes back on.
        if (b->dead || !b->body || !b->simulated)
            continue;
        GameObject* g = b->node.get();
        if (!g)
            continue;
        const Transform& t = *g->transform();
        Vector2 p = t.position();
        float a = ZAngle(t);
        float turn = detail::AngleDelta(a, b->nodeAngle);
        // The limit is squared: 1e-6 units² is a move of 0.001 units.
        if ((p - b->nodePosition).sqrMagnitude() <= detail::kMoveEpsilonSq &&
            std::fabs(turn) <= detail::kTurnEpsilon)
            continue;
        // Keep the body's unwrapped angle; only the turn is the node's.
        b2Vec2 m = ToMetres(p);
        // If the body has turned to 370 degrees, its node reads 10. When code turns the node to
        // 30, the turn is 20 and the body goes to 390, not back to 30.
        float angle = b->bodyAngle + turn;
        b->body->SetTransform(m, angle);
        // SetTransform does not wake a body, so a sleeping one moved off its support would
        // otherwise hang in the air.
        if (b->body->GetType() != b2_staticBody)
            b->body->SetAwake(true);
        // Both halves are recorded so that WriteBack does not take this move for one made by the
        // simulation.
        b->nodePosition = p;
        b->nodeAngle = a;
        b->bodyPosition = m;
        b->bodyAngle = angle;
    }
}

void PhysicsWorld::ApplyPending(float dt) {
    for (auto& b : state_->bodies) {
        if (b->dead || !b->body)
            continue;
        Rigidbody2D* rb = b->rigidbody.get();
        if (!rb)
            continue;
        b2Body* body = b->body;
        bool pushable = b->simulated && b->type == RigidbodyType2D::Dynamic;
        // Emptied even when the body can't be pushed; otherwise the force would build up and act
        // all at once when the body becomes dynamic or is switched on.
        if (rb->force_.sqrMagnitude() > 0) {
            if (pushable)
                body->ApplyForceToCenter(ToMetres(rb->force_), true);
            rb->force_ = {};
        }
        if (rb->impulse_.sqrMagnitude() > 0) {
            if (pushable)
                body->ApplyLinearImpulseToCenter(ToMetres(rb->impulse_), true);
            rb->impulse_ = {};
        }
        if (rb->moveTarget_) {
            b2Vec2 m = ToMetres(*rb->moveTarget_);
            rb->moveTarget_.reset();
            if (!b->simulated)
                continue;
            // A kinematic body is given the velocity that covers the gap in one step, so that it
            // pushes what it meets instead of jumping past it: 0.5 m with dt 0.02 is 25 m/s.
            // WriteBack restores the earlier velocity after the step.
            if (b->type == RigidbodyType2D::Kinematic) {
                b->velocityBeforeMove = body->GetLinearVelocity();
                b->restoreVelocity = true;
                body->SetLinearVelocity((1.0f / dt) * (m - body->GetPosition()));
            } else {
                body->SetTransform(m, body->GetAngle());
                if (b->type == RigidbodyType2D::Dynamic)
                    body->SetAwake(true);
            }
        }
    }
}

void PhysicsWorld::WriteBack() {
    struct Moved {
        int depth;
        PhysicsBody* body;
    };
    std::vector<Moved> moved;
    for (auto& b : state_->bodies) {
        if (b->dead || !b->body || !b->rigidbody.get())
            continue;
        if (b->restoreVelocity) {
            b->body->SetLinearVelocity(b->velocityBeforeMove);
            b->restoreVelocity = false;
        }
        if (!b->simulated)
            continue;
        // An exact comparison is enough, because a sleeping body keeps its pose unchanged; the
        // nodes of resting bodies are then not written at all.
        if (b->body->GetPosition() == b->bodyPosition && b->body->GetAngle() == b->bodyAngle)
            continue;
        if (GameObject* g = b->node.get())
            moved.push_back({Depth(g), b.get()});
    }
    // A parent's write moves its children's nodes, so parents go first.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const Moved& x, const Moved& y) { return x.depth < y.depth; });
    for (auto& m : moved) {
        PhysicsBody& b = *m.body;
        Transform& t = *b.node.get()->transform();
        b2Vec2 p = b.body->GetPosition();
        float a = b.body->GetAngle();
        // Only the difference about z is applied, in world space, so a tilt of the node about x or
        // y is kept.
        float turn = detail::AngleDelta(a, ZAngle(t));
        if (std::fabs(turn) > 0)
            t.SetRotation(Quaternion::AngleAxis(turn * Mathf::Rad2Deg, Vector3::forward()) *
                          t.rotation());
        Vector2 u = ToUnits(p);
        t.SetPosition(Vector3(u.x, u.y, t.position().z));
        // Read back from the node, not taken from the body, because going through the parent's
        // space can round the values. Sync compares against what the node reports and would
        // otherwise see a move.
        b.nodePosition = t.position();
        b.nodeAngle = ZAngle(t);
        b.bodyPosition = p;
        b.bodyAngle = a;
    }
}

void PhysicsWorld::Dispatch() {
    auto& s = *state_;
    if (s.events.empty())
        return;
    auto events = std::move(s.events);
    s.events.clear();
    // Until this is cleared, queries made from callbacks see the bodies as the step left them, and
    // enabling or disabling a component only queues work.
    s.busy = true;
    for (auto& e : events) {
        Deliver(e, e.a, e.b, true);
        Deliver(e, e.b, e.a, false);
    }
    s.busy = false;
}

void PhysicsWorld::Deliver(const detail::ContactEvent& e, const detail::ContactSide& self,
                           const detail::ContactSide& other, bool selfIsA) {
    // Nothing begins with a side that an earlier callback removed. Once a
    // side's delivery has begun, all its receivers hear it, even if one of
    // them removes the other side (which then reads null).
    if (e.enter && (!self.collider.get() || !other.collider.get()))
        return;
    Collision2D col;
    if (!e.trigger) {
        col.otherNode_ = other.node;
        col.otherCollider_ = other.collider;
        col.otherBody_ = other.rigidbody;
        col.selfCollider_ = self.collider;
        col.selfBody_ = self.rigidbody;
        col.relativeVelocity_ = other.velocity - self.velocity;
        for (const ContactPoint2D& p : e.points) {
            // Box2D's normal points from A to B, which already suits B's view. With A on the left
            // and B on the right it is (1, 0), so A is given (-1, 0).
            ContactPoint2D q = p;
            if (selfIsA)
                q.normal = -q.normal;
            col.contacts_.push_back(q);
        }
    }
    // A collider on a child node is heard on its own node first and then on its body's node. When
    // both are the same node the second entry stays null, so nobody is told twice.
    Handle<GameObject> nodes[2] = {self.node, nullptr};
    if (GameObject* bn = self.bodyNode.get(); bn && bn != self.node.get())
        nodes[1] = bn;
    for (auto& node : nodes) {
        GameObject* g = node.get();
        if (!g)
            continue;
        // Collected as handles before any call, since a callback may add or remove components and
        // upset a walk over the live list.
        std::vector<Handle<Behaviour>> receivers;
        for (auto& c : g->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && b->alive() && dynamic_cast<ICollisionHandler*>(b))
                receivers.emplace_back(b);
        }
        for (auto& h : receivers) {
            // Looked up again for each receiver, as the one before may have destroyed or
            // deactivated the node. All receivers here share that node, so the loop ends.
            g = node.get();
            if (!g || !g->activeInHierarchy())
                break;
            Behaviour* b = h.get();
            if (!b)
                continue;
            auto* handler = dynamic_cast<ICollisionHandler*>(b);
            if (e.trigger) {
                Collider2D* o = other.collider.get();
                if (e.enter) {
                    Guarded("OnTriggerEnter2D", *b, [&] { handler->OnTriggerEnter2D(o); });
                } else {
                    Guarded("OnTriggerExit2D", *b, [&] { handler->OnTriggerExit2D(o); });
                }
            } else if (e.enter) {
                Guarded("OnCollisionEnter2D", *b, [&] { handler->OnCollisionEnter2D(col); });
            } else {
                Guarded("OnCollisionExit2D", *b, [&] { handler->OnCollisionExit2D(col); });
            }
        }
    }
}

// ---- queries

void PhysicsWorld::ReconcileIfIdle() {
    // A busy world must not be changed, so the query makes do with it as it stands. Otherwise
    // colliders enabled and nodes moved a moment ago are found too, while queued forces and move
    // targets still wait for the fixed step.
    if (state_->busy)
        return;
    Reconcile();
    Sync();
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vector2 point, float radius) {
    std::vector<Collider2D*> out;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !(radius >= 0) ||
        !std::isfinite(radius)) {
        Log::Error("Physics2D.OverlapCircle: point and radius must be finite, radius >= 0");
        return out;
    }
    ReconcileIfIdle();
    b2CircleShape circle;
    circle.m_p = ToMetres(point);
    circle.m_radius = ToMetres(radius);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    circle.ComputeAABB(&box, identity, 0);
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } query;
    // This finds candidates by bounding box, and Box2D's stored boxes are larger than the shapes,
    // so each one is tested exactly below. Bodies that are switched off have no boxes in the tree
    // and are not reported.
    state_->world.QueryAABB(&query, box);
    std::vector<PhysicsFixture*> hits;
    for (b2Fixture* f : query.found) {
        if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
            hits.push_back(detail::RecordOf(f));
    }
    // The tree reports fixtures in no useful order.
    std::sort(hits.begin(), hits.end(), [](auto* x, auto* y) { return x->order < y->order; });
    for (PhysicsFixture* f : hits) {
        if (Collider2D* c = f->collider.get())
            out.push_back(c);
    }
    return out;
}

RaycastHit2D PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance) {
    RaycastHit2D hit;
    float len = direction.magnitude();
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(len) ||
        std::isnan(distance)) {
        Log::Error("Physics2D.Raycast: origin and direction must be finite");
        return hit;
    }
    if (!(len > 0) || !(distance > 0))
        return hit;
    ReconcileIfIdle();
    // Box2D needs an end point; ten kilometres is beyond any board.
    float reach = std::min(distance, 1e6f);
    b2Vec2 p1 = ToMetres(origin);
    // Dividing by the length lets the direction have any length: (0, 2) with a distance of 50
    // gives a factor of 25 and an end point 50 units up.
    b2Vec2 p2 = ToMetres(origin + direction * (reach / len));
    struct Cast : b2RayCastCallback {
        b2Fixture* best = nullptr;
        b2Vec2 point{0, 0}, normal{0, 0};
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            // Fixtures are reported in no fixed order, but each hit shortens the ray, so the last
            // one stored is the nearest.
            best = f;
            point = p;
            normal = n;
            fraction = fr;
            return fr;  // clip the ray: only nearer hits are reported next
        }
    } cast;
    state_->world.RayCast(&cast, p1, p2);
    if (!cast.best)
        return hit;
    hit.collider = detail::RecordOf(cast.best)->collider;
    hit.point = ToUnits(cast.point);
    hit.normal = {cast.normal.x, cast.normal.y};
    hit.fraction = cast.fraction;
    // The fraction is of the capped reach, not of the distance asked for, which may be infinite:
    // 0.0003 of 1e6 is 300 units.
    hit.distance = cast.fraction * reach;
    return hit;
}

// ---- the facade

Vector2 Physics2D::gravity() {
    // Of creates the world when needed, so gravity can be read or set before any body exists.
    return PhysicsWorld::Of(Runtime::Require()).gravity();
}

void Physics2D::SetGravity(Vector2 g) {
    PhysicsWorld::Of(Runtime::Require()).SetGravity(g);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 point, float radius) {
    return PhysicsWorld::Of(Runtime::Require()).OverlapCircleAll(point, radius);
}

Collider2D* Physics2D::OverlapCircle(Vector2 point, float radius) {
    // All hits are gathered because the first one enabled is known only after sorting.
    auto all = OverlapCircleAll(point, radius);
    return all.empty() ? nullptr : all.front();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance) {
    return PhysicsWorld::Of(Runtime::Require()).Raycast(origin, direction, distance);
}

}  // namespace ge
