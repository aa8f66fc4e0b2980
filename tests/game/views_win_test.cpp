// The win panel and the win effect on their shipped templates: the score
// count, the stars and the record badge one after another, the buttons that
// act once per showing, a close that cuts the reveal, and the effect's
// callback that runs once however the effect ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/level/win_effect_view.h"
#include "game/level/win_view.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/text.h"
#include "views_fixture.h"

namespace {

using RareDaros::Quillory::Game::WinEffectView;
using RareDaros::Quillory::Game::WinView;

// Opens the win panel by name through the UI manager and counts how often its two callbacks run.
class WinViewTest : public viewstest::ViewsScene {
protected:
    void SetUp() override {
        ViewsScene::SetUp();
        win = Widget<WinView>("WinClearView");
    }
    // Game time, which moves with the world's steps, so the measured delays do not depend on how
    // fast the machine runs.
    double Now() { return world.runtime().time().time; }
    std::string Score() {
        return Node(*win, "Content/Score/Text")->GetComponent<ge::Text>()->text();
    }
    // Counts since the list was last cleared, across showings, so a test that shows the panel
    // again clears the list first.
    int Count(const std::string& sound) {
        return static_cast<int>(std::count(audio.sounds.begin(), audio.sounds.end(), sound));
    }
    // Uses a score of 100, which counts up by 4 a step. The two counters keep adding up over
    // showings until a test resets them.
    void ShowPlain(int stars = 3, bool record = false, bool last = false) {
        win->Show(
            last, 100, stars, record, [this] { ++nexts; }, [this] { ++closes; });
    }
    WinView* win = nullptr;
    int nexts = 0;
    int closes = 0;
};

// What a player sees change, in order.
std::vector<std::string> Changes(const std::vector<std::string>& texts) {
    // Drops only repeats that follow each other: 0, 1, 1, 1, 1, 2 becomes 0, 1, 2. A value that
    // came back later would be kept and so be noticed.
    std::vector<std::string> seen;
    for (const std::string& t : texts)
        if (seen.empty() || seen.back() != t)
            seen.push_back(t);
    return seen;
}

TEST_F(WinViewTest, TheScoreCountsUpInTwentyFiveStepsAndEndsOnTheScore) {
    struct Row {
        int score;
        std::vector<std::string> first;  // the first step values
    };
    // Step n shows score * n / 25, rounded. For 7 that is 0.28, 0.56, 0.84, 1.12, 1.4 and 1.68,
    // giving 0, 1, 1, 1, 1, 2; for 123457 the second step is 9876.56, shown as 9877.
    const Row rows[] = {
        {1000, {"40", "80", "120"}},
        {7, {"0", "1", "1", "1", "1", "2"}},
        {0, {}},
        {123457, {"4938", "9877"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.score);
        std::vector<std::string> steps;
        // A score of 0 yields no steps here; the comparison below then expects a constant 0.
        for (int step = 1; row.score > 0 && step <= WinView::kScoreSteps; ++step)
            steps.push_back(std::to_string(WinView::ScoreAtStep(row.score, step)));
        // Guards the range built below, which would otherwise run past the end of steps.
        ASSERT_GE(steps.size(), row.first.size());
        EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + row.first.size()),
                  row.first);

        win->Show(false, row.score, 0, false, nullptr, nullptr);
        // Read before any frame runs, so the first step must already be on screen when Show
        // returns; a leading 0 for the score 1000 would fail.
        std::vector<std::string> texts{Score()};
        for (int frame = 0; frame < 90; ++frame) {
            world.Step();
            texts.push_back(Score());
        }
        // Compares the order of values and not their timing, so a step may last any number of
        // frames but must not be skipped.
        EXPECT_EQ(Changes(texts), Changes(steps.empty() ? std::vector<std::string>{"0"} : steps));
        EXPECT_EQ(texts.back(), std::to_string(row.score));
        win->Close();
    }
    // Exactly 25 steps, the last one the score itself; halves round away
    // from zero.
    EXPECT_EQ(WinView::ScoreAtStep(1000, 24), 960);
    EXPECT_EQ(WinView::ScoreAtStep(1000, 25), 1000);
    EXPECT_EQ(WinView::ScoreAtStep(50, 1), 2);
    EXPECT_EQ(WinView::ScoreAtStep(7, 25), 7);
}

TEST_F(WinViewTest, StarsFollowEachOtherAndTheBadgeComesLast) {
    struct Row {
        int stars;
        bool record;
        double badgeAt;  // seconds after Show; < 0: never
    };
    // Star i appears at 0.6 * i seconds and the badge one interval after the last star, so at 0.6
    // * stars: 1.8 for three stars, and at once for none. Each of them sounds 0.4 seconds after it
    // appears.
    const Row rows[] = {
        {3, true, 1.8}, {1, true, 0.6}, {0, true, 0.0}, {2, false, -1}, {0, false, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.stars) + (row.record ? " with record" : ""));
        audio.sounds.clear();
        const double start = Now();
        ShowPlain(row.stars, row.record);
        // A star's -1 means it has not been seen yet; the lists stay empty until something
        // happens.
        std::vector<double> shownAt(3, -1), soundAt, badgeAt, comboAt;
        // Looks before stepping, so pass 0 catches what Show does at once. The 200 frames outlast
        // the latest event, the badge's sound at 2.2 seconds.
        for (int frame = 0; frame <= 200; ++frame) {
            for (int i = 0; i < 3; ++i)
                if (shownAt[i] < 0 && Shown(*win, "Content/Stars/Stars" + std::to_string(i)))
                    shownAt[i] = Now() - start;
            if (badgeAt.empty() && Shown(*win, "Content/NewRecord"))
                badgeAt.push_back(Now() - start);
            // A loop and not an if, so that two sounds within one frame would both be recorded.
            while (static_cast<int>(soundAt.size()) < Count("star_get"))
                soundAt.push_back(Now() - start);
            while (static_cast<int>(comboAt.size()) < Count("combe2"))
                comboAt.push_back(Now() - start);
            world.Step();
        }
        // One frame plus a little for rounding. Appearances may be two frames off and sounds
        // three, since they follow a further wait.
        const double frame = 1.0 / 60 + 1e-6;
        for (int i = 0; i < 3; ++i) {
            if (i < row.stars)
                EXPECT_NEAR(shownAt[i], 0.6 * i, 2 * frame) << "star " << i;
            else
                EXPECT_LT(shownAt[i], 0) << "star " << i;
        }
        // An exact count catches extra sounds and also makes the indexing below valid.
        ASSERT_EQ(static_cast<int>(soundAt.size()), row.stars);
        for (int i = 0; i < row.stars; ++i)
            EXPECT_NEAR(soundAt[i], 0.6 * i + 0.4, 3 * frame) << "sound " << i;
        if (row.badgeAt < 0) {
            EXPECT_TRUE(badgeAt.empty());
            EXPECT_TRUE(comboAt.empty());
        } else {
            ASSERT_EQ(badgeAt.size(), 1u);
            EXPECT_NEAR(badgeAt[0], row.badgeAt, 2 * frame);
            ASSERT_EQ(comboAt.size(), 1u);
            EXPECT_NEAR(comboAt[0], row.badgeAt + 0.4, 3 * frame);
        }
        // Every shown star ends at its rest size.
        for (int i = 0; i < row.stars; ++i)
            EXPECT_NEAR(
                Node(*win, "Content/Stars/Stars" + std::to_string(i))->transform()->localScale().x,
                1.0f, 1e-4f);
        win->Close();
    }
}

TEST_F(WinViewTest, EachStarsBurstIsOnForItsDurationAndAThirdOfASecond) {
    ShowPlain(1);
    ge::GameObject* burst = Node(*win, "Content/Stars/Stars0/StarParticle");
    // Taken from the template, so the waits below follow its particle settings.
    const float duration = burst->GetComponent<ge::ParticleSystem>()->main.duration;
    world.StepSeconds(0.3);
    EXPECT_FALSE(burst->activeInHierarchy());
    world.StepSeconds(0.15);
    EXPECT_TRUE(burst->activeInHierarchy());
    // The burst starts at about 0.4 and stays for its duration plus a third of a second, so until
    // about duration + 0.73. This check falls at duration + 0.65, still on, and the next at
    // duration + 0.85, off.
    world.StepSeconds(duration + 0.2);
    EXPECT_TRUE(burst->activeSelf());
    world.StepSeconds(0.2);
    EXPECT_FALSE(burst->activeSelf());
}

TEST_F(WinViewTest, TheLastLevelShowsConfirmInsteadOfNext) {
    // The same panel is shown both ways, so the second showing must also undo the button choice of
    // the first.
    for (bool last : {true, false}) {
        SCOPED_TRACE(last);
        ShowPlain(3, false, last);
        EXPECT_EQ(Shown(*win, "Content/BtnConfirm"), last);
        EXPECT_EQ(Shown(*win, "Content/BtnNext"), !last);
        EXPECT_TRUE(Shown(*win, "Content/Close"));
        win->Close();
    }
}

// A second tap, or a tap on another button, does nothing until the next
// showing: the way back to the map runs once.
TEST_F(WinViewTest, ButtonsActOncePerShowing) {
    struct Row {
        bool last;
        std::vector<const char*> taps;
        int nexts, closes;
    };
    // Confirm takes the place of Next and runs the same callback, so the last row counts one next.
    // In the other rows the first button tapped decides, and later taps change nothing.
    const Row rows[] = {
        {false, {"Content/BtnNext", "Content/BtnNext"}, 1, 0},
        {false, {"Content/BtnNext", "Content/Close"}, 1, 0},
        {false, {"Content/Close", "Content/BtnNext", "Content/Close"}, 0, 1},
        {true, {"Content/BtnConfirm", "Content/BtnConfirm", "Content/Close"}, 1, 0},
    };
    for (const Row& row : rows) {
        nexts = closes = 0;
        // No row closes the panel itself, so it is Show that makes the buttons answer again.
        ShowPlain(0, false, row.last);
        for (const char* button : row.taps)
            ui.Tap(PathOf(*win, button));
        EXPECT_EQ(nexts, row.nexts) << row.taps[0];
        EXPECT_EQ(closes, row.closes) << row.taps[0];
    }
    // The next showing answers again.
    nexts = closes = 0;
    ShowPlain(0);
    ui.Tap(PathOf(*win, "Content/Close"));
    EXPECT_EQ(closes, 1);
}

TEST_F(WinViewTest, ACloseDuringTheRevealStopsStarsSoundsAndBursts) {
    ShowPlain(3, true);
    world.StepSeconds(0.7);  // star 0 landed, star 1 growing
    ASSERT_EQ(Count("star_get"), 1);
    win->Close();
    EXPECT_FALSE(win->activeSelf());
    // Longer than the 2.2 seconds a full reveal takes, so anything still running would have made
    // its sound by now.
    world.StepSeconds(3.0);
    EXPECT_EQ(Count("star_get"), 1);
    EXPECT_EQ(Count("combe2"), 0);
    EXPECT_FALSE(Node(*win, "Content/Stars/Stars2")->activeSelf());
    EXPECT_FALSE(Node(*win, "Content/NewRecord")->activeSelf());
    // Star 0's burst was already on when the panel closed, so Close has to switch it off and not
    // merely prevent later ones.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(
            Node(*win, "Content/Stars/Stars" + std::to_string(i) + "/StarParticle")->activeSelf())
            << i;
    // A new showing starts over with everything hidden and plays it all.
    audio.sounds.clear();
    ShowPlain(3, true);
    EXPECT_EQ(Score(), "4");  // the first of the 25 steps to 100
    EXPECT_FALSE(Node(*win, "Content/Stars/Stars1")->activeSelf());
    // Past the badge's sound at 2.2 seconds, so the second reveal is complete.
    world.StepSeconds(2.5);
    EXPECT_EQ(Count("star_get"), 3);
    EXPECT_EQ(Count("combe2"), 1);
    EXPECT_EQ(Score(), "100");
}

// Holds the effect as a panel under the normal root; no test here shows it until it calls Show
// itself.
class WinEffectTest : public viewstest::ViewsScene {
protected:
    void SetUp() override {
        ViewsScene::SetUp();
        effect = Panel<WinEffectView>("Prefabs/Game/WinEffectView");
    }
    double Now() { return world.runtime().time().time; }
    WinEffectView* effect = nullptr;
};

TEST_F(WinEffectTest, PlaysTwoSecondsShrinksAwayAndCallsBackOnce) {
    ASSERT_NE(effect->anim(), nullptr);
    // The second showing proves that the scale, shrunk by the first, is set back to 1.
    for (int showing = 0; showing < 2; ++showing) {
        int ends = 0;
        double endedAt = -1;
        const double start = Now();
        effect->Show([&] {
            ++ends;
            endedAt = Now() - start;
        });
        EXPECT_EQ(effect->transform()->localScale().x, 1.0f);
        // Just after the two seconds of play: the shrink has begun but not ended, so the effect is
        // smaller and still active.
        world.StepSeconds(2.05);
        EXPECT_TRUE(effect->activeSelf());
        EXPECT_LT(effect->transform()->localScale().x, 1.0f);
        world.StepSeconds(1.0);
        EXPECT_EQ(ends, 1);
        // Two seconds of play and 0.2 of shrinking, give or take two frames.
        EXPECT_NEAR(endedAt, 2.2, 2.0 / 60);
        EXPECT_FALSE(effect->activeSelf());
    }
}

TEST_F(WinEffectTest, TheCallbackRunsOnceAlsoWhenClosedOrStoppedEarly) {
    struct Row {
        const char* name;
        double at;
        std::function<void()> interrupt;
    };
    // The times fall on both sides of the two-second mark, so play and shrink are each cut short.
    // In the last row the new showing brings no callback of its own, so the single call must
    // belong to the showing it replaces.
    const Row rows[] = {
        {"closed while playing", 1.0, [this] { effect->Close(); }},
        {"closed while shrinking", 2.1, [this] { effect->Close(); }},
        {"routine stopped", 1.0, [this] { effect->StopOwnCoroutines(); }},
        {"shown again", 1.0, [this] { effect->Show(nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int ends = 0;
        effect->Show([&] { ++ends; });
        world.StepSeconds(row.at);
        EXPECT_EQ(ends, 0);
        row.interrupt();
        // Checked before another frame runs: the interruption itself must make the call.
        EXPECT_EQ(ends, 1);
        // Outlasts a full showing of 2.2 seconds, so a second call would be seen, and the effect
        // shown again has time to end by itself.
        world.StepSeconds(3.0);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(effect->activeSelf());
    }
}

TEST_F(WinEffectTest, APlainShowIsACoverThatStaysUntilClosed) {
    effect->Show();
    // Well past the 2.2 seconds after which a showing with a callback argument would have shrunk
    // and gone.
    world.StepSeconds(3.0);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_EQ(effect->transform()->localScale().x, 1.0f);
    effect->Close();
    EXPECT_FALSE(effect->activeSelf());
}

}  // namespace
