// The clip events that effect pools wait for: "mid" and "end" fire once per
// play, whatever the frame step and however the node is hidden and shown
// again; and the survey that lets content tests check a template raises them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/anim/animator.h"
#include "gameengine/anim/clip_survey.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

using Names = std::vector<std::string>;

// Writes "name@frame" for every event it hears.
class Heard : public Behaviour, public IAnimationEventHandler {
public:
    // Nothing clears this list, so it covers the whole run in the order heard, and an event that
    // fired twice would show as an extra entry.
    Names seen;
    // Runs after the event is written down, so a reaction that hides the node cannot lose the
    // entry it reacts to.
    std::function<void(const AnimationEvent&)> then;
    void OnAnimationEvent(const AnimationEvent& e) override {
        seen.push_back(e.name + "@" + std::to_string(Time::frameCount()));
        if (then)
            then(e);
    }
};

// A one-second burst with its middle and its end marked.
constexpr const char* kBurst = R"(<controller>
  <state name="Burst"><clip length="1">
    <track property="scale"><key time="0" value="0 0"/><key time="1" value="1 1"/></track>
    <event time="0.5" name="mid"/><event time="1" name="end"/>
  </clip></state>
</controller>)";

// Every case plays the burst on a fresh node and compares the whole list of events with their
// frames, so a missing, doubled or late event all fail in the same check.
TEST(AnimEvents, MidAndEndFireOncePerPlay) {
    struct Case {
        const char* name;
        double frameTime;
        // Chosen to run past the last expected event, so that a second firing would be heard.
        int frames;
        // Runs before frame f is stepped.
        std::function<void(int f, GameObject*, Animator*)> before;
        // Runs when the node hears an event.
        std::function<void(const AnimationEvent&, GameObject*)> onEvent;
        Names expected;
    };
    // Builds a hook that hides and shows the node between two steps. Showing it starts the clip
    // again at 0: with 0.25 s frames and the hook at frame 7, that frame reaches 0.25, so "mid"
    // comes at 8 and "end" at 10.
    auto showAgainAt = [](int frame) {
        return [frame](int f, GameObject* node, Animator*) {
            if (f == frame) {
                node->SetActive(false);
                node->SetActive(true);
            }
        };
    };
    // An event belongs to the first frame whose clip time reaches it. Steps of 0.3 give 0.3, 0.6,
    // 0.9 and 1.2, so "mid" (0.5) is heard in frame 2 and "end" (1) in frame 4, just as with steps
    // of 0.25 that land on both times exactly.
    const Case cases[] = {
        {"steps that land on the end", 0.25, 6, nullptr, nullptr, {"mid@2", "end@4"}},
        {"steps that jump past the end", 0.3, 6, nullptr, nullptr, {"mid@2", "end@4"}},
        // Float frame times add up a hair short of the event times.
        {"at 60 frames a second", 1.0 / 60, 62, nullptr, nullptr, {"mid@30", "end@60"}},
        {"at 50 frames a second", 0.02, 52, nullptr, nullptr, {"mid@25", "end@50"}},
        {"in thirds of a second", 1.0 / 3, 4, nullptr, nullptr, {"mid@2", "end@3"}},
        {"one step past the whole clip",
         0.25,
         3,
         [](int f, GameObject*, Animator* a) {
             // One advance of 2.5 s crosses both events of the one-second clip. It runs before the
             // first step, hence frame 0, and the three steps that follow must add nothing.
             if (f == 1)
                 a->Advance(2.5f);
         },
         nullptr,
         {"mid@0", "end@0"}},
        {"shown again after the end",
         0.25,
         12,
         showAgainAt(7),
         nullptr,
         {"mid@2", "end@4", "mid@8", "end@10"}},
        {"shown again half way", 0.25, 10, showAgainAt(4), nullptr, {"mid@2", "mid@5", "end@7"}},
        {"hidden by its end, as a pool takes it back, then shown",
         0.25,
         12,
         [](int f, GameObject* node, Animator*) {
             if (f == 7)
                 node->SetActive(true);
         },
         [](const AnimationEvent& e, GameObject* node) {
             if (e.name == "end")
                 node->SetActive(false);
         },
         {"mid@2", "end@4", "mid@8", "end@10"}},
        {"hidden and shown again by its end, as a pool hands it out at once",
         0.25,
         12,
         nullptr,
         [](const AnimationEvent& e, GameObject* node) {
             // The frame check limits this to one restart. Without it the "end" of frame 8 would
             // restart the clip too, and "mid@10" and "end@12" would follow within the 12 frames.
             if (e.name == "end" && Time::frameCount() == 4) {
                 node->SetActive(false);
                 node->SetActive(true);
             }
         },
         {"mid@2", "end@4", "mid@6", "end@8"}},
        {"played from its end",
         0.25,
         4,
         [](int f, GameObject*, Animator* a) {
             // Starting at the very end still raises "end" in the next step, but not "mid", which
             // lies before the starting point.
             if (f == 1)
                 a->Play("Burst", 1);
         },
         nullptr,
         {"end@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected names count frames from the start of their own case, so each case needs a
        // world of its own.
        testing::World world(testing::WorldOptions{.frameTime = c.frameTime});
        GameObject* node = GameObject::Create("Effect");
        auto* heard = node->AddComponent<Heard>();
        auto* animator = node->AddComponent<Animator>();
        animator->SetController(AnimatorController::Parse(kBurst, "Burst.controller.xml"));
        // The table is built before any node exists, so the node is handed to the case's function
        // here.
        if (c.onEvent)
            heard->then = [&](const AnimationEvent& e) { c.onEvent(e, node); };
        // Counting from 1 makes f the frame number that events of this step carry. The hook runs
        // before the step and so still sees frame f - 1, which is why an advance at f = 1 is heard
        // as frame 0.
        for (int f = 1; f <= c.frames; ++f) {
            if (c.before)
                c.before(f, node, animator);
            world.Step();
        }
        EXPECT_EQ(heard->seen, c.expected);
    }
}

std::shared_ptr<AnimatorController> Controller(std::string_view xml) {
    return AnimatorController::Parse(xml, "Survey.controller.xml");
}

// The survey reads what could play without stepping the world: one row for each state of each
// animator at or below the given node, and whether its clip holds the named event.
TEST(AnimEvents, TheSurveyListsWhatEachAnimatorPlaysAndWhatItRaises) {
    testing::World world;
    GameObject* root = GameObject::Create("Effect");
    // "Show" is the default and leads on to "Idle", while nothing leads to "After". That gives one
    // state that plays at once, one reached through next, and one that only a call to Play could
    // reach.
    root->AddComponent<Animator>()->SetController(Controller(R"(<controller default="Show">
      <state name="Show" next="Idle"><clip name="show" length="0.5"/></state>
      <state name="Idle"><clip name="idle" length="1" loop="true"><event time="1" name="end"/></clip></state>
      <state name="After"><clip name="after" length="1"><event time="1" name="end"/></clip></state>
    </controller>)"));
    // This node has no animator. It adds no row of its own but still appears in the path of the
    // node below it.
    GameObject* glow = GameObject::Create("Glow", root->transform());
    GameObject* spark = GameObject::Create("Spark", glow->transform());
    // Hidden before its animator is added, to show that the survey also covers inactive nodes.
    spark->SetActive(false);
    spark->AddComponent<Animator>()->SetController(Controller(R"(<controller>
      <state name="Flash"><clip name="flash" length="0.2"><event time="0.2" name="end"/></clip></state>
    </controller>)"));

    const std::vector<AnimatorClipRow> rows = ListAnimatorClips(*root, "end");
    struct Row {
        const char* nodePath;
        const char* state;
        const char* clip;
        bool loop, playsOnEnable, raises;
    };
    // Rows come parent first, then in the order the states are written. Paths are relative to the
    // surveyed node, which is itself the empty path. "Idle" counts as playing on enable because
    // "Show" leads there; "After" raises the event but is never reached that way.
    const Row expected[] = {
        {"", "Show", "show", false, true, false},
        {"", "Idle", "idle", true, true, true},
        {"", "After", "after", false, false, true},
        {"Glow/Spark", "Flash", "flash", false, true, true},
    };
    // The loop below indexes both lists by the number of rows, so a longer result has to stop the
    // test here rather than read past the expected table.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].nodePath, expected[i].nodePath);
        EXPECT_EQ(rows[i].state, expected[i].state);
        EXPECT_EQ(rows[i].clip, expected[i].clip);
        EXPECT_EQ(rows[i].loop, expected[i].loop);
        EXPECT_EQ(rows[i].playsOnEnable, expected[i].playsOnEnable);
        EXPECT_EQ(rows[i].raises, expected[i].raises);
    }
    // Below a node, for another event.
    const std::vector<AnimatorClipRow> below = ListAnimatorClips(*glow, "mid");
    // Surveying from "Glow" leaves out the root's three states and shortens the path to "Spark".
    // Its clip has only "end", so asking for "mid" gives a row that does not raise it.
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].nodePath, "Spark");
    EXPECT_FALSE(below[0].raises);
}

}  // namespace
}  // namespace ge
