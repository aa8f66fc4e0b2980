// Timing of frame-stepped routines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/testing/testing.h"

namespace {

using ge::Routine;
using Lines = std::vector<std::string>;

// Empty on purpose: a routine needs a behaviour to run on, and nothing else here may act during a
// frame.
class Host : public ge::Behaviour {};

// The routines below write what they did and the frame they did it in to a shared list, such as
// "step0@0", and the tests compare that list. The world is a member, so it is ready before the
// constructor body creates the host in it.
class Routines : public ::testing::Test {
public:
    Routines() {
        go = ge::GameObject::Create("host");
        host = go->AddComponent<Host>();
    }
    // Frame number at which each step ran.
    std::string At(const std::string& what) {
        return what + "@" + std::to_string(ge::Time::frameCount());
    }
    // Empties the list as it hands it over, so each check sees only what was written since the
    // last one.
    Lines Take() { return std::exchange(lines, {}); }

    // Writes a line and gives up the frame n times, then writes the end without waiting: started
    // in frame 0 with n = 2 it gives step0@0, step1@1, end@2.
    Routine Steps(int n) {
        for (int i = 0; i < n; ++i) {
            lines.push_back(At("step" + std::to_string(i)));
            co_await ge::NextFrame{};
        }
        lines.push_back(At("end"));
    }
    Routine Parent() {
        lines.push_back(At("parent-before"));
        co_await Steps(1);
        lines.push_back(At("parent-after"));
    }
    Routine Throws() {
        lines.push_back(At("throws-first"));
        co_await ge::NextFrame{};
        throw ge::InvalidOperationException("broken step");
    }
    Routine WaitSeconds(float s) {
        co_await ge::WaitForSeconds{s};
        lines.push_back(At("waited"));
    }

    ge::testing::World world;
    ge::GameObject* go;
    Host* host;
    Lines lines;
};

TEST_F(Routines, FirstStepRunsInsideStartThenOncePerFrame) {
    host->StartCoroutine(Steps(2));
    EXPECT_EQ(Take(), (Lines{"step0@0"}));
    world.Step();
    EXPECT_EQ(Take(), (Lines{"step1@1"}));
    world.Step();
    EXPECT_EQ(Take(), (Lines{"end@2"}));
}

TEST_F(Routines, NestedRoutineStartsAtOnceAndParentGoesOnInTheSameFrame) {
    host->StartCoroutine(Parent());
    EXPECT_EQ(Take(), (Lines{"parent-before@0", "step0@0"}));
    world.Step();
    // The child's end and the parent's next line carry the same frame number: no frame is lost on
    // the way back.
    EXPECT_EQ(Take(), (Lines{"end@1", "parent-after@1"}));
}

TEST_F(Routines, Waits) {
    struct Case {
        const char* name;
        // The flag is handed over by reference, so the routine's condition and the release
        // function look at the same variable.
        std::function<Routine(Routines&, bool&)> make;
        std::function<void(Routines&, bool&)> release;  // run before each frame
        int expectedFrame;                              // frame the routine goes on in
    };
    // At 60 frames a second, 0.1 s of game time have passed after frame 6.
    const Case cases[] = {
        {"seconds", [](Routines& t, bool&) { return t.WaitSeconds(0.1f); }, nullptr, 6},
        {"until-true-at-once",
         [](Routines& t, bool&) -> Routine {
             // Already true, so the routine never gives up the frame and writes its line inside
             // StartCoroutine, in frame 0.
             co_await ge::WaitUntil{[] { return true; }};
             t.lines.push_back(t.At("waited"));
         },
         nullptr, 0},
        {"until-flag",
         [](Routines& t, bool& flag) -> Routine {
             // Release runs before the step and sees the count of the frame just past: at count 2
             // it sets the flag, and the step that follows is frame 3. The case below works alike:
             // the flag falls at count 4 and the routine goes on in frame 5.
             co_await ge::WaitUntil{[&flag] { return flag; }};
             t.lines.push_back(t.At("waited"));
         },
         [](Routines&, bool& flag) { flag = ge::Time::frameCount() >= 2; }, 3},
        {"while-flag",
         [](Routines& t, bool& flag) -> Routine {
             // The flag starts out false, so without this the wait would be over at once.
             flag = true;
             co_await ge::WaitWhile{[&flag] { return flag; }};
             t.lines.push_back(t.At("waited"));
         },
         [](Routines&, bool& flag) { flag = ge::Time::frameCount() < 4; }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both clocks go back to zero because the cases share one world and their expected frames
        // count from the start.
        world.runtime().time().frameCount = 0;
        world.runtime().time().time = 0;
        bool flag = false;
        host->StartCoroutine(c.make(*this, flag));
        // Stops at the first line written, or after 10 frames, so a routine that never goes on
        // fails the check instead of hanging the test.
        for (int i = 0; i < 10 && lines.empty(); ++i) {
            if (c.release)
                c.release(*this, flag);
            world.Step();
        }
        EXPECT_EQ(Take(), (Lines{"waited@" + std::to_string(c.expectedFrame)}));
    }
}

TEST_F(Routines, AwaitsAnAsyncOperation) {
    auto op = std::make_shared<ge::AsyncOperation>();
    // The values come in as parameters and not as captures. Parameters are kept in the coroutine's
    // own frame, while captures would die with the lambda object at the end of this statement,
    // with the routine still waiting.
    host->StartCoroutine([](Routines& t, std::shared_ptr<ge::AsyncOperation> o) -> Routine {
        co_await o;
        t.lines.push_back(t.At("loaded"));
    }(*this, op));
    world.Step(2);
    EXPECT_TRUE(lines.empty());
    // Finishing does not run the routine on the spot: frame 2 is over, and the line appears with
    // the next step, as frame 3.
    op->Finish();
    world.Step();
    EXPECT_EQ(Take(), (Lines{"loaded@3"}));
}

TEST_F(Routines, StopByHandle) {
    auto h = host->StartCoroutine(Steps(5));
    world.Step();
    EXPECT_TRUE(h.running());
    host->StopCoroutine(h);
    EXPECT_FALSE(h.running());
    // Steps(5) had more to write, so any line from these frames would mean the stopped routine
    // still ran.
    world.Step(3);
    EXPECT_EQ(Take(), (Lines{"step0@0", "step1@1"}));
}

TEST_F(Routines, HostDeactivatedOrDestroyedMidWaitEndsTheRoutine) {
    struct Case {
        const char* name;
        std::function<void(Routines&)> kill;
    };
    const Case cases[] = {
        {"deactivated", [](Routines& t) { t.go->SetActive(false); }},
        {"behaviour destroyed", [](Routines& t) { ge::DestroyImmediate(t.host); }},
        {"object destroyed at end of frame", [](Routines& t) { ge::Destroy(t.go); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case switched off or destroyed its host, so each case starts with a new
        // one.
        go = ge::GameObject::Create("host");
        host = go->AddComponent<Host>();
        // The wait lasts 0.05 s, 3 frames at 60 a second. The host goes after the first, and the
        // 10 frames that follow are ample for the line to appear if the routine had lived on.
        auto h = host->StartCoroutine(WaitSeconds(0.05f));
        world.Step();
        c.kill(*this);
        world.Step(10);
        EXPECT_FALSE(h.running());
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(Routines, StartOnInactiveObjectFailsWithLog) {
    go->SetActive(false);
    // The first step normally runs inside this call, so the empty list shows that the routine was
    // not entered at all.
    auto h = host->StartCoroutine(Steps(1));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(world.log().Contains("Coroutine couldn't be started"));
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
    auto bad = host->StartCoroutine(Throws());
    auto good = host->StartCoroutine(Steps(3));
    // The throw comes in frame 1. It must not come out of Step or disturb the other routine, which
    // runs on to its end in frame 3.
    world.Step(4);
    EXPECT_FALSE(bad.running());
    EXPECT_EQ(Take(), (Lines{"throws-first@0", "step0@0", "step1@1", "step2@2", "end@3"}));
    EXPECT_TRUE(world.log().Contains("broken step"));
}

TEST_F(Routines, WaitingOnAnotherRoutine) {
    auto other = host->StartCoroutine(Steps(2));
    host->StartCoroutine([](Routines& t, ge::RoutineHandle h) -> Routine {
        co_await h;
        t.lines.push_back(t.At("other-done"));
    }(*this, other));
    world.Step(3);
    // The waiting routine goes on in the same frame in which the other one ends.
    EXPECT_EQ(Take(), (Lines{"step0@0", "step1@1", "end@2", "other-done@2"}));
}

// Runs a given function once, from inside Update, so a test can act in the middle of a frame.
class Starter : public ge::Behaviour {
public:
    std::function<void(Starter&)> onUpdate;

protected:
    void Update() override {
        if (onUpdate)
            onUpdate(*this);
        // Cleared after the call, so the function runs in one frame only; a new one set from
        // inside the call would be lost too.
        onUpdate = nullptr;
    }
};

TEST_F(Routines, StartedFromUpdateWaitsForTheNextFrame) {
    auto* starter = go->AddComponent<Starter>();
    starter->onUpdate = [this](Starter& s) { s.StartCoroutine(Steps(1)); };
    world.Step();
    // The first step runs within the Update that started it, in frame 1. The routine must not be
    // moved on a second time in that frame, or "end" would show here as well.
    EXPECT_EQ(Take(), (Lines{"step0@1"}));
    world.Step();
    EXPECT_EQ(Take(), (Lines{"end@2"}));
}

TEST_F(Routines, AwaitablesHoldingCapturesAreDestroyedOnce) {
    auto flag = std::make_shared<bool>(false);
    std::weak_ptr<bool> watch = flag;
    // The routine's parameter and the captures in its conditions each hold a share of the flag, so
    // the weak pointer expires only when all of them are gone.
    host->StartCoroutine([](std::shared_ptr<bool> f) -> Routine {
        co_await ge::WaitUntil{[f] { return *f; }};
        co_await ge::WaitWhile{[f] { return !*f; }};
    }(flag));
    world.Step();
    *flag = true;
    // Gives up the test's own share, after the flag's last write, so that only the routine keeps
    // it alive.
    flag.reset();
    world.Step(2);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Routines, LocalsAreDestroyedWhenStopped) {
    auto alive = std::make_shared<int>(1);
    std::weak_ptr<int> watch = alive;
    // The pointer is moved in, which leaves the routine as the only owner.
    auto h = host->StartCoroutine([](std::shared_ptr<int> keep) -> Routine {
        (void)keep;
        // Never true, so the routine can end only by being stopped.
        co_await ge::WaitUntil{[] { return false; }};
    }(std::move(alive)));
    EXPECT_FALSE(watch.expired());
    host->StopCoroutine(h);
    // Checked with no step in between: stopping must destroy the routine's frame at once, not at
    // the next update.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
