/*
 * Parses clips and controllers from XML and steps an animator through them, checking the pose it
 * writes, the events it raises and the state it ends in. Most animator tests go through one
 * fixture: Make builds a node with an event recorder and an animator, world.Step moves time on by
 * 0.25 s, and the test then reads the node's scale, the recorded names or the log. Setting a
 * controller samples the first pose at once, while events at time 0 wait for the first step. The
 * parsing tests need no world and look only at values or error messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/anim/animator.h"
#include "gameengine/assets/resources.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"
#include "ui_test_scene.h"

namespace ge {
namespace {

using Names = std::vector<std::string>;

// Keeps names without frames, since these tests either clear the list between steps or check only
// the order.
class EventRecorder : public Behaviour, public IAnimationEventHandler {
public:
    Names seen;
    // Called after the name is recorded, so a test can change state or destroy the node in the
    // middle of an event and still see what led to it.
    std::function<void(const AnimationEvent&)> then;
    void OnAnimationEvent(const AnimationEvent& e) override {
        seen.push_back(e.name);
        if (then)
            then(e);
    }
};

std::shared_ptr<AnimatorController> Controller(std::string_view xml) {
    return AnimatorController::Parse(xml, "Test.controller.xml");
}

// One second of scale x from 0 to 1, with events at 0, 0.5 and the end.
constexpr const char* kPulse = R"(<controller default="Pulse">
  <state name="Pulse">
    <clip length="1" loop="%LOOP%">
      <track property="scale"><key time="0" value="0 1"/><key time="1" value="1 1"/></track>
      <event time="0" name="start"/>
      <event time="0.5" name="mid"/>
      <event time="1" name="end"/>
    </clip>
  </state>
  <state name="Other">
    <clip length="2"><track property="position"><key time="0" value="5 5"/></track></clip>
  </state>
</controller>)";

// Fills in the loop flag. The placeholder is six characters long and occurs once, so a single
// replace is enough; if the template lost it, find would return npos and replace would throw.
std::string Pulse(bool loop) {
    std::string s = kPulse;
    s.replace(s.find("%LOOP%"), 6, loop ? "true" : "false");
    return s;
}

// The pointers below do not own anything. After DestroyImmediate(node) they are stale until the
// next Make sets them again.
class AnimTest : public ::testing::Test {
protected:
    // A quarter second has an exact binary form, so four frames add up to exactly 1 and events at
    // 0.5 and 1 fall on frame boundaries without rounding.
    explicit AnimTest(double frameTime = 0.25)
        : world(testing::WorldOptions{.frameTime = frameTime}) {}
    // The recorder is in place before the controller is set, so it misses no event. A second call
    // adds another node and leaves the first one in the world, which is why tests that loop over
    // cases destroy the node at the end of each pass.
    Animator* Make(const std::string& controllerXml) {
        node = GameObject::Create("Node");
        recorder = node->AddComponent<EventRecorder>();
        animator = node->AddComponent<Animator>();
        animator->SetController(Controller(controllerXml));
        return animator;
    }
    // In the first pass of the pulse clip at normal speed this equals the clip time in seconds,
    // because the scale runs from 0 to 1 over one second.
    float scaleX() const { return node->transform()->localScale().x; }
    testing::World world;
    GameObject* node = nullptr;
    EventRecorder* recorder = nullptr;
    Animator* animator = nullptr;
};

TEST(AnimClip, SamplesBetweenAndBeyondKeys) {
    // The first track's keys are written out of order, 1 then 0 then 2, and must still be sampled
    // by time. No length is given, so the clip lasts until its latest key, at 2.
    auto clip = AnimationClip::Parse(R"(<clip>
      <track property="position">
        <key time="1" value="10 0"/><key time="0" value="0 0"/><key time="2" value="10 20"/>
      </track>
      <track property="position" interpolation="step">
        <key time="0" value="0 0"/><key time="1" value="10 0"/>
      </track>
    </clip>)",
                                     "Walk.anim.xml");
    EXPECT_EQ(clip->name(), "Walk.anim.xml");
    EXPECT_FLOAT_EQ(clip->length(), 2);
    const ClipTrack& linear = clip->tracks()[0];
    const ClipTrack& step = clip->tracks()[1];
    // Between keys the value is a straight mix: at 1.5, half way from (10, 0) to (10, 20), it is
    // (10, 10). Before the first key and after the last one the nearest key's value holds.
    const std::pair<float, Vector3> linearCases[] = {
        {-1, {0, 0, 0}}, {0, {0, 0, 0}},      {0.5f, {5, 0, 0}},
        {1, {10, 0, 0}}, {1.5f, {10, 10, 0}}, {3, {10, 20, 0}},
    };
    for (auto [t, v] : linearCases)
        EXPECT_EQ(AnimationClip::SampleValue(linear, t), v) << t;
    // A step track keeps the earlier key until the next one is reached: still 0 at 0.99, then 10
    // from exactly 1 on.
    const std::pair<float, Vector3> stepCases[] = {
        {0.5f, {0, 0, 0}}, {0.99f, {0, 0, 0}}, {1, {10, 0, 0}}, {5, {10, 0, 0}}};
    for (auto [t, v] : stepCases)
        EXPECT_EQ(AnimationClip::SampleValue(step, t), v) << t;
}

TEST(AnimClip, BadContentNamesFileAndLine) {
    struct Case {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {"<clip", "Bad.anim.xml:1:5: XML error"},
        {"<animation/>", "root element is <animation>"},
        {"<clip>\n\n  <track property=\"colour\"><key time=\"0\" value=\"1\"/></track></clip>",
         "Bad.anim.xml:3: unknown track property 'colour'"},
        {"<clip>\n<track property=\"alpha\">\n<key time=\"0\"/></track></clip>",
         "Bad.anim.xml:3: <key> needs value"},
        {"<clip><track property=\"alpha\"><key time=\"0\" value=\"x\"/></track></clip>",
         "value is not a number: 'x'"},
        {"<clip><track property=\"sprite\" interpolation=\"linear\"><key time=\"0\" "
         "value=\"a\"/></track></clip>",
         "a sprite track can only step"},
        {"<clip><track property=\"scale\"/></clip>", "needs at least one <key>"},
        {"<clip><event time=\"0.1\"/></clip>", "<event> needs a name"},
        {"<clip><event time=\"inf\" name=\"never\"/></clip>", "time is not a number: 'inf'"},
        {"<clip length=\"1\"><event time=\"2\" name=\"late\"/></clip>",
         "event 'late' lies after the clip's end"},
        {"<clip><tween/></clip>", "unexpected <tween> in <clip>"},
    };
    for (const Case& c : cases) {
        try {
            AnimationClip::Parse(c.xml, "Bad.anim.xml");
            // Reached only when the parser accepted bad content. It records the failure without
            // throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.xml;
        } catch (const ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Faults between states, such as a default or a next that names no state, are refused when the
// controller is parsed and not when the state is first played.
TEST(AnimController, BadContentNamesTheProblem) {
    const std::pair<const char*, const char*> cases[] = {
        {"<controller/>", "needs at least one <state>"},
        {"<controller default=\"Nope\"><state name=\"A\"><clip/></state></controller>",
         "default state 'Nope' is not defined"},
        {"<controller><state name=\"A\" next=\"B\"><clip/></state></controller>",
         "goes on to undefined state 'B'"},
        {"<controller><state name=\"A\"/></controller>", "state 'A' has no clip"},
        {"<controller><state name=\"A\"><clip/></state><state name=\"A\"><clip/></state>"
         "</controller>",
         "state 'A' is defined twice"},
    };
    for (auto [xml, message] : cases) {
        try {
            Controller(xml);
            ADD_FAILURE() << "no error for " << xml;
        } catch (const ContentException& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A frame raises the events that lie between its old and its new clip time. Frame 0 covers 0 to
// 0.25 and so "start"; frame 1 reaches 0.5 and "mid"; frame 3 reaches 1 and "end".
TEST_F(AnimTest, EventsFireInTheFrameThatReachesThem) {
    struct Case {
        bool loop;
        std::vector<Names> perFrame;  // frames of 0.25 s
    };
    const Case cases[] = {
        {false, {{"start"}, {"mid"}, {}, {"end"}, {}, {}}},
        // Reaching the end at once starts the next pass at 0.
        {true, {{"start"}, {"mid"}, {}, {"end", "start"}, {}, {"mid"}, {}, {"end", "start"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop ? "loop" : "once");
        Make(Pulse(c.loop));
        EXPECT_FLOAT_EQ(scaleX(), 0);  // sampled as it was enabled
        for (size_t f = 0; f < c.perFrame.size(); ++f) {
            // Cleared before every step so that each entry of the table is checked against one
            // frame alone.
            recorder->seen.clear();
            world.Step();
            EXPECT_EQ(recorder->seen, c.perFrame[f]) << "frame " << f;
        }
        // A looping clip never counts as finished, even in the frame that reaches its end.
        EXPECT_EQ(animator->finished(), !c.loop);
        DestroyImmediate(node);
    }
}

TEST_F(AnimTest, AControlsAnimationTransitionPlaysTheStatesTheAnimatorHas) {
    Make(R"(<controller default="Idle">
  <state name="Idle"><clip length="1"/></state>
  <state name="Normal"><clip length="1"/></state>
  <state name="Disabled"><clip length="1"/></state>
</controller>)");
    auto* button = node->AddComponent<Button>();
    // Switching the transition on plays the state for the button's present condition at once, with
    // no step in between.
    button->SetTransition(Selectable::Transition::Animation);
    EXPECT_EQ(animator->currentStateName(), "Normal");
    button->SetInteractable(false);
    EXPECT_EQ(animator->currentStateName(), "Disabled");
    // A state the animator lacks is left alone, without a warning.
    AnimationTriggers triggers;
    // Becoming interactable now asks for "Calm", which the controller does not have, so the
    // animator has to stay in "Disabled".
    triggers.normalTrigger = "Calm";
    button->SetAnimationTriggers(triggers);
    button->SetInteractable(true);
    EXPECT_EQ(animator->currentStateName(), "Disabled");
    EXPECT_FALSE(world.log().Contains("Calm"));
    // A disabled animator is not played.
    button->SetAnimationTriggers({});
    // The triggers are back to their default names, and "Normal" exists again as a target. Only
    // the disabled animator can now keep the state from changing.
    animator->SetEnabled(false);
    button->SetInteractable(false);
    button->SetInteractable(true);
    EXPECT_EQ(animator->currentStateName(), "Disabled");
}

// The fifth frame lies beyond the one-second clip. The pose must stay at its last value, and the
// normalized time must stop at 1 instead of growing on.
TEST_F(AnimTest, PoseFollowsTheClipAndHoldsAtTheEnd) {
    Make(Pulse(false));
    const float expected[] = {0.25f, 0.5f, 0.75f, 1, 1};
    for (float x : expected) {
        world.Step();
        EXPECT_FLOAT_EQ(scaleX(), x);
    }
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1);
}

TEST_F(AnimTest, ABigStepOnALoopFiresEveryPass) {
    Make(Pulse(true));
    // One call covers two whole passes and half of a third. Each wrap raises "end" and then the
    // "start" of the next pass, and the half pass left over gives "start" and "mid". The state
    // time is the 0.5 s within the pass, whereas the normalized time counts passes as well: 2.5.
    animator->Advance(2.5f);
    EXPECT_EQ(recorder->seen,
              (Names{"start", "mid", "end", "start", "mid", "end", "start", "mid"}));
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.5f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 2.5f);
}

TEST_F(AnimTest, ActivatingTheNodeRestartsTheDefaultState) {
    Make(Pulse(false));
    // Leaves the default state first; otherwise coming back to "Pulse" could not be told from
    // simply carrying on.
    animator->Play("Other");
    world.Step(2);
    node->SetActive(false);
    world.Step();
    node->SetActive(true);
    // Checked before any step: the restart happens inside SetActive. The event at 0 still waits
    // for the next step, so "start" is heard only after the list is cleared.
    EXPECT_EQ(animator->currentStateName(), "Pulse");
    EXPECT_FLOAT_EQ(animator->stateTime(), 0);
    EXPECT_FLOAT_EQ(scaleX(), 0);
    recorder->seen.clear();
    world.Step();
    EXPECT_EQ(recorder->seen, Names{"start"});
}

// Both events of the first state lie at 0.5. The handler of the first one plays another state, so
// the second, though due in the same step, must be dropped.
TEST_F(AnimTest, AHandlerThatChangesCourseEndsTheOldStatesEvents) {
    Make(R"(<controller>
      <state name="A"><clip length="1">
        <event time="0.5" name="mid"/><event time="0.5" name="late"/>
      </clip></state>
      <state name="B"><clip length="1"><event time="0" name="b"/></clip></state>
    </controller>)");
    recorder->then = [this](const AnimationEvent& e) {
        if (e.name == "mid")
            animator->Play("B");
    };
    world.Step(3);
    EXPECT_EQ(recorder->seen, (Names{"mid", "b"}));
    EXPECT_EQ(animator->currentStateName(), "B");

    // Destroying the node from a handler is safe too.
    recorder->then = [this](const AnimationEvent&) { DestroyImmediate(node); };
    // A handle reads as empty once its component is gone. The plain recorder pointer cannot be
    // asked, since it would be stale by then.
    Handle<EventRecorder> watched(recorder);
    animator->Play("A");
    world.Step(3);
    EXPECT_FALSE(watched);
}

TEST_F(AnimTest, NextStateFollowsAClipThatEnds) {
    Make(R"(<controller default="Open">
      <state name="Open" next="Idle"><clip length="0.5"><event time="0.5" name="opened"/></clip></state>
      <state name="Idle"><clip length="1" loop="true"><event time="0" name="idle"/></clip></state>
    </controller>)");
    // The 0.5 s clip ends in the second frame. "Idle" has then run for at most half a second of
    // its one-second loop, so its event at 0 is heard once.
    world.Step(3);
    EXPECT_EQ(recorder->seen, (Names{"opened", "idle"}));
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

// A wrong name must not stop the animation: it is logged, and the current state plays on.
TEST_F(AnimTest, PlayOfAnUnknownStateWarnsAndKeepsGoing) {
    Make(Pulse(true));
    world.Step();
    animator->Play("Nope");
    EXPECT_TRUE(world.log().Contains("state 'Nope' could not be found"));
    EXPECT_EQ(animator->currentStateName(), "Pulse");
    EXPECT_TRUE(animator->HasState("Other"));
    EXPECT_FALSE(animator->HasState("Nope"));
}

TEST_F(AnimTest, SpeedAndUnscaledTime) {
    struct Case {
        float speed;
        Animator::UpdateMode mode;
        float timeScale;
        float after;  // scale x after one 0.25 s frame
    };
    // The step of the clip is speed times frame time: 2 x 0.25 = 0.5. With a time scale of 0 the
    // normal mode stands still, while the unscaled mode still moves by the full 0.25.
    const Case cases[] = {
        {1, Animator::UpdateMode::Normal, 1, 0.25f},
        {2, Animator::UpdateMode::Normal, 1, 0.5f},
        {1, Animator::UpdateMode::Normal, 0, 0},
        {1, Animator::UpdateMode::UnscaledTime, 0, 0.25f},
    };
    for (const Case& c : cases) {
        Make(Pulse(false));
        animator->SetSpeed(c.speed);
        animator->SetUpdateMode(c.mode);
        Time::SetTimeScale(c.timeScale);
        world.Step();
        EXPECT_FLOAT_EQ(scaleX(), c.after) << c.speed << " " << c.timeScale;
        DestroyImmediate(node);
    }
    // The last case leaves the scale at 0. It is static state, not part of the node that each pass
    // destroys, so it has to be put back by hand.
    Time::SetTimeScale(1);
}

// Starts at 1, so another value shows that the animator has written to it.
class AlphaSink : public Behaviour, public IAlphaTarget {
public:
    float alpha = 1;
    float animationAlpha() const override { return alpha; }
    void SetAnimationAlpha(float a) override { alpha = a; }
};

TEST_F(AnimTest, AlphaGoesToTheNodesAlphaTarget) {
    const char* fade = R"(<controller><state name="Fade"><clip length="1">
        <track property="alpha"><key time="0" value="1"/><key time="1" value="0"/></track>
        <track path="Child" property="alpha"><key time="0" value="0.5"/></track>
      </clip></state></controller>)";
    // The animator gets its controller before the child and the components it drives exist, so it
    // has to find them later.
    Make(fade);
    auto* group = node->AddComponent<CanvasGroup>();
    GameObject* child = GameObject::Create("Child", node->transform());
    auto* box = child->AddComponent<uitest::Box>();
    auto* sink = node->AddComponent<AlphaSink>();
    sink->SetEnabled(true);
    // Two frames reach 0.5 s, where the fade from 1 to 0 stands at 0.5. The child's track has a
    // single key and holds 0.5 throughout; with neither a sink nor a group on it, the value goes
    // to the alpha of its colour.
    world.Step(2);
    // An IAlphaTarget comes before the group.
    EXPECT_FLOAT_EQ(sink->alpha, 0.5f);
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_FLOAT_EQ(box->color().a, 0.5f);
    // With the sink gone the next frame, at 0.75 s, must write 0.25 to the group. The target is
    // therefore not fixed for good when it is first found.
    DestroyImmediate(sink);
    world.Step();
    EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
}

TEST_F(AnimTest, MissingNodesAreReportedOnce) {
    Make(R"(<controller><state name="S"><clip length="1">
        <track path="Gone" property="position"><key time="0" value="1 1"/></track>
      </clip></state></controller>)");
    world.Step(3);
    // The track is missing its node in all three frames, yet the count over the whole log is one.
    EXPECT_EQ(world.log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(world.log().Contains("animates 'Gone', which is not there"));
}

// A 2 x 2 red PNG.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x47, 0xca, 0x07, 0xf9, 0x67, 0x59,
    0x6e, 0xb7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST_F(AnimTest, ControllersAndClipsComeFromContent) {
    // The length is passed because the image contains zero bytes; a string built from the pointer
    // alone would end at the first of them.
    std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
    world.WriteContent("Resources/Sprites/a.png", png);
    world.WriteContent("Resources/Sprites/b.png", png);
    world.WriteContent("Resources/Anim/Flip.anim.xml", R"(<clip length="1" loop="true">
      <track property="sprite"><key time="0" value="Sprites/a"/><key time="0.5" value="Sprites/b"/></track>
      <event time="0.5" name="mid"/>
    </clip>)");
    // This state names its clip by resource path instead of holding it inline. Such paths leave
    // out the Resources folder and the file's extensions.
    world.WriteContent("Resources/Anim/Icon.controller.xml",
                       R"(<controller><state name="Flip" clip="Anim/Flip"/></controller>)");
    world.WriteContent("Scenes/Anim.scene.xml", R"(<scene>
      <node name="Icon">
        <component type="ge.Image"/>
        <component type="ge.Animator"><field name="controller">Anim/Icon</field></component>
      </node>
    </scene>)");
    world.runtime().LoadScene("Anim");
    GameObject* icon = world.runtime().activeScene().GetRootGameObjects().at(0);
    auto* image = icon->GetComponent<Image>();
    auto a = Resources::Load<Sprite>("Sprites/a");
    auto b = Resources::Load<Sprite>("Sprites/b");
    // Without this, two failed loads would compare equal to an image with no sprite, and the
    // checks below would pass for nothing.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(image->sprite(), a);
    // Two frames reach 0.5 s and the second key. Two more reach 1 s, where the loop wraps to 0 and
    // the first sprite returns.
    world.Step(2);
    EXPECT_EQ(image->sprite(), b);
    world.Step(2);
    EXPECT_EQ(image->sprite(), a);
}

// The missing controller is logged as soon as the path is set and does not throw. Stepping
// afterwards has nothing to play, and the state name stays empty.
TEST_F(AnimTest, AMissingControllerIsAnErrorNamingIt) {
    node = GameObject::Create("Node");
    animator = node->AddComponent<Animator>();
    animator->SetControllerPath("Anim/Nothing");
    EXPECT_TRUE(world.log().Contains("no animator controller 'Anim/Nothing'"));
    world.Step();
    EXPECT_EQ(animator->currentStateName(), "");
}

}  // namespace
}  // namespace ge
