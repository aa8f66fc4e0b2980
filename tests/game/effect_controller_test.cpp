// The board's effect players over the shipped templates: pools, layers,
// callbacks, flights, banners and the safe forms for codes and templates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect_scene_fixture.h"
#include "game/common/game_types.h"
#include "game/shooting/bubble_effect_controller.h"
#include "gameengine/anim/animator.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/core/api.h"
#include "gameengine/physics/rigidbody2d.h"
#include "gameengine/render/text_mesh.h"

namespace {

using namespace RareDaros::Quillory::Game;
using effecttest::EffectScene;
using effecttest::Finite;

class Effects : public EffectScene {
protected:
    Effects() {
        controller = std::make_unique<BubbleEffectController>(effects);
        // Sets the layer used when a play passes false for isStatic. Until this call such plays
        // have no layer to go to.
        controller->InitBubbleContainer(bubbles);
    }
    // Meant for codes with an animation player. For another kind of player the cast gives null and
    // the failure names the code.
    AnimationEffectHandler& Animated(int code) {
        auto* h = dynamic_cast<AnimationEffectHandler*>(controller->handler(code));
        EXPECT_NE(h, nullptr) << code;
        return *h;
    }
    // The shown copies of a template on a layer.
    static int Shown(ge::Transform* layer, const std::string& name) {
        int n = 0;
        for (int i = 0; i < layer->childCount(); ++i) {
            ge::Transform* t = layer->GetChild(i);
            // A copy's name begins with its template's name, so a prefix is enough. Hidden copies
            // waiting in the pool are left out.
            n += t->name().starts_with(name) && t->gameObject()->activeSelf() ? 1 : 0;
        }
        return n;
    }
    // The copy of an animated effect shown last on a layer (the static
    // layer also holds the templates and the pooled copies).
    static ge::Transform* Playing(ge::Transform* layer) {
        // The loop does not stop at the first match: children are in the order they were added, so
        // the last visible copy is the newest.
        ge::Transform* found = nullptr;
        for (int i = 0; i < layer->childCount(); ++i) {
            ge::Transform* t = layer->GetChild(i);
            if (t->gameObject()->activeSelf() && t->name().ends_with("(Clone)"))
                found = t;
        }
        return found;
    }
    // A member of the derived fixture, so the controller is destroyed before the scene and the
    // world in the base class.
    std::unique_ptr<BubbleEffectController> controller;
};

TEST_F(Effects, EveryCodeHasItsKindOfPlayerAndUnknownCodesAreSkipped) {
    struct Row {
        int code;
        const char* kind;
    };
    // A null kind means that PlayEffect has no player for the code. Add2 and Del2 are among these
    // because their tokens are started through PlayEmitBubbleAddOrDelEffect instead.
    const Row rows[] = {
        {EffectType::AddDesBubbleBurst, "animation"},
        {EffectType::Baokai, "animation"},
        {EffectType::HPXXS, "animation"},
        {EffectType::ZAQ_dh, "animation"},
        {EffectType::DragonFly, "spine"},
        {EffectType::Cloud, "particle"},
        {EffectType::Rebound, "rebound"},
        {2, nullptr},
        {5, nullptr},
        {EffectType::Add2, nullptr},
        {EffectType::Del2, nullptr},
        {99, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        BubbleEffectHandler* h = controller->handler(row.code);
        if (!row.kind) {
            EXPECT_EQ(h, nullptr);
            // Cleared so that the message looked for next can only come from this play.
            world.log().Clear();
            controller->PlayEffect(true, row.code, {0, 0, 0}, ge::Quaternion::identity());
            EXPECT_TRUE(world.log().Contains("unknown effect code " + std::to_string(row.code)));
            int ended = 0;
            // No frame runs before the check, so the end callback has to be called inside
            // PlayEffect itself.
            controller->PlayEffect(true, row.code, {0, 0, 0}, {1, 1, 0}, [&] { ++ended; });
            EXPECT_EQ(ended, 1) << "a flight that cannot play must still end";
            continue;
        }
        const std::string kind = row.kind;
        // An animation player has its ten copies ready before the first play, which the count
        // below confirms. The other kinds are checked by type alone.
        if (kind == "spine")
            EXPECT_NE(dynamic_cast<SpineEffectHandler*>(h), nullptr);
        else if (kind == "animation")
            EXPECT_EQ(Animated(row.code).pool().countInactive(), 10);
        else if (kind == "particle")
            EXPECT_NE(dynamic_cast<ParticleEffectHandler*>(h), nullptr);
        else
            EXPECT_NE(dynamic_cast<ReboundBubbleEffectHandler*>(h), nullptr);
    }
    EXPECT_FALSE(world.log().Contains("is missing"));
}

TEST_F(Effects, TwoBurstsInOneFrameUseTwoCopiesThatComeBackOnEnd) {
    // Held by reference, so the counts below follow the pool as copies leave and return.
    const auto& pool = Animated(EffectType::Baokai).pool();
    ge::Transform* source = effects->Find("Baokai");
    controller->PlayEffect(true, EffectType::Baokai, effects->TransformPoint({100, 50, 0}),
                           ge::Quaternion::identity());
    controller->PlayEffect(true, EffectType::Baokai, effects->TransformPoint({-100, 50, 0}),
                           ge::Quaternion::identity());
    // Two of the ten copies are out as soon as the calls return, before any frame has run.
    EXPECT_EQ(pool.countInactive(), 8);
    world.Step();
    EXPECT_EQ(Shown(effects, "Baokai"), 2);
    // The clip lasts 0.4 s and raises "end" last.
    world.StepSeconds(0.45);
    EXPECT_EQ(pool.countInactive(), 10);
    // Still ten in all, so both plays were served from the pool and no copy was added.
    EXPECT_EQ(pool.countAll(), 10);
    // A returned copy must be hidden and back beside its template, whichever layer it was played
    // on.
    for (const auto& copy : pool.GetStack()) {
        EXPECT_FALSE(copy->gameObject()->activeSelf());
        EXPECT_EQ(copy->transform()->parent(), source->parent());
    }
}

TEST_F(Effects, PositionsAreTurnedIntoTheLayerAndTheRowLightningSpansTheCentre) {
    // The point is fixed in the bubble layer and passed in world coordinates, as PlayEffect
    // expects. Each row then gives where it should land within its own layer.
    const ge::Vector3 world250 = bubbles->TransformPoint({250, -120, 0});
    struct Row {
        bool isStatic;
        int code;
        ge::Transform* layer;
        ge::Vector3 local;
    };
    // The row lightning keeps its y but moves from x 250 to 0, the centre of the row. The burst
    // keeps both, and on the static layer the same world point has that layer's own coordinates.
    const Row rows[] = {
        {false, EffectType::HPXXS, bubbles, {0, -120, 0}},
        {false, EffectType::Baokai, bubbles, {250, -120, 0}},
        {true, EffectType::Baokai, effects, effects->InverseTransformPoint(world250)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        controller->PlayEffect(row.isStatic, row.code, world250, ge::Quaternion::identity());
        // No frame runs between the rows, so earlier effects are still showing. This finds the
        // right copy because the newest one comes last.
        const ge::Transform* played = Playing(row.layer);
        ASSERT_NE(played, nullptr);
        EXPECT_NEAR(played->localPosition().x, row.local.x, 1e-3f);
        EXPECT_NEAR(played->localPosition().y, row.local.y, 1e-3f);
    }
}

TEST_F(Effects, AnAllZeroRotationLeavesTheEffectUnturned) {
    const ge::Quaternion turned = ge::Quaternion::Euler(0, 0, 45);
    struct Row {
        ge::Quaternion asked, expected;
    };
    // A quaternion of all zeros has no length, and normalising it would divide by zero. The second
    // row has length 2 and must come out as a plain identity, while a real turn of 45 degrees has
    // to be kept.
    const Row rows[] = {{{0, 0, 0, 0}, ge::Quaternion::identity()},
                        {{0, 0, 0, 2}, ge::Quaternion::identity()},
                        {turned, turned}};
    for (const Row& row : rows) {
        controller->PlayEffect(true, EffectType::JTAnim, effects->TransformPoint({10, 10, 0}),
                               row.asked);
        const ge::Transform* played = Playing(effects);
        ASSERT_NE(played, nullptr);
        const ge::Quaternion q = played->localRotation();
        // Checked apart from the comparison, so that a NaN is reported as what it is.
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
        EXPECT_TRUE(q == row.expected);
        world.Step();
        // A NaN in the parent's rotation would spread into its children's world positions, so a
        // child is looked at too.
        EXPECT_TRUE(Finite(played->GetChild(0)->position()));
        world.StepSeconds(0.6);  // the arrow line ends, so the next row finds its own copy
    }
}

// The colour shot plays on the landed bubble's own node, which may go back
// to the bubble pool (hidden, so the clip stops) or be destroyed before the
// effect ends: the copy still comes home, or is replaced.
TEST_F(Effects, AnEffectOnABubblesNodeComesHomeWhenThatNodeIsPooledOrDestroyed) {
    const auto& pool = Animated(EffectType::Qks).pool();
    ge::Transform* source = effects->Find("Qks");
    ge::GameObject* pooled = ge::GameObject::Create("PooledBubble", bubbles);
    ge::GameObject* doomed = ge::GameObject::Create("DestroyedBubble", bubbles);
    // This form takes a node in place of the layer flag and hangs the copy directly under it.
    controller->PlayEffect(pooled->transform(), EffectType::Qks, pooled->transform()->position(),
                           ge::Quaternion());
    controller->PlayEffect(doomed->transform(), EffectType::Qks, doomed->transform()->position(),
                           ge::Quaternion());
    ASSERT_EQ(pooled->transform()->childCount(), 1);
    world.Step();
    // Hiding the node stops the clip before it can raise "end", so only the time limit can bring
    // this copy back. Destroying the other node takes its copy along.
    pooled->SetActive(false);
    ge::Destroy(doomed);
    // Waits for the 0.4 s clip and the margin, plus 0.1 s to be past the limit.
    world.StepSeconds(0.4 + kCopyMargin + 0.1);
    // If the copy stayed, the bubble would carry an old effect along when it is taken from its
    // pool again.
    EXPECT_EQ(pooled->transform()->childCount(), 0);
    for (const auto& copy : pool.GetStack()) {
        // A copy destroyed with its node can still be listed in the pool and then has no
        // transform, so it has no parent to compare.
        if (copy->transform())
            EXPECT_EQ(copy->transform()->parent(), source->parent());
    }
    // Ten plays use every place in the pool, so the one with the destroyed copy is reached as
    // well.
    for (int i = 0; i < 10; ++i)
        controller->PlayEffect(true, EffectType::Qks, {0, 0, 0}, ge::Quaternion());
    EXPECT_EQ(Shown(effects, "Qks"), 10);
    EXPECT_EQ(pool.countAll(), 10) << "the destroyed copy was replaced, the pool did not grow";
}

TEST_F(Effects, MidCallbackRunsOnceAtTheClipsMidpoint) {
    int mids = 0;
    controller->PlayEffect(true, EffectType::WHYW, effects->TransformPoint({0, 0, 0}),
                           ge::Action<>([&] { ++mids; }));
    // Checks on both sides of the midpoint: 0.2 s is before 0.3 s and 0.4 s is after it. The last
    // step runs to 1.4 s, where a second call would show.
    world.StepSeconds(0.2);
    EXPECT_EQ(mids, 0);
    world.StepSeconds(0.2);  // the smoke's midpoint is at 0.3 s
    EXPECT_EQ(mids, 1);
    world.StepSeconds(1.0);
    EXPECT_EQ(mids, 1);
    // The midpoint callback must not take the place of the return on "end", so the pool is full
    // again.
    EXPECT_EQ(Animated(EffectType::WHYW).pool().countInactive(), 10);
}

// A template whose animation never raises "end" must not use up its pool:
// a copy that outlives its clip plus the margin is taken back.
TEST(EffectsWithoutEnd, ACopyThatNeverEndsGoesBackAfterItsLimit) {
    ge::testing::World world;
    // A clip of 0.3 s with a scale track and no events, so nothing ever signals its end.
    world.WriteContent("Resources/Animations/Silent.controller.xml",
                       R"(<controller><state name="Play"><clip length="0.3">
                            <track property="scale"><key time="0" value="1 1"/>
                            <key time="0.3" value="2 2"/></track></clip></state></controller>)");
    ge::Transform* container = ge::GameObject::Create("Effects")->transform();
    // Named like a real template because the controller finds templates by name. It also has its
    // animator before the controller is built, since the copies are made in that constructor.
    ge::GameObject* silent = ge::GameObject::Create("Baokai", container);
    silent->AddComponent<ge::Animator>()->SetControllerPath("Animations/Silent");
    BubbleEffectController controller(container);
    auto& handler = dynamic_cast<AnimationEffectHandler&>(*controller.handler(EffectType::Baokai));
    ASSERT_EQ(handler.pool().countAll(), 10);
    // The limit comes from the clip itself: its 0.3 s plus the margin.
    EXPECT_NEAR(handler.pool().GetStack().front()->playLimit(), 0.3f + kCopyMargin, 1e-4f);
    // Each round takes all ten copies, so a single one that failed to return would show in that
    // round's count or force the pool to grow in the next.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i)
            controller.PlayEffect(true, EffectType::Baokai, {0, 0, 0}, ge::Quaternion());
        EXPECT_EQ(handler.pool().countInactive(), 0);
        // The extra 0.05 s puts the check just past the limit.
        world.StepSeconds(0.3 + kCopyMargin + 0.05);
        EXPECT_EQ(handler.pool().countInactive(), 10) << round;
    }
    EXPECT_EQ(handler.pool().countAll(), 10);
}

TEST(EffectsWithoutTemplates, EveryPlayIsSkippedAndEveryEndCallbackRuns) {
    ge::testing::World world;
    ge::Transform* empty = ge::GameObject::Create("Effects")->transform();
    BubbleEffectController controller(empty);
    // The missing template is reported while the controller is built, before anything is played.
    EXPECT_TRUE(world.log().Contains("effect template \"Dragon\" is missing"));
    int ended = 0;
    // Passed to six of the calls below. The plain burst, the combo and the drop banner take no end
    // callback.
    auto end = [&] { ++ended; };
    controller.PlayEffect(true, EffectType::Baokai, {0, 0, 0}, ge::Quaternion());
    controller.PlayEffect(true, EffectType::DragonFly, {0, 0, 0}, {5, 5, 0}, end);
    controller.PlayEffect(true, EffectType::Baokai, {0, 0, 0}, {5, 5, 0}, end);
    controller.PlayEffect(false, EffectType::DragonFly, {0, 0, 0}, {5, 5, 0}, end);  // no layer
    controller.PlayStar({0, 0, 0}, {5, 5, 0}, end);
    controller.PlayEmitBubbleAddOrDelEffect(EffectType::Add2, {0, 0, 0}, {5, 5, 0}, end);
    controller.PlayEmitBubbleAddOrDelEffect(7, {0, 0, 0}, {5, 5, 0}, end);
    controller.PlayCombo(true, 3, {0, 0, 0});
    controller.PlayDropEffect(true, 12, {0, 0, 0});
    // No time has passed yet, so all six were called during the play calls. The count after two
    // more seconds shows that none is called again later.
    EXPECT_EQ(ended, 6);
    world.StepSeconds(2);
    EXPECT_EQ(ended, 6);
    // A skipped play must leave nothing behind in the container.
    EXPECT_EQ(empty->childCount(), 0);
}

TEST_F(Effects, TheDragonFliesAfterHalfASecondAndEndsOnceBackInItsPool) {
    auto& dragon = dynamic_cast<SpineEffectHandler&>(*controller->handler(EffectType::DragonFly));
    // Both ends are written in the layer's coordinates and turned into world ones for the call, so
    // the waiting position can be compared with -200 below.
    const ge::Vector3 from = effects->TransformPoint({100, -200, 0});
    const ge::Vector3 to = effects->TransformPoint({-400, 700, 0});
    std::vector<double> ends;
    // Time is counted by hand, 1/60 s after each step. A callback runs inside the step and so
    // reads a value one frame behind, which the tolerance of 0.05 covers.
    double now = 0;
    controller->PlayEffect(true, EffectType::DragonFly, from, to, [&] { ends.push_back(now); });
    // A flight without a callback has to finish and return to the pool like any other.
    controller->PlayEffect(true, EffectType::DragonFly, from, to, nullptr);  // no callback
    ASSERT_EQ(dragon.flightPool().countActive(), 2);
    // The two flights are the last two children, so this is the first of them.
    ge::Transform* flying = effects->GetChild(effects->childCount() - 2);
    for (int frame = 0; frame < 90; ++frame) {
        world.Step();
        now += 1.0 / 60;
        // By now 21 frames have run, or 0.35 s, which is short of the half second that the dragon
        // waits.
        if (frame == 20)  // a third of a second: still waiting at the start
            EXPECT_NEAR(flying->localPosition().y, -200, 1e-3f);
    }
    ASSERT_EQ(ends.size(), 1u);
    // Half a second of waiting and half a second of flight.
    EXPECT_NEAR(ends[0], 1.0, 0.05);
    // Two in total after two flights at once, so this pool makes its copies as they are needed and
    // keeps them.
    EXPECT_EQ(dragon.flightPool().countInactive(), 2);
    for (const auto& copy : dragon.flightPool().GetStack())
        EXPECT_FALSE(copy->gameObject()->activeSelf());
}

TEST_F(Effects, CloudBurstsReturnToTheirPoolOnceTheirParticlesDie) {
    auto& cloud = dynamic_cast<ParticleEffectHandler&>(*controller->handler(EffectType::Cloud));
    for (int i = 0; i < 5; ++i)
        controller->PlayEffect(true, EffectType::Cloud, effects->TransformPoint({i * 50.0f, 0, 0}),
                               ge::Quaternion());
    // Gives the systems time to emit, so that the particle count below is not zero.
    world.Step(2);
    EXPECT_EQ(cloud.pool().countActive(), 5);
    EXPECT_GT(effects->GetChild(effects->childCount() - 1)
                  ->gameObject()
                  ->GetComponent<ge::ParticleSystem>()
                  ->particleCount(),
              0);
    // Half a second of bursts and particles of at most 0.9 s.
    world.StepSeconds(1.5);
    // The last particle is gone at 0.5 + 0.9 = 1.4 s at the latest, within the 1.5 s just stepped.
    EXPECT_EQ(cloud.pool().countInactive(), 5);
    // Five plays at once need five copies, so a copy that had not come back would push the total
    // to six or more.
    for (int i = 0; i < 5; ++i)
        controller->PlayEffect(true, EffectType::Cloud, {0, 0, 0}, ge::Quaternion());
    EXPECT_EQ(cloud.pool().countAll(), 5) << "the copies are used again";
}

TEST_F(Effects, AMirrorBreaksIntoPiecesFlyingOutwardsAndTidiesUpAfterTwoSeconds) {
    auto& rebound =
        dynamic_cast<ReboundBubbleEffectHandler&>(*controller->handler(EffectType::Rebound));
    // The all-zero rotation is accepted here too, as it is for the animated effects.
    controller->PlayEffect(true, EffectType::Rebound, effects->TransformPoint({0, 0, 0}),
                           ge::Quaternion{0, 0, 0, 0});
    ASSERT_EQ(rebound.pool().countActive(), 1);
    ge::Transform* node = effects->GetChild(effects->childCount() - 1);
    // The pieces need a frame or two before their bodies have a velocity to read.
    world.Step(2);
    int checked = 0;
    for (int i = 0; i < node->childCount(); ++i) {
        ge::Transform* piece = node->GetChild(i);
        SCOPED_TRACE(piece->name());
        // Read after the pieces have begun to move. They fly away from the centre and the centre
        // piece goes right, so the sign of x still tells the side on which each one started.
        const float restX = rebound.pool().countAll() ? piece->localPosition().x : 0;
        const float vx = piece->gameObject()->GetComponent<ge::Rigidbody2D>()->velocity().x;
        EXPECT_TRUE(piece->gameObject()->activeSelf());
        // Pieces left of the centre fly left, the others (the centre too) right.
        EXPECT_EQ(vx > 0, restX >= 0);
        // A piece on the left with no speed would pass the comparison above, so zero is ruled out
        // separately.
        EXPECT_NE(vx, 0);
        ++checked;
    }
    // Fails if pieces are missing, which the loop alone would not notice.
    EXPECT_EQ(checked, 6);
    world.StepSeconds(2.0);
    EXPECT_EQ(rebound.pool().countInactive(), 1);
    EXPECT_FALSE(node->gameObject()->activeSelf());
    // activeSelf is the piece's own flag, so hiding only the parent node would not be enough.
    for (int i = 0; i < node->childCount(); ++i)
        EXPECT_FALSE(node->GetChild(i)->gameObject()->activeSelf());
}

TEST_F(Effects, TwoStarsUseTwoCopiesOfEachAndEndAfterTheirFlight) {
    auto& star = controller->starEffectHandler();
    std::vector<int> ended;
    controller->PlayStar({0, 0, 0}, {300, 800, 0}, [&] { ended.push_back(1); });
    world.StepSeconds(0.1);
    // Starts 0.1 s after the first star, while that one is still flying, so neither may share the
    // other's copies or callback.
    controller->PlayStar({0, 0, 0}, {0, 0, 0}, [&] { ended.push_back(2); });
    // Every star takes one copy from each of the two pools.
    EXPECT_EQ(star.starPool().countActive(), 2);
    EXPECT_EQ(star.starBgPool().countActive(), 2);
    // The second star goes nowhere, yet still swings out to (-300, -100).
    float leftmost = 0;
    // Fetched right after the second play, while its copy is the last child.
    ge::Transform* second = effects->GetChild(effects->childCount() - 1);
    for (int frame = 0; frame < 66; ++frame) {  // to 1.2 s after the first
        world.Step();
        leftmost = std::min(leftmost, second->localPosition().x);
    }
    // The second star has flown for 1.1 s and is not done, while the first is done within 1.2 s.
    // The flight time must therefore lie between the two.
    EXPECT_EQ(ended, (std::vector<int>{1}));
    world.StepSeconds(0.15);
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    // The path bends towards the outer point without having to reach it, so the test asks for more
    // than half of the 300.
    EXPECT_LT(leftmost, -150);
    EXPECT_EQ(star.starPool().countInactive(), 2);
    EXPECT_EQ(star.starBgPool().countInactive(), 2);
}

TEST_F(Effects, AShotsTokenArrivesAfterOnePointTwoSecondsSwingingRight) {
    int arrived = 0;
    controller->PlayEmitBubbleAddOrDelEffect(EffectType::Add2, {-200, 400, 0}, {0, -700, 0},
                                             [&] { ++arrived; });
    // The newest child of the layer is the token just started.
    ge::Transform* token = effects->GetChild(effects->childCount() - 1);
    float rightmost = -1e9f;
    for (int frame = 0; frame < 70; ++frame) {
        world.Step();
        rightmost = std::max(rightmost, token->localPosition().x);
    }
    // 70 frames are about 1.17 s, just short of the 1.2 s flight. The next 0.1 s takes it past the
    // end.
    EXPECT_EQ(arrived, 0);
    world.StepSeconds(0.1);
    EXPECT_EQ(arrived, 1);
    EXPECT_GT(rightmost, -50.0f);
    EXPECT_FALSE(token->gameObject()->activeSelf());
    // The two tokens have separate pools that fill on demand: one copy has come back to the first,
    // and the second has made none.
    EXPECT_EQ(controller->addEffectHandler().pool().countInactive(), 1);
    EXPECT_EQ(controller->delEffectHandler().pool().countAll(), 0);
}

TEST_F(Effects, ASecondComboCompletesTheFirstAndPopsFromHalfSize) {
    // There is a single combo node and no pool, so a second combo has to finish the first before
    // it can use the node.
    ge::Transform* combo = effects->Find("Combo");
    // Read before any play, because the pop changes the scale and the node must return to this
    // value.
    const ge::Vector3 rest = combo->localScale();
    const ge::Vector3 at = effects->TransformPoint({100, 0, 0});
    controller->PlayCombo(true, 2, at);
    // The point passed in has y 0 in the layer, so the banner appears 200 units below it.
    EXPECT_NEAR(combo->localPosition().y, -200, 1e-3f);
    world.StepSeconds(0.3);
    // The first combo is still running after 0.3 s, so this play interrupts it.
    controller->PlayCombo(true, 5, at);
    // Half of the resting scale, not half of whatever the first pop had reached. Otherwise each
    // interruption would change the size a little more.
    EXPECT_NEAR(combo->localScale().x, rest.x * 0.5f, 1e-4f);
    EXPECT_EQ(combo->Find("Text")->gameObject()->GetComponent<ge::TextMesh>()->text(), "5");
    // Combos of 2 and of 5 use the same sound, and the interrupted one has still played its own.
    EXPECT_EQ(audio.sounds, (std::vector<std::string>{"combe1", "combe1"}));
    world.StepSeconds(1.0);
    EXPECT_FALSE(combo->gameObject()->activeSelf());
    EXPECT_NEAR(combo->localScale().x, rest.x, 1e-4f);
    EXPECT_FALSE(controller->comboEffectHandler().running());
}

TEST_F(Effects, DropBannersAndTheirSoundsByCount) {
    struct Row {
        int count;
        const char* sound;
        const char* banner;
    };
    // The rows sit on both sides of each limit: 10 is still good and 11 great, 15 is still great
    // and 16 excellent. From there on the banner stays the same.
    const Row rows[] = {
        {5, "good", "Good"},    {10, "good", "Good"},           {11, "great", "Great"},
        {15, "great", "Great"}, {16, "excellent", "Excellent"}, {40, "excellent", "Excellent"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        // Emptied so that the comparison below sees the sound of this row alone.
        audio.sounds.clear();
        controller->PlayDropEffect(true, row.count, effects->TransformPoint({0, 0, 0}));
        EXPECT_EQ(audio.sounds, (std::vector<std::string>{row.sound}));
        // Only the row's own banner is checked, since no time passes between rows and earlier
        // banners may still be showing.
        EXPECT_TRUE(effects->Find(row.banner)->gameObject()->activeSelf());
    }
    // Each banner was started twice without a frame in between, and one second must still be
    // enough to hide all three.
    world.StepSeconds(1.0);
    for (const char* banner : {"Good", "Great", "Excellent"})
        EXPECT_FALSE(effects->Find(banner)->gameObject()->activeSelf()) << banner;
}

}  // namespace
