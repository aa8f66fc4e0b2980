// 2D physics: bodies under gravity and forces, transform sync, shapes and
// queries, and the collision callbacks with what they may do.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/physics/physics2d.h"
#include "gameengine/physics/physics_world.h"
#include "gameengine/testing/testing.h"

namespace {

using ge::GameObject;
using ge::Vector2;
using ge::Vector3;

constexpr float kDt = 0.02f;  // the default fixed step; frames are made that long

// Makes each frame exactly one fixed step long, so Step(n) advances the simulation by n steps of
// 0.02 s and the tests can work out times from step counts: 50 steps are one second.
ge::testing::WorldOptions OneStepPerFrame() {
    ge::testing::WorldOptions o;
    o.frameTime = kDt;
    return o;
}

// A null node reads as "<gone>". The callback tests compare against that text when the other node
// was destroyed before a listener got to run.
std::string NameOf(const GameObject* g) {
    return g ? g->name() : "<gone>";
}

// Writes "<node>: <callback> <other node>" for every callback it gets.
class Contacts : public ge::Behaviour, public ge::ICollisionHandler {
public:
    // Not owned. Several listeners may write to the same journal, which records the order of
    // callbacks across nodes. While it is null, callbacks are not recorded.
    std::vector<std::string>* journal = nullptr;
    // Runs last in the enter callback, after the line is written and the collision is stored, so a
    // handler that destroys or deactivates nodes cannot cost the test its record.
    std::function<void(Contacts&, const ge::Collision2D&)> onEnter;
    // A copy that outlives the callback, so a test can inspect the collision after stepping. Empty
    // until the first enter, then replaced by each later one.
    std::optional<ge::Collision2D> lastEnter;

    void OnCollisionEnter2D(const ge::Collision2D& c) override {
        Note("enter " + NameOf(c.gameObject()));
        lastEnter = c;
        if (onEnter)
            onEnter(*this, c);
    }
    void OnCollisionExit2D(const ge::Collision2D& c) override {
        Note("exit " + NameOf(c.gameObject()));
    }
    void OnTriggerEnter2D(ge::Collider2D* o) override {
        Note("trigger-enter " + NameOf(o ? o->gameObject() : nullptr));
    }
    void OnTriggerExit2D(ge::Collider2D* o) override {
        Note("trigger-exit " + NameOf(o ? o->gameObject() : nullptr));
    }

private:
    // The listener's own node name comes first, followed by a colon. Tests rely on that prefix to
    // sort lines by listener and to find out who heard a contact first.
    void Note(const std::string& s) {
        if (journal)
            journal->push_back(name() + ": " + s);
    }
};

// Fails on collision enter only. It has no trigger callback of its own, so in a trigger case it
// sits on the node without throwing.
class Thrower : public ge::Behaviour, public ge::ICollisionHandler {
public:
    void OnCollisionEnter2D(const ge::Collision2D&) override { throw std::runtime_error("boom"); }
};

// Each test gets a fresh world and an empty journal. The helpers build nodes through
// GameObject::Create, which takes no world, and attach listeners that all write to the one
// journal; Take() then reads it and empties it.
class Physics : public ::testing::Test {
protected:
    Physics() : world(OneStepPerFrame()) {}

    // The parent is set before the position, and the position is a world one: a ball made at
    // (-400, 500) under a shifted and turned parent still starts at (-400, 500).
    GameObject* Ball(const std::string& name, Vector2 at, float radius = 25,
                     ge::Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        g->transform()->SetPosition(at);
        g->AddComponent<ge::Rigidbody2D>();
        g->AddComponent<ge::CircleCollider2D>()->SetRadius(radius);
        return g;
    }
    // A static box: a collider without a body.
    GameObject* Wall(const std::string& name, Vector2 at, Vector2 size) {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetPosition(at);
        g->AddComponent<ge::BoxCollider2D>()->SetSize(size);
        return g;
    }
    // Each call adds another listener, so a node listened to twice writes two lines for one
    // contact.
    Contacts* Listen(GameObject* g) {
        auto* c = g->AddComponent<Contacts>();
        c->journal = &journal;
        return c;
    }
    // Hands over the lines so far and leaves the journal empty, so the next call returns only what
    // came after.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    ge::testing::World world;
    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

TEST_F(Physics, FallsAsGravityAndScaleSay) {
    // Has to come before the loop, which overwrites the gravity.
    EXPECT_EQ(ge::Physics2D::gravity(), Vector2(0, -981));
    struct Case {
        const char* name;
        std::optional<Vector2> gravity;  // none: the default
        float scale;
        int steps;
    };
    const Case cases[] = {
        {"default, one second", std::nullopt, 1, 50}, {"half scale", std::nullopt, 0.5f, 50},
        {"no gravity", std::nullopt, 0, 50},          {"set lower", Vector2(0, -500), 1, 25},
        {"sideways", Vector2(300, 0), 2, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gravity is set in every case, also for the default, because it stays as the previous
        // case left it. Without this, a default row placed after "set lower" would fall at 500
        // instead of 981.
        ge::Physics2D::SetGravity(c.gravity.value_or(Vector2(0, -981)));
        GameObject* g = GameObject::Create("Body");
        g->transform()->SetPosition(Vector3(100, 2000, 7));
        auto* rb = g->AddComponent<ge::Rigidbody2D>();
        rb->SetGravityScale(c.scale);
        world.Step(c.steps);

        // For "sideways" the acceleration is 300 * 2 = 600 and the time 40 * 0.02 = 0.8 s, so the
        // body should move 600 * 0.64 / 2 = 192 and reach a speed of 480. Stepping really gives
        // 196.8, which the slack of 4.81 just covers.
        Vector2 a = c.gravity.value_or(Vector2(0, -981)) * c.scale;
        float t = c.steps * kDt;
        Vector2 moved = Vector2(g->transform()->position()) - Vector2(100, 2000);
        // Box2D updates the velocity before the position, which leads the
        // analytic ½at² by ½at·dt.
        float slack = a.magnitude() * t * kDt / 2 + 0.01f;
        EXPECT_NEAR(moved.x, a.x * t * t / 2, slack);
        EXPECT_NEAR(moved.y, a.y * t * t / 2, slack);
        EXPECT_NEAR(rb->velocity().x, a.x * t, 0.05f);
        EXPECT_NEAR(rb->velocity().y, a.y * t, 0.05f);
        // The body and its node have to agree exactly after a step, not just within a tolerance.
        EXPECT_EQ(rb->position(), Vector2(g->transform()->position()));
        EXPECT_FLOAT_EQ(g->transform()->position().z, 7);  // depth is the node's own
        ge::DestroyImmediate(g);
    }
}

TEST_F(Physics, ForceActsForOneStepImpulseAtOnce) {
    struct Case {
        const char* name;
        ge::ForceMode2D mode;
        // True when the push is given before the first step, when there is no physics body yet to
        // take it. It then has to be held and applied once that body is made.
        bool beforeBodyExists;
        // The velocity read straight after AddForce, and the one read after the next step. The
        // second value is checked again a step later, to show that the push is not applied twice.
        float vxNow, vxAfterStep;
    };
    // Mass 2, push 300: a force gives 300·dt/2 once, an impulse 300/2.
    const Case cases[] = {
        {"force", ge::ForceMode2D::Force, false, 0, 3},
        {"impulse", ge::ForceMode2D::Impulse, false, 150, 150},
        {"impulse before the body", ge::ForceMode2D::Impulse, true, 0, 150},
        {"force before the body", ge::ForceMode2D::Force, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Ball("Ball", {0, 0});
        auto* rb = g->GetComponent<ge::Rigidbody2D>();
        rb->SetGravityScale(0);
        rb->SetMass(2);
        // This step creates the physics body. Skipping it leaves the push pending, which is why
        // those rows expect a velocity of 0 at first and the full effect one step later.
        if (!c.beforeBodyExists)
            world.Step();
        rb->AddForce({300, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.vxNow, 1e-3f);
        world.Step();
        EXPECT_NEAR(rb->velocity().x, c.vxAfterStep, 1e-3f);
        world.Step();
        EXPECT_NEAR(rb->velocity().x, c.vxAfterStep, 1e-3f);  // nothing lingers
        ge::DestroyImmediate(g);
    }
    // A mass of zero does not stick: the mass reads back as 1 and the log names both the call and
    // the node. The capture has to exist before the call to see that message.
    ge::LogCapture log;
    GameObject* g = Ball("Ball", {0, 0});
    g->GetComponent<ge::Rigidbody2D>()->SetMass(0);
    EXPECT_FLOAT_EQ(g->GetComponent<ge::Rigidbody2D>()->mass(), 1);
    EXPECT_TRUE(log.Contains("Rigidbody2D.SetMass on 'Ball'"));
}

TEST_F(Physics, SimulatedOffFreezesAndTouchesNothing) {
    GameObject* frozen = Ball("Frozen", {0, 1000});
    auto* rb = frozen->GetComponent<ge::Rigidbody2D>();
    world.Step(10);
    Vector2 at = frozen->transform()->position();
    Vector2 v = rb->velocity();
    // Ten steps give about -981 * 0.2 = -196. Without real speed here, the later check that the
    // velocity is kept would prove nothing.
    ASSERT_LT(v.y, -100);

    rb->SetSimulated(false);
    rb->AddForce({0, 5000}, ge::ForceMode2D::Impulse);  // ignored
    Listen(frozen);
    // Starts right above the frozen ball, which hangs at about 978. If that ball were still solid,
    // this one would come to rest near 1028. Falling freely for 40 steps it drops about 322, to
    // roughly 778.
    GameObject* dropped = Ball("Dropped", {0, 1100});
    Listen(dropped);
    world.Step(40);
    EXPECT_EQ(Vector2(frozen->transform()->position()), at);
    EXPECT_EQ(rb->velocity(), v);
    EXPECT_LT(dropped->transform()->position().y, at.y - 100);  // fell straight through
    // Both balls have listeners, so an empty journal shows that the fall through the frozen ball
    // raised no callback on either side.
    EXPECT_EQ(Take(), Lines{});

    // Moved and grown while off: picked up when it comes back on.
    frozen->transform()->SetPosition(Vector2(-500, 2000));
    frozen->transform()->SetLocalScale({2, 2, 1});
    // A step with the body still off, so that the new position and scale must survive it and not
    // only a switch on in the same frame.
    world.Step();
    rb->SetSimulated(true);
    world.Step();
    EXPECT_NEAR(rb->velocity().y, v.y - 981 * kDt, 0.05f);  // carries on where it stopped
    EXPECT_NEAR(rb->position().x, -500, 1e-3f);
    EXPECT_NEAR(rb->position().y, 2000 + rb->velocity().y * kDt, 1e-2f);
    // The point is 48 from the centre: inside the scaled radius of 50 but well outside the
    // unscaled 25, so the query only finds the ball if the new scale reached its shape.
    Vector2 edge = rb->position() + Vector2(48, 0);  // radius 25, scaled by 2
    EXPECT_EQ(ge::Physics2D::OverlapCircle(edge, 0.5f), frozen->GetComponent<ge::Collider2D>());
}

TEST_F(Physics, ContactsReachBothNodesOnceNamingTheOther) {
    struct Case {
        const char* name;
        bool trigger;
        // Puts the circle on a child while the body stays on the parent. Both nodes then hear the
        // contact, the collider's node first, and the ground is told the name of the collider's
        // node, not the body's.
        bool colliderOnChild;
        Lines ball, ground;
    };
    const Case cases[] = {
        {"collision",
         false,
         false,
         {"Ball: enter Ground", "Ball: exit Ground"},
         {"Ground: enter Ball", "Ground: exit Ball"}},
        {"collision of a child collider",
         false,
         true,
         {"Shape: enter Ground", "Ball: enter Ground", "Shape: exit Ground", "Ball: exit Ground"},
         {"Ground: enter Shape", "Ground: exit Shape"}},
        {"trigger",
         true,
         false,
         {"Ball: trigger-enter Ground", "Ball: trigger-exit Ground"},
         {"Ground: trigger-enter Ball", "Ground: trigger-exit Ball"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a world of its own, so nodes of an earlier case cannot touch these.
        // The journal still belongs to the fixture and is shared by all cases, hence the clear
        // below.
        ge::testing::World w(OneStepPerFrame());
        journal.clear();
        GameObject* ground = Wall("Ground", {0, 0}, {1000, 20});
        ground->GetComponent<ge::Collider2D>()->SetIsTrigger(c.trigger);
        ground->AddComponent<Thrower>();  // must not keep the others from hearing it
        Contacts* groundEars = Listen(ground);
        GameObject* ball;
        Contacts* ballEars;
        if (c.colliderOnChild) {
            ball = GameObject::Create("Ball");
            ball->transform()->SetPosition(Vector2(0, 100));
            ball->AddComponent<ge::Rigidbody2D>();
            GameObject* shape = GameObject::Create("Shape", ball->transform());
            shape->AddComponent<ge::CircleCollider2D>()->SetRadius(25);
            ballEars = Listen(ball);
            Listen(shape);
        } else {
            ball = Ball("Ball", {0, 100});
            ballEars = Listen(ball);
        }
        // The ball touches when it has fallen from 100 to 35: 65 = 981 * t * t / 2 gives t = 0.36
        // s. As a trigger the ground lets it through, and it has left the lower side at about 0.52
        // s, so 60 steps (1.2 s) cover both the enter and the exit.
        w.Step(60);  // lands at about 0.36 s, or falls through
        if (!c.trigger) {
            EXPECT_NEAR(ball->transform()->position().y, 35, 1.5f);  // resting on the top at 10
            // The ground counts as a body although it has no Rigidbody2D: a lone collider gets a
            // static body in the physics world.
            EXPECT_EQ(ge::PhysicsWorld::Of(w.runtime()).bodyCount(), 2);
            ASSERT_TRUE(ballEars->lastEnter && groundEars->lastEnter);
            // The collision is told from the listener's side: collider() and rigidbody() belong to
            // the other node, otherRigidbody() to the listener. The ground has no Rigidbody2D, so
            // the ball sees null there.
            const ge::Collision2D& hit = *ballEars->lastEnter;
            EXPECT_EQ(hit.collider(), ground->GetComponent<ge::Collider2D>());
            EXPECT_EQ(hit.rigidbody(), nullptr);
            EXPECT_EQ(hit.otherRigidbody(), ball->GetComponent<ge::Rigidbody2D>());
            // Positive although the ball moves down, so the value is the other side's velocity
            // minus the listener's own: 0 - (-353).
            EXPECT_NEAR(hit.relativeVelocity().y, 981 * 0.36f, 30);  // the impact speed
            ASSERT_GE(hit.contactCount(), 1);
            EXPECT_NEAR(hit.contacts()[0].point.y, 10, 1.5f);
            EXPECT_NEAR(hit.contacts()[0].normal.y, 1, 1e-4f);  // from the ground up to us
            EXPECT_NEAR(groundEars->lastEnter->contacts()[0].normal.y, -1, 1e-4f);
            EXPECT_EQ(groundEars->lastEnter->rigidbody(), ball->GetComponent<ge::Rigidbody2D>());
            // The exception is caught and logged with the callback and the node, and the listener
            // added after the thrower still got its call.
            EXPECT_TRUE(w.log().Contains("OnCollisionEnter2D on 'Ground': boom"));
        }
        ball->transform()->SetPosition(Vector2(0, 5000));  // moved by code: the contact ends
        w.Step(2);
        Lines ballLines, groundLines;
        // Splits the lines by who heard them, since the order between the two nodes is not part of
        // the expectation. The test is for a line starting with "Ground:", so "Ball: enter Ground"
        // goes to the ball's list, as do the lines of "Shape".
        for (auto& line : Take())
            (line.rfind("Ground:", 0) == 0 ? groundLines : ballLines).push_back(line);
        EXPECT_EQ(ballLines, c.ball);
        EXPECT_EQ(groundLines, c.ground);
    }
}

TEST(PhysicsCallbacks, ThatRemoveOrAddTakeEffectAfterThem) {
    struct Case {
        const char* name;
        std::function<void(GameObject*)> removeOther;
        // A deactivated node still has its name, so later lines can show it. A destroyed one can
        // only appear as "<gone>".
        bool otherSurvives;
    };
    const Case cases[] = {
        {"destroy at once", [](GameObject* g) { ge::DestroyImmediate(g); }, false},
        {"deactivate", [](GameObject* g) { g->SetActive(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ge::testing::World w(OneStepPerFrame());
        auto& physics = ge::PhysicsWorld::Of(w.runtime());
        std::vector<std::string> journal;
        auto listen = [&](GameObject* g) {
            auto* ears = g->AddComponent<Contacts>();
            ears->journal = &journal;
            return ears;
        };
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<ge::BoxCollider2D>()->SetSize({1000, 20});
        GameObject* ball = GameObject::Create("Ball");
        // The circle of radius 25 rests at 35, so from 60 it falls 25 units and hits after about
        // 0.23 s, or some 12 steps, well within the 30 allowed below.
        ball->transform()->SetPosition(Vector2(0, 60));
        ball->AddComponent<ge::Rigidbody2D>();
        ball->AddComponent<ge::CircleCollider2D>()->SetRadius(25);

        // A handle and not a plain pointer, because it can be tested later for whether the node
        // still exists.
        ge::Handle<GameObject> spawn;
        // Body and fixture counts as {bodies, fixtures}, read in the callback before and after the
        // changes it makes.
        std::pair<int, int> before, inside;
        // Whoever hears first takes the other away and adds a body without
        // a collider; the other must hear nothing.
        auto strike = [&](Contacts&, const ge::Collision2D& col) {
            before = {physics.bodyCount(), physics.fixtureCount()};
            c.removeOther(col.gameObject());
            GameObject* s = GameObject::Create("Spawn");
            s->transform()->SetPosition(Vector2(2000, 0));
            s->AddComponent<ge::Rigidbody2D>();
            spawn = s;
            ge::Physics2D::OverlapCircle({2000, 0}, 10);  // a query must not apply it early
            inside = {physics.bodyCount(), physics.fixtureCount()};
        };
        // Both nodes get the same handler because the test does not assume which one hears first.
        // It runs once: whoever is first removes the other, whose listeners then stay silent.
        listen(ground)->onEnter = strike;
        listen(ball)->onEnter = strike;
        // A second listener on each node: not called once its node is gone.
        listen(ground);
        listen(ball);
        ge::Handle<GameObject> hg(ground), hb(ball);
        // Stops as soon as something was heard, so the counts below show the world right after the
        // step with the contact, before any further step could tidy up.
        ASSERT_TRUE(w.StepUntil([&] { return !journal.empty(); }, 30));
        EXPECT_EQ(before, (std::pair{2, 2}));
        EXPECT_EQ(inside, (std::pair{2, 2}));  // nothing came or went inside the callback
        // Right after them: the survivor and the spawn, which has no collider.
        EXPECT_EQ(physics.bodyCount(), 2);
        // The only fixture left is the survivor's: the removed node took its own along, and the
        // spawn brings a body but no shape.
        EXPECT_EQ(physics.fixtureCount(), 1);
        w.Step(2);

        ASSERT_EQ(journal.size(), 4u);
        // The first line names whoever heard first, for example "Ball" from "Ball: enter Ground".
        // That node did the removing, so the other one is the victim.
        std::string survivor = journal[0].substr(0, journal[0].find(':'));
        std::string victim = survivor == "Ball" ? "Ground" : "Ball";
        std::string after = c.otherSurvives ? victim : "<gone>";
        // Both listeners of the survivor hear the enter (the second one after
        // the other was taken away) and the exit; the victim's hear nothing.
        EXPECT_EQ(journal, (Lines{survivor + ": enter " + victim, survivor + ": enter " + after,
                                  survivor + ": exit " + after, survivor + ": exit " + after}));
        // A handle turns false only when its node was destroyed, so in the deactivate case both
        // must still be valid.
        EXPECT_EQ(!hg, !c.otherSurvives && victim == "Ground");
        EXPECT_EQ(!hb, !c.otherSurvives && victim == "Ball");
        ASSERT_TRUE(spawn);
        w.Step(10);
        // Ten steps alone make it drop about 21.6, so -10 is passed easily. This shows that a body
        // added inside a callback ends up as a normal, moving one.
        EXPECT_LT(spawn->transform()->position().y, -10);  // it falls
    }
}

TEST(PhysicsLifetime, RemovedNodesAndComponentsTakeTheirBodies) {
    struct Case {
        const char* name;
        std::function<void(GameObject* holder, GameObject* ball)> act;
        // What the physics world should still hold after the action. A collider that loses its
        // body keeps 1 body and 1 fixture, now static; a body that loses its collider keeps 1 body
        // and no fixture.
        int bodies, fixtures;
        bool staticAfter;
    };
    const Case cases[] = {
        {"Destroy", [](GameObject*, GameObject* b) { ge::Destroy(b); }, 0, 0, false},
        {"DestroyImmediate", [](GameObject*, GameObject* b) { ge::DestroyImmediate(b); }, 0, 0,
         false},
        {"deactivate", [](GameObject*, GameObject* b) { b->SetActive(false); }, 0, 0, false},
        {"deactivate the parent", [](GameObject* h, GameObject*) { h->SetActive(false); }, 0, 0,
         false},
        {"destroy the parent", [](GameObject* h, GameObject*) { ge::Destroy(h); }, 0, 0, false},
        {"destroy the body only",
         [](GameObject*, GameObject* b) { ge::Destroy(b->GetComponent<ge::Rigidbody2D>()); }, 1, 1,
         true},
        {"disable the body",
         [](GameObject*, GameObject* b) { b->GetComponent<ge::Rigidbody2D>()->SetEnabled(false); },
         1, 1, true},
        {"disable the collider",
         [](GameObject*, GameObject* b) { b->GetComponent<ge::Collider2D>()->SetEnabled(false); },
         1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ge::testing::World w(OneStepPerFrame());
        GameObject* holder = GameObject::Create("Holder");
        GameObject* ball = GameObject::Create("Ball", holder->transform());
        ball->AddComponent<ge::Rigidbody2D>();
        ball->AddComponent<ge::CircleCollider2D>();
        // The body has to exist in the physics world before the action, or a count of 0 afterwards
        // would not show that anything was removed.
        w.Step(3);
        auto& physics = ge::PhysicsWorld::Of(w.runtime());
        ASSERT_EQ(physics.bodyCount(), 1);
        c.act(holder, ball);
        w.Step(2);  // what Destroy removes at the end of a frame goes at the next step
        EXPECT_EQ(physics.bodyCount(), c.bodies);
        EXPECT_EQ(physics.fixtureCount(), c.fixtures);
        // Having lost its body, the collider must stay where it is. It also reports no attached
        // body, even when the Rigidbody2D is still on the node and merely disabled.
        if (c.staticAfter) {
            Vector3 at = ball->transform()->position();
            w.Step(5);
            EXPECT_EQ(ball->transform()->position(), at);
            EXPECT_EQ(ball->GetComponent<ge::Collider2D>()->attachedRigidbody(), nullptr);
        }
    }
}

TEST_F(Physics, ReactivatedBodyComesBackAtRest) {
    // A pooled node: released and drawn again within one frame.
    GameObject* g = Ball("Ball", {0, 0});
    auto* rb = g->GetComponent<ge::Rigidbody2D>();
    world.Step(20);
    ASSERT_LT(rb->velocity().y, -300);
    // Off and on again with no step between, so the physics world gets no step in which to notice
    // the gap. The old speed of about -392 has to be dropped all the same, unlike with
    // SetSimulated, which keeps it.
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_EQ(rb->velocity(), Vector2(0, 0));
    rb->SetVelocity({10, 0});  // lands on the fresh body
    world.Step();
    EXPECT_NEAR(rb->velocity().x, 10, 1e-3f);
    // One step of gravity from rest, -19.62. A leftover from the earlier fall would show here as
    // about -412.
    EXPECT_NEAR(rb->velocity().y, -981 * kDt, 0.05f);
}

TEST_F(Physics, BodiesFollowNodesMovedByCodeAndMoveNodes) {
    GameObject* faller = Ball("Faller", {0, 0});
    auto* rb = faller->GetComponent<ge::Rigidbody2D>();
    world.Step(10);
    Vector2 v = rb->velocity();
    faller->transform()->SetPosition(Vector2(500, 1000));
    world.Step();
    EXPECT_NEAR(rb->position().x, 500, 1e-2f);
    // With v.y at about -196.2, the next step brings it to -215.8 and moves the body by -4.3, so
    // it ends near 995.7. A body that lost its speed on being moved would be near 999.6.
    EXPECT_NEAR(rb->position().y, 1000 + (v.y - 981 * kDt) * kDt, 1e-2f);  // kept its speed

    GameObject* mover = Ball("Mover", {0, -3000});
    auto* k = mover->GetComponent<ge::Rigidbody2D>();
    k->SetBodyType(ge::RigidbodyType2D::Kinematic);
    // Lets the physics body exist as a kinematic one before it is asked to move.
    world.Step();
    k->MovePosition({100, -3000});
    world.Step();
    EXPECT_NEAR(mover->transform()->position().x, 100, 1e-2f);
    EXPECT_EQ(k->velocity(), Vector2(0, 0));  // the move lent its velocity for one step
    // Covering 100 units in one 0.02 s step takes a speed of 5000. If any of it were left, this
    // extra step would carry the node past 100.
    world.Step();
    EXPECT_NEAR(mover->transform()->position().x, 100, 1e-2f);

    // A body under another body falls on its own, whichever was made first.
    GameObject* crate = GameObject::Create("Crate");
    crate->transform()->SetPosition(Vector2(800, 0));
    GameObject* pebble = GameObject::Create("Pebble", crate->transform());
    // The child gets its body before the parent does, so creation order and hierarchy order
    // differ.
    pebble->AddComponent<ge::Rigidbody2D>();
    crate->AddComponent<ge::Rigidbody2D>();
    world.Step(20);
    // The velocity is updated before the position, so step n moves the body by n * 981 * dt * dt,
    // and 20 steps sum to 210 of these: about 82.4. The pebble must fall just as far; if the
    // crate's movement also carried it along, it would drop twice that.
    float drop = 981 * kDt * kDt * 20 * 21 / 2;
    EXPECT_NEAR(crate->transform()->position().y, -drop, 0.05f);
    EXPECT_NEAR(pebble->transform()->position().y, -drop, 0.05f);

    // A child node's world pose is written through its parent's transform.
    GameObject* frame = GameObject::Create("Frame");
    frame->transform()->SetPosition(Vector2(-400, 0));
    frame->transform()->SetLocalEulerAngles({0, 0, 30});
    // Placed by world position, but its local rotation stays 0, so it starts turned by the
    // parent's 30 degrees.
    GameObject* spinner = Ball("Spinner", {-400, 500}, 25, frame->transform());
    auto* s = spinner->GetComponent<ge::Rigidbody2D>();
    s->SetGravityScale(0);
    s->SetAngularVelocity(90);
    // Given in world axes: after one second the ball is 100 further along x with y unchanged,
    // although its parent is turned.
    s->SetVelocity({100, 0});
    world.Step(50);
    EXPECT_NEAR(s->rotation(), 30 + 90, 0.05f);  // from the parent's 30
    EXPECT_NEAR(spinner->transform()->eulerAngles().z, 30 + 90, 0.05f);
    EXPECT_NEAR(spinner->transform()->position().x, -300, 0.05f);
    EXPECT_NEAR(spinner->transform()->position().y, 500, 0.05f);
}

TEST_F(Physics, ShapesFollowOffsetRotationAndScale) {
    GameObject* round = GameObject::Create("Round");
    round->transform()->SetLocalScale({2, 2, 1});
    auto* circle = round->AddComponent<ge::CircleCollider2D>();
    circle->SetRadius(10);
    circle->SetOffset({5, 0});  // centre at x 10, radius 20
    GameObject* bar = Wall("Bar", {300, 0}, {100, 20});
    bar->transform()->SetLocalEulerAngles({0, 0, 90});  // x 290..310, y -50..50
    // On a child node of a body, placed and turned relative to it.
    GameObject* rack = GameObject::Create("Rack");
    rack->transform()->SetPosition(Vector2(600, 0));
    rack->AddComponent<ge::Rigidbody2D>()->SetBodyType(ge::RigidbodyType2D::Static);
    GameObject* slat = GameObject::Create("Slat", rack->transform());
    slat->transform()->SetLocalPosition({0, 100, 0});
    slat->transform()->SetLocalEulerAngles({0, 0, 90});  // x 590..610, y 50..150
    slat->AddComponent<ge::BoxCollider2D>()->SetSize({100, 20});

    struct Overlap {
        Vector2 at;
        float radius;
        const char* hit;  // null: nothing
    };
    // Several rows fail if a transform is ignored. Without its turn, the bar would span x 250..350
    // and y -10..10, so the point at y 45 would miss it and the one at x 335 would hit. The circle
    // spans x -10..30, which puts 28 inside and 33 outside.
    const Overlap overlaps[] = {
        {{28, 0}, 0.5f, "Round"}, {{33, 0}, 0.5f, nullptr}, {{-8, 0}, 0.5f, "Round"},
        {{300, 45}, 1, "Bar"},    {{335, 0}, 5, nullptr},   {{300, 0}, 20, "Bar"},
        {{160, 0}, 200, "Round"},  // both; the one enabled first comes first
        {{600, 145}, 1, "Slat"},  {{635, 100}, 5, nullptr},
    };
    for (const Overlap& o : overlaps) {
        SCOPED_TRACE(testing::Message() << o.at.x << "," << o.at.y << " r " << o.radius);
        // This test never steps the world, so the query itself has to bring the shapes up to date
        // with their nodes before it looks.
        ge::Collider2D* c = ge::Physics2D::OverlapCircle(o.at, o.radius);
        EXPECT_EQ(c ? c->name() : "", o.hit ? o.hit : "");
    }
    // The circle reaches from x -40 to 360 and so covers both the round shape and the bar. The
    // rack begins at 590, out of reach.
    EXPECT_EQ(ge::Physics2D::OverlapCircleAll({160, 0}, 200).size(), 2u);
    // The slat has no body of its own, so its collider belongs to the nearest one above it, on the
    // rack.
    EXPECT_EQ(slat->GetComponent<ge::Collider2D>()->attachedRigidbody(),
              rack->GetComponent<ge::Rigidbody2D>());

    struct Ray {
        Vector2 from, dir;
        const char* hit;
        float distance;
        Vector2 normal;
    };
    // The direction's length must not affect the distance: (0, -3) from y 200 down to the bar's
    // top at 50 is still 150. A zero direction hits nothing, even though that ray starts inside
    // the round shape.
    const Ray rays[] = {
        {{-100, 0}, {1, 0}, "Round", 90, {-1, 0}},  {{300, 200}, {0, -3}, "Bar", 150, {0, 1}},
        {{100, 0}, {1, 0}, "Bar", 190, {-1, 0}},  // starts between them
        {{600, 300}, {0, -1}, "Slat", 150, {0, 1}}, {{0, 200}, {1, 0}, nullptr, 0, {0, 0}},
        {{0, 0}, {0, 0}, nullptr, 0, {0, 0}},
    };
    for (const Ray& r : rays) {
        SCOPED_TRACE(testing::Message() << r.from.x << "," << r.from.y);
        ge::RaycastHit2D hit = ge::Physics2D::Raycast(r.from, r.dir);
        ASSERT_EQ(static_cast<bool>(hit), r.hit != nullptr);
        // A miss has no collider to read a name from, so the checks below are only for hits.
        if (!hit)
            continue;
        EXPECT_EQ(hit.collider->name(), r.hit);
        EXPECT_NEAR(hit.distance, r.distance, 0.05f);
        EXPECT_NEAR(hit.normal.x, r.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, r.normal.y, 1e-4f);
    }
    // The circle's edge is 90 away from the start, beyond the limit of 80.
    EXPECT_FALSE(ge::Physics2D::Raycast({-100, 0}, {1, 0}, 80));  // too short

    round->transform()->SetLocalScale({3, 3, 1});  // centre 15, radius 30: refitted in place
    // With the edge now at 45, a point at 43 is inside; it was outside the old edge at 30. The
    // same collider must be found, again without a step.
    EXPECT_EQ(ge::Physics2D::OverlapCircle({43, 0}, 0.5f), circle);
    EXPECT_NEAR(ge::Physics2D::Raycast({-100, 0}, {1, 0}).distance, 85, 0.05f);
}

TEST_F(Physics, SceneFilesCarryBodiesAndColliders) {
    world.WriteContent("Scenes/Drop.scene.xml", R"X(<scene>
      <node name="Bubble">
        <transform position="0 500"/>
        <component type="ge.Rigidbody2D">
          <field name="bodyType">0</field>
          <field name="simulated">false</field>
          <field name="gravityScale">2</field>
          <field name="mass">3</field>
        </component>
        <component type="ge.CircleCollider2D">
          <field name="radius">51</field>
          <field name="offset">0 4</field>
          <field name="isTrigger">true</field>
        </component>
      </node>
      <node name="Ground">
        <component type="BoxCollider2D"><field name="size">1080 40</field></component>
      </node></scene>)X");
    // The scene is loaded by its bare name, without folder or extension. The file also writes
    // component types both with and without the "ge." prefix, and the checks below need both forms
    // to resolve.
    world.runtime().LoadScene("Drop");
    auto roots = world.runtime().activeScene().GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    // Copied before anything is stepped or changed, so the copy can be held to the same values as
    // the loaded node.
    GameObject* copy = ge::Instantiate(roots[0]);  // fields survive a copy too
    for (GameObject* g : {roots[0], copy}) {
        auto* rb = g->GetComponent<ge::Rigidbody2D>();
        auto* circle = g->GetComponent<ge::CircleCollider2D>();
        ASSERT_TRUE(rb && circle);
        EXPECT_FALSE(rb->simulated());
        EXPECT_FLOAT_EQ(rb->gravityScale(), 2);
        EXPECT_FLOAT_EQ(rb->mass(), 3);
        EXPECT_FLOAT_EQ(circle->radius(), 51);
        EXPECT_EQ(circle->offset(), Vector2(0, 4));
        EXPECT_TRUE(circle->isTrigger());
    }
    EXPECT_EQ(roots[1]->GetComponent<ge::BoxCollider2D>()->size(), Vector2(1080, 40));
    world.Step(10);
    EXPECT_EQ(Vector2(roots[0]->transform()->position()), Vector2(0, 500));  // not simulated
    // Up to here the ball kept its place because the file switched it off. Turned on, it falls
    // with the gravity scale from the file: -2 * 981 * 0.2 s, or about -392, so that field is in
    // effect and not just stored.
    roots[0]->GetComponent<ge::Rigidbody2D>()->SetSimulated(true);
    world.Step(10);
    EXPECT_NEAR(roots[0]->GetComponent<ge::Rigidbody2D>()->velocity().y, -2 * 981 * 10 * kDt, 0.1f);
}

}  // namespace
