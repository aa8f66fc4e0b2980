// The dotted aiming line: how many dots a path needs, where each dot is at
// a given time, pooling, showing and hiding, colours and the length cap.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "gameengine/core/routine_scheduler.h"
#include "gameengine/core/runtime.h"
#include "launcher_fixture.h"

namespace {

using namespace launchertest;
using Path = std::vector<ge::Vector3>;

// Each test gets a fresh line from the constructor, since gtest builds a new fixture object per
// test. The tests feed it paths, step the world by frames and compare the dots with positions
// worked out by hand.
class AimLineTest : public LauncherScene {
protected:
    AimLineTest() { dots = AddDotLine(); }
    static Path Straight(float length) { return {{0, 0, 0}, {length, 0, 0}}; }
    // Dot positions depend on the clock, so expected values must use the time read here, with no
    // step between this read and the GetPoint calls.
    float Now() { return static_cast<float>(world.runtime().time().time); }
    std::shared_ptr<DotPolyLine> dots;
};

TEST_F(AimLineTest, OneDotPerHundredUnitsRoundedUp) {
    struct Case {
        float length;
        size_t dots;
    };
    // The count is the length divided by 100, rounded up: 750 gives 7.5 and so 8 dots, while an
    // exact 700 stays at 7 and a length of 1 still gets one dot.
    for (const Case& c : {Case{750, 8}, Case{700, 7}, Case{300, 3}, Case{550, 6}, Case{1, 1},
                          Case{100, 1}, Case{2400, 24}}) {
        SCOPED_TRACE(c.length);
        dots->SetPoints(Straight(c.length));
        EXPECT_EQ(dots->dots().size(), c.dots);
        EXPECT_FLOAT_EQ(dots->lineLength(), c.length);  // each path measured afresh
    }
}

TEST_F(AimLineTest, DotsComeFromThePoolAndTheFirstGoBack) {
    dots->SetPoints(Straight(300));
    // A copy, because the line's own list changes with the following SetPoints calls.
    const auto before = dots->dots();
    dots->SetPoints(Straight(550));
    // Going from 3 dots to 6 keeps the three in use and makes only three more.
    EXPECT_EQ(dots->pool().countAll(), 6);
    dots->SetPoints(Straight(300));
    ASSERT_EQ(dots->dots().size(), 3u);
    EXPECT_EQ(dots->pool().countInactive(), 3);
    // The first three of the list went back and were parked off the board.
    for (const auto& dot : before) {
        EXPECT_EQ(dot->localPosition(), DotPolyLine::kParkedPosition);
        EXPECT_EQ(dot->transform()->parent(), container);
    }
    dots->SetPoints(Straight(550));
    EXPECT_EQ(dots->pool().countAll(), 6);  // reused, none made
}

TEST_F(AimLineTest, DotsRunAlongThePathAndWrapAtItsEnd) {
    dots->SetPoints(Straight(750));
    const float t = Now();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Dots sit 100 apart and move 200 units a second. The cycle is 8 dots times 100, so 800
        // rather than the path's 750, which keeps the spacing even across the wrap. At t = 0.3 dot
        // 7 is at 760, past the end, and is drawn at 660, where dot 6 is.
        float a = std::fmod(100.0f * i + 200.0f * t, 800.0f);
        if (a > 750)
            a -= 100;  // beyond the drawn length: on top of the dot behind
        EXPECT_NEAR(dots->GetPoint(i).x, a, 1e-2f);
        EXPECT_EQ(dots->GetPoint(i).y, 0);
    }
    // A rebound: 500 up to the wall, 500 back; 600 along lies on the second leg.
    dots->SetPoints({{0, 0, 0}, {300, 400, 0}, {0, 800, 0}});
    world.StepSeconds(0);
    // Read again after the step, so that the formula and GetPoint share one time.
    const float time = Now();
    const int index = 0;
    // Both legs are 500 long (300 across, 400 up), so the cycle equals the path length and no dot
    // has to be pulled back. At 600 along, the point is 100 into the second leg: x = 240, y = 480.
    float a = std::fmod(200.0f * time, 1000.0f);
    const ge::Vector3 p = dots->GetPoint(index);
    if (a <= 500) {
        EXPECT_NEAR(p.x, 300 * a / 500, 0.05f);
    } else {
        EXPECT_NEAR(p.x, 300 - 300 * (a - 500) / 500, 0.05f);
        EXPECT_NEAR(p.y, 400 + 400 * (a - 500) / 500, 0.05f);
    }
}

TEST_F(AimLineTest, ShownDotsMoveEveryFrame) {
    dots->SetPoints({{0, 0, 0}, {300, 400, 0}, {0, 800, 0}});
    dots->Show();
    EXPECT_TRUE(dots->dots()[0]->gameObject()->activeSelf());
    EXPECT_EQ(dots->dots()[0]->localPosition(), dots->GetPoint(0));  // placed at once
    const ge::Vector3 first = dots->dots()[0]->localPosition();
    world.Step(3);
    EXPECT_NE(dots->dots()[0]->localPosition(), first);
    EXPECT_EQ(dots->dots()[0]->localPosition(), dots->GetPoint(0));

    dots->Hide();
    EXPECT_FALSE(dots->dots()[0]->gameObject()->activeSelf());
    // Hiding stops the routine that moves the dots, so this position must survive the next three
    // frames.
    const ge::Vector3 hidden = dots->dots()[0]->localPosition();
    world.Step(3);
    EXPECT_EQ(dots->dots()[0]->localPosition(), hidden);
    EXPECT_FALSE(dots->routineRunning());
}

TEST_F(AimLineTest, ShowTwiceRunsOneRoutineAndHideShowStartsAFreshOne) {
    // Steps one frame before counting, so the count is taken after the scheduler has run.
    // Comparing with the idle count leaves out routines that other objects own.
    auto routines = [this] {
        world.Step();
        return world.runtime().routines().count();
    };
    dots->SetPoints(Straight(400));
    const size_t idle = routines();
    dots->Show();
    EXPECT_EQ(routines(), idle + 1);
    dots->Show();
    EXPECT_EQ(routines(), idle + 1);
    dots->Hide();
    EXPECT_EQ(routines(), idle);
    dots->Show();
    EXPECT_TRUE(dots->routineRunning());
    EXPECT_EQ(routines(), idle + 1);
    // Dots added while shown are shown.
    dots->SetPoints(Straight(900));
    // The path grows from 4 dots to 9, so five of these joined after Show.
    for (const auto& dot : dots->dots())
        EXPECT_TRUE(dot->gameObject()->activeSelf());
}

TEST_F(AimLineTest, ColourShowsOneChildAndABadColourIsRandomPerDot) {
    dots->SetPoints(Straight(800));
    dots->SetLineColor(3);
    for (const auto& dot : dots->dots()) {
        for (int i = 0; i <= 5; ++i)
            EXPECT_EQ(
                dot->transform()->Find("Color" + std::to_string(i))->gameObject()->activeSelf(),
                i == 3);
    }
    std::set<int> seen;
    // Valid colours are 1 to 5; 0 and 6 lie just outside that range.
    for (int bad : {0, 6, -1}) {
        dots->SetLineColor(bad);
        for (const auto& dot : dots->dots()) {
            EXPECT_GE(dot->color(), 1);
            EXPECT_LE(dot->color(), 5);
            seen.insert(dot->color());
        }
    }
    EXPECT_GT(seen.size(), 2u);  // chosen dot by dot
}

TEST_F(AimLineTest, CapDrawsOnlyTheFirstStretch) {
    dots->EnableStaticLength();
    dots->SetPoints(Straight(1800));
    // The cap is 1500 units, hence 15 dots where the full 1800 would need 18.
    EXPECT_EQ(dots->dots().size(), 15u);
    // Twenty frames of movement, because the cap has to hold for moving dots and not only at the
    // start.
    for (int step = 0; step < 20; ++step) {
        world.Step();
        for (int i = 0; i < 15; ++i)
            EXPECT_LE(dots->GetPoint(i).x, 1500.0f + 1e-2f);
    }
    dots->DisableStaticLength();
    dots->SetPoints(Straight(1800));
    EXPECT_EQ(dots->dots().size(), 18u);
}

TEST_F(AimLineTest, ShortOrEmptyPathsAreHarmless) {
    dots->SetPoints(Straight(500));
    // Fewer than two points make no path: the call is ignored, and the 5 dots and length of 500
    // stay.
    dots->SetPoints({{1, 2, 0}});
    dots->SetPoints({});
    EXPECT_EQ(dots->dots().size(), 5u);
    EXPECT_FLOAT_EQ(dots->lineLength(), 500);
    // Two points on top of each other: no dots and no division by nothing.
    dots->SetPoints({{5, 5, 0}, {5, 5, 0}});
    // Unlike the short paths above, this one is accepted and replaces the old path; its length of
    // 0 needs no dots.
    EXPECT_TRUE(dots->dots().empty());
    const ge::Vector3 p = dots->GetPoint(0);
    EXPECT_EQ(p, ge::Vector3(0, 0, 0));
    // A zero-length leg inside a path.
    dots->SetPoints({{0, 0, 0}, {0, 0, 0}, {0, 300, 0}});
    // Dividing by the length of the empty first leg would give NaN, which this loop looks for in
    // all three dots.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(std::isnan(dots->GetPoint(i).y));
}

TEST_F(AimLineTest, AContainerWithoutTheDotTemplateIsRefused) {
    ge::GameObject* bare = ge::GameObject::Create("Bare");
    EXPECT_THROW(DotPolyLine{bare->transform()}, ge::ContentException);
    EXPECT_THROW(DotPolyLine{nullptr}, ge::ArgumentNullException);
}

}  // namespace
