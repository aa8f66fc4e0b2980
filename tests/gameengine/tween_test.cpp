// Tweens and sequences, stepped at 60 frames a second.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace {

using ge::Ease;
using ge::GameObject;
using ge::LoopType;
using ge::Sequence;
using ge::Transform;
using ge::Tween;
using ge::Vector2;
using ge::Vector3;
using Events = std::vector<std::string>;

// A new world starts at frame 0 and runs 60 frames a second by default, so in these tests a frame
// number divided by 60 is the time in seconds.
int Frame() {
    return ge::Time::frameCount();
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// For end values, which have to arrive exactly as they were given. Adding the whole difference to
// the start can round to a neighbouring float, and ExpectNear would let that pass.
void ExpectExactly(Vector3 actual, Vector3 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// ---- eases

struct EaseRow {
    // The argument for EaseFromNumber. The rows run from 0 upwards without gaps.
    int number;
    const char* name;
    double at03;  // the formula's value at t = 0.3
    double at07;
};

// Values from the textbook formulas, computed apart from the engine.
const EaseRow kEases[] = {
    {0, "Unset", 0.51, 0.91},  // the default, out-quad
    {1, "Linear", 0.3, 0.7},
    {2, "InSine", 0.1089935, 0.5460095},
    {3, "OutSine", 0.4539905, 0.8910065},
    {4, "InOutSine", 0.2061074, 0.7938926},
    {5, "InQuad", 0.09, 0.49},
    {6, "OutQuad", 0.51, 0.91},
    {7, "InOutQuad", 0.18, 0.82},
    {8, "InCubic", 0.027, 0.343},
    {9, "OutCubic", 0.657, 0.973},
    {10, "InOutCubic", 0.108, 0.892},
    {11, "InQuart", 0.0081, 0.2401},
    {12, "OutQuart", 0.7599, 0.9919},
    {13, "InOutQuart", 0.0648, 0.9352},
    {14, "InQuint", 0.00243, 0.16807},
    {15, "OutQuint", 0.83193, 0.99757},
    {16, "InOutQuint", 0.03888, 0.96112},
    {17, "InExpo", 0.0078125, 0.125},
    {18, "OutExpo", 0.875, 0.9921875},
    {19, "InOutExpo", 0.03125, 0.96875},
    {20, "InCirc", 0.0460608, 0.2858572},
    {21, "OutCirc", 0.7141428, 0.9539392},
    {22, "InOutCirc", 0.1, 0.9},
    {23, "InElastic", -0.00390625, 0.125},
    {24, "OutElastic", 0.875, 1.003906},
    {25, "InOutElastic", 0.02393889, 0.9760611},
    {26, "InBack", -0.08019954, 0.09286774},
    {27, "OutBack", 0.9071323, 1.0802},
    {28, "InOutBack", -0.07883348, 1.078833},
    {29, "InBounce", 0.069375, 0.319375},
    {30, "OutBounce", 0.680625, 0.930625},
    {31, "InOutBounce", 0.045, 0.955},
    {32, "Flash", 0.9, 0.1},
    {33, "InFlash", 0.48, 0.28},
    {34, "OutFlash", 0.72, 0.52},
    {35, "InOutFlash", 0.66, 0.34},
    {36, "Zero", 1, 1},
    {37, "Custom", 0.3, 0.7},  // linear until a curve is given
};

// The size check makes an ease added without a row fail here. Both ends are compared exactly
// because some formulas miss them: in-expo, 2^(10(t - 1)), would give 1/1024 at t = 0 where the
// test wants 0.
TEST(TweenEase, EveryNumberHitsItsEndsAndFollowsItsFormula) {
    ASSERT_EQ(std::size(kEases), static_cast<size_t>(ge::kEaseCount));
    for (const EaseRow& row : kEases) {
        SCOPED_TRACE(row.name);
        const std::optional<Ease> ease = ge::EaseFromNumber(row.number);
        ASSERT_TRUE(ease.has_value());
        EXPECT_EQ(ge::EaseName(*ease), row.name);
        // Zero jumps to the end value at once, so it is 1 even at the start.
        EXPECT_EQ(ge::EaseValue(*ease, 0), *ease == Ease::Zero ? 1.0f : 0.0f);
        EXPECT_EQ(ge::EaseValue(*ease, 1), 1.0f);
        EXPECT_NEAR(ge::EaseValue(*ease, 0.3f), row.at03, 2e-5);
        EXPECT_NEAR(ge::EaseValue(*ease, 0.7f), row.at07, 2e-5);
    }
    // -1 and the count are the nearest numbers outside the range on either side.
    EXPECT_FALSE(ge::EaseFromNumber(-1));
    EXPECT_FALSE(ge::EaseFromNumber(ge::kEaseCount));
}

// For the back eases the first parameter is the overshoot s. In-back is t * t * ((s + 1) * t - s),
// so s = 3 at 0.3 gives 0.09 * (1.2 - 3) = -0.162. With s = 0, out-back becomes 1 - 0.7^3 = 0.657,
// the plain cubic.
TEST(TweenEase, ParametersShapeBackElasticAndFlash) {
    struct Case {
        const char* name;
        Ease ease;
        float param;
        float period;
        double at03;
    };
    const Case cases[] = {
        {"back without overshoot is cubic", Ease::OutBack, 0, 0, 0.657},
        {"a larger overshoot dips further", Ease::InBack, 3, 0, -0.162},
        {"elastic amplitude and period", Ease::OutElastic, 2, 0.5f, 0.97386788},
        {"three flashes", Ease::Flash, 3, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ge::EaseValue(c.ease, 0.3f, c.param, c.period), c.at03, 2e-5);
        // Whatever the parameters, the end has to be exactly 1, or a tween would stop beside its
        // target value.
        EXPECT_EQ(ge::EaseValue(c.ease, 1, c.param, c.period), 1.0f);
    }
}

// ---- tweens in a world

class TweenTest : public ::testing::Test {
protected:
    // Make is static and can therefore run here, while the fixture is still being built.
    TweenTest() : tf(Make("mover")) {}
    static Transform* Make(const char* name) { return GameObject::Create(name)->transform(); }
    // Steps until frame `frame` has run.
    void StepTo(int frame) { world.Step(frame - Frame()); }

    // Declared before tf because members are built in the order of declaration: the world has to
    // exist when the initialiser of tf creates its object.
    ge::testing::World world;
    Transform* tf;
};

// At frame 29 out-quad has 1/900 of the way left, so x is about 10.29 and the tween must still be
// active. One frame later the end is compared without tolerance.
TEST_F(TweenTest, MoveReachesItsEndExactlyAtItsDurationWithTheDefaultEase) {
    const Vector3 start{1, 2, 3};
    const Vector3 end{10.3f, -20.7f, 0.1f};
    tf->SetLocalPosition(start);
    int completedAt = -1;
    Tween t = ge::DOLocalMove(tf, end, 0.5f).OnComplete([&] { completedAt = Frame(); });

    StepTo(15);
    // Half the time on out-quad is three quarters of the way.
    ExpectNear(tf->localPosition(), start + (end - start) * 0.75f);
    StepTo(29);
    EXPECT_NE(tf->localPosition().x, end.x);
    EXPECT_TRUE(t.IsActive());
    StepTo(30);
    ExpectExactly(tf->localPosition(), end);
    EXPECT_EQ(completedAt, 30);
    EXPECT_FALSE(t.IsActive());
    // The handle still answers after the tween has ended, and tells a completed tween apart from
    // one that is merely inactive.
    EXPECT_TRUE(t.IsComplete());
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// Not built on the fixture, because each row needs a world with its own frame time, made and
// dropped inside the loop.
TEST(TweenClock, EndsOnTheFrameThatReachesItsDurationAtAnyFrameRate) {
    struct Case {
        double frameTime;
        float duration;
        int frames;
    };
    // Single-precision frame times run a little short or long of the real
    // ones; neither may cost a frame.
    const Case cases[] = {
        {1.0 / 60, 0.5f, 30}, {0.02, 0.2f, 10}, {0.1, 0.3f, 3}, {1.0 / 30, 1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame time " << c.frameTime);
        ge::testing::World world({.frameTime = c.frameTime});
        int completedAt = -1;
        ge::DOScale(GameObject::Create()->transform(), 2.0f, c.duration).OnComplete([&] {
            completedAt = Frame();
        });
        // Two frames more than needed, so that a tween ending late reports the wrong frame instead
        // of -1.
        world.Step(c.frames + 2);
        EXPECT_EQ(completedAt, c.frames);
    }
}

// Each row makes its tween on a fresh child at local (1, 2, 3) under a parent at x = 100, so world
// and local results differ. All last half a second: still running after 29 frames, over after 30.
TEST_F(TweenTest, ShortcutsEndWhereTheySay) {
    struct Case {
        const char* name;
        std::function<Tween(Transform*)> make;
        std::function<void(Transform*)> check;
    };
    const Case cases[] = {
        {"world move under a moved parent",
         [](Transform* t) {
             return ge::DOMove(t, {5, 6, 7}, 0.5f);
         },
         [](Transform* t) {
             ExpectNear(t->position(), {5, 6, 7});
             // World x 5 less the parent's 100.
             ExpectNear(t->localPosition(), {-95, 6, 7});
         }},
        {"world x only", [](Transform* t) { return ge::DOMoveX(t, 5, 0.5f); },
         [](Transform* t) {
             // The y and z of the start, 2 and 3, have to come through a move of x alone.
             ExpectNear(t->position(), {5, 2, 3});
         }},
        {"local y only", [](Transform* t) { return ge::DOLocalMoveY(t, 9, 0.5f); },
         [](Transform* t) {
             ExpectExactly(t->localPosition(), {1, 9, 3});
         }},
        {"uniform scale", [](Transform* t) { return ge::DOScale(t, 2.5f, 0.5f); },
         [](Transform* t) {
             ExpectExactly(t->localScale(), {2.5f, 2.5f, 2.5f});
         }},
        {"scale z only", [](Transform* t) { return ge::DOScaleZ(t, 4, 0.5f); },
         [](Transform* t) {
             ExpectExactly(t->localScale(), {1, 1, 4});
         }},
        {"local rotation",
         [](Transform* t) {
             return ge::DOLocalRotate(t, {0, 0, 90}, 0.5f);
         },
         [](Transform* t) {
             ExpectNear(t->localEulerAngles(), {0, 0, 90}, 1e-2f);
         }},
        {"punch returns to the start",
         [](Transform* t) {
             return ge::DOPunchScale(t, {2, 2, 2}, 0.5f, 1, 1);
         },
         [](Transform* t) {
             // A punch has no end value of its own; it has to land exactly on the scale it began
             // with.
             ExpectExactly(t->localScale(), {1, 1, 1});
         }},
        {"local path",
         [](Transform* t) {
             // The path begins where the target stands, so the waypoints hold just the places to
             // go to.
             return ge::DOLocalPath(t, {{11, 2, 3}, {11, 12, 3}}, 0.5f);
         },
         [](Transform* t) {
             ExpectExactly(t->localPosition(), {11, 12, 3});
         }},
    };
    Transform* parent = Make("parent");
    parent->SetPosition({100, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = GameObject::Create(c.name, parent)->transform();
        t->SetLocalPosition({1, 2, 3});
        Tween tween = c.make(t);
        world.Step(29);
        EXPECT_TRUE(Tween::IsTweening(t));
        world.Step(1);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_FALSE(Tween::IsTweening(t));
        c.check(t);
    }
}

// The delay takes 15 frames and the move 30, which makes frame 45 the end. The start value is read
// when the delay is over: read at creation, where x is 0, it would give 5 at frame 30 instead of
// 30.
TEST_F(TweenTest, StartsAfterItsDelayFromWhereTheTargetIsThen) {
    int completedAt = -1;
    ge::DOLocalMoveX(tf, 10, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear).OnComplete([&] {
        completedAt = Frame();
    });
    tf->SetLocalPosition({100, 0, 0});
    StepTo(10);
    EXPECT_EQ(tf->localPosition().x, 100);
    // Moved again within the delay. The y of 1 is there to show that a tween of x does not write
    // the other axes.
    tf->SetLocalPosition({50, 1, 0});
    StepTo(30);
    // Started at frame 15 from 50: half way to 10, the other axes untouched.
    EXPECT_NEAR(tf->localPosition().x, 30, 1e-3);
    EXPECT_EQ(tf->localPosition().y, 1);
    StepTo(45);
    EXPECT_EQ(tf->localPosition().x, 10);
    EXPECT_EQ(completedAt, 45);
}

// The move is linear over 30 units in 30 frames, so within a forward loop x equals the frames
// played. Frame 40 is 10 frames into the second loop: 10 when it restarts, 20 when it runs back.
// An even number of yoyo loops ends at the start, an odd one at the end.
TEST_F(TweenTest, LoopsRestartOrRunBack) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<std::pair<int, float>> xAt;  // frame -> x
        int endFrame;
        float endX;
    };
    const Case cases[] = {
        {"restart twice", 2, LoopType::Restart, {{15, 15}, {40, 10}}, 60, 30},
        {"yoyo twice", 2, LoopType::Yoyo, {{15, 15}, {40, 20}}, 60, 0},
        {"yoyo three times", 3, LoopType::Yoyo, {{40, 20}, {75, 15}}, 90, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Frame();
        tf->SetLocalPosition({});
        std::vector<int> completed;
        Tween t = ge::DOLocalMoveX(tf, 30, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnComplete([&] { completed.push_back(Frame() - first); });
        for (auto [frame, x] : c.xAt) {
            StepTo(first + frame);
            EXPECT_NEAR(tf->localPosition().x, x, 1e-3) << "at frame " << frame;
        }
        StepTo(first + c.endFrame - 1);
        EXPECT_TRUE(t.IsActive());
        StepTo(first + c.endFrame);
        EXPECT_EQ(tf->localPosition().x, c.endX);
        // One entry only: OnComplete belongs to the whole tween and does not run at the end of
        // each loop.
        EXPECT_EQ(completed, std::vector<int>{c.endFrame});
        EXPECT_EQ(t.CompletedLoops(), c.loops);
    }
}

// -1 loops without end. Frame 310 is ten loops of 30 frames and 10 frames more, so x is 10;
// Complete then jumps to the end of the loop in progress, 30, and ends the tween.
TEST_F(TweenTest, EndlessLoopsRunUntilCompletedAtTheEndOfTheirLoop) {
    int completes = 0;
    Tween t = ge::DOLocalMoveX(tf, 30, 0.5f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] {
        ++completes;
    });
    StepTo(310);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(t.CompletedLoops(), 10);
    EXPECT_NEAR(tf->localPosition().x, 10, 1e-3);
    t.Complete();
    EXPECT_EQ(tf->localPosition().x, 30);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

// 0.1 seconds is 6 frames. Both calls at frame 20 reach a tween that is already over and must add
// no event.
TEST_F(TweenTest, OnCompleteRunsOnceAndOnKillOnceAfterIt) {
    Events events;
    Tween t = ge::DOScale(tf, 2.0f, 0.1f)
                  .OnComplete([&] { events.push_back("complete@" + std::to_string(Frame())); })
                  .OnKill([&] { events.push_back("kill@" + std::to_string(Frame())); });
    StepTo(20);
    t.Complete();
    t.Kill(true);
    EXPECT_EQ(events, (Events{"complete@6", "kill@6"}));
}

// Six frames in, the move is at 3.6 of 10 and the scale still waits for its delay, so a plain kill
// leaves both short of their ends. The kill callback runs twice in every row, also where the
// tweens are completed and where completion callbacks are suppressed.
TEST_F(TweenTest, KillAndCompleteByTargetOrId) {
    struct Case {
        const char* name;
        std::function<int(Transform*)> end;
        bool atEnd;
        int completes;
    };
    const Case cases[] = {
        {"kill", [](Transform* t) { return Tween::KillTweensOf(t); }, false, 0},
        {"kill completing", [](Transform* t) { return Tween::KillTweensOf(t, true); }, true, 2},
        {"complete", [](Transform* t) { return Tween::CompleteTweensOf(t); }, true, 2},
        {"complete without callbacks",
         [](Transform* t) { return Tween::CompleteTweensOf(t, false); }, true, 0},
        {"kill by id", [](Transform*) { return Tween::KillById(7); }, false, 0},
        {"complete by id", [](Transform*) { return Tween::CompleteById(7); }, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* target = Make("target");
        Transform* other = Make("other");
        int completes = 0;
        int kills = 0;
        // The parameter is a copy of the handle, yet the id and callbacks set through it reach the
        // caller's tween.
        auto count = [&](Tween t) {
            t.SetId(7).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
        };
        count(ge::DOLocalMoveX(target, 10, 0.5f));
        // Not started yet: completing it still starts it, then ends it.
        count(ge::DOScale(target, 2.0f, 1).SetDelay(1));
        // Another target and another id, so neither way of selecting may touch it. It has to
        // finish at its usual time, 6 + 24 = 30 frames.
        Tween bystander = ge::DOLocalMoveX(other, 10, 0.5f).SetId(8);
        world.Step(6);

        EXPECT_EQ(c.end(target), 2);
        EXPECT_EQ(target->localPosition().x == 10, c.atEnd);
        EXPECT_EQ(target->localScale().x == 2, c.atEnd);
        EXPECT_EQ(completes, c.completes);
        EXPECT_EQ(kills, 2);
        EXPECT_FALSE(Tween::IsTweening(target));
        EXPECT_TRUE(bystander.IsActive());
        world.Step(24);
        EXPECT_EQ(other->localPosition().x, 10);
    }
}

// Ending one tween inside a sequence does not shorten the timeline: with a completed at frame 6
// and b killed at frame 12, the sequence still completes at frame 30.
TEST_F(TweenTest, TargetOperationsReachTweensInsideASequenceWhichPlaysOn) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    int done = 0;
    Sequence s = Sequence::Create();
    s.Append(ge::DOLocalMoveX(a, 10, 0.5f)).Join(ge::DOLocalMoveY(b, 10, 0.5f)).OnComplete([&] {
        ++done;
    });
    world.Step(6);
    EXPECT_TRUE(Tween::IsTweening(a));
    EXPECT_EQ(Tween::CompleteTweensOf(a), 1);
    EXPECT_EQ(a->localPosition().x, 10);
    world.Step(6);
    EXPECT_EQ(Tween::KillTweensOf(b), 1);
    // Out-quad after 12 of 30 frames is 0.64, so b stops near 6.4. The later check shows that the
    // sequence does not write to it again.
    const float frozen = b->localPosition().y;
    EXPECT_GT(frozen, 0);
    EXPECT_LT(frozen, 10);
    StepTo(29);
    EXPECT_EQ(done, 0);
    StepTo(30);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->localPosition().x, 10);
    EXPECT_EQ(b->localPosition().y, frozen);
}

// Losing the target counts as a kill and not as a completion: OnKill runs once and OnComplete not
// at all. A sequence around the tween goes on with its other parts and still completes.
TEST_F(TweenTest, ADestroyedTargetEndsItsTweenQuietly) {
    struct Case {
        const char* name;
        bool immediate;
        bool inSequence;
    };
    const Case cases[] = {
        {"destroyed at the end of the frame", false, false},
        {"destroyed at once", true, false},
        {"inside a sequence", false, true},
        {"inside a sequence, at once", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* victim = GameObject::Create("victim");
        Transform* survivor = Make("survivor");
        int completes = 0;
        int kills = 0;
        int sequenceDone = 0;
        Tween t = ge::DOLocalMoveX(victim->transform(), 10, 0.5f)
                      .OnComplete([&] { ++completes; })
                      .OnKill([&] { ++kills; });
        // A generic tween bound to the object by target.
        float value = 0;
        // Its accessors touch only a local variable, so SetTarget is the one thing that ties it to
        // the object.
        Tween bound = Tween::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f)
                          .SetTarget(victim);
        if (c.inSequence) {
            Sequence s = Sequence::Create();
            s.Append(t).Join(ge::DOLocalMoveX(survivor, 10, 0.5f)).OnComplete([&] {
                ++sequenceDone;
            });
        }
        world.Step(5);
        if (c.immediate) {
            ge::DestroyImmediate(victim);
        } else {
            ge::Destroy(victim);
        }
        const float frozen = value;
        // Well past the 30 frames of a full run, so a tween that had survived would have completed
        // by now.
        world.Step(40);
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(bound.IsActive());
        // Destroy takes effect at the end of the frame, so one more update is allowed: from 0.306
        // after 5 frames to 0.36 after 6. A tween still running would go on to 1.
        EXPECT_LE(value - frozen, 0.1f);
        if (c.inSequence) {
            EXPECT_EQ(sequenceDone, 1);
            EXPECT_EQ(survivor->localPosition().x, 10);
        }
        // The callbacks hold references to locals of this loop body, so no tween may be left when
        // the row ends.
        EXPECT_EQ(Tween::ActiveCount(), 0);
    }
}

TEST_F(TweenTest, TimeScalesOfTheTweenAndTheGame) {
    struct Case {
        const char* name;
        float tweenScale;
        float gameScale;
        bool unscaled;
        int frames;  // until complete
    };
    const Case cases[] = {
        {"plain", 1, 1, false, 30},
        {"tween twice as fast", 2, 1, false, 15},
        {"tween half as fast", 0.5f, 1, false, 60},
        {"game half as fast", 1, 0.5f, false, 60},
        {"unscaled in a slow game", 1, 0.5f, true, 30},
        {"unscaled in a paused game", 1, 0, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ge::Time::SetTimeScale(c.gameScale);
        const int first = Frame();
        int completedAt = -1;
        ge::DOLocalMoveX(tf, 10, 0.5f)
            .SetTimeScale(c.tweenScale)
            .SetUnscaledTime(c.unscaled)
            .OnComplete([&] { completedAt = Frame(); });
        // Bounded, so a tween that never ends fails the check below instead of hanging the test.
        for (int i = 0; i < 100 && completedAt < 0; ++i)
            world.Step();
        EXPECT_EQ(completedAt - first, c.frames);
    }
    // The last row leaves the game's scale at 0.
    ge::Time::SetTimeScale(1);
}

// Paused frames do not count towards the duration. By frame 25, 15 of the 30 frames have been
// played; the other 15, at three times the speed, take 5 more.
TEST_F(TweenTest, TimeScaleAndPauseMayChangeWhilePlaying) {
    int completedAt = -1;
    Tween t = ge::DOLocalMoveX(tf, 10, 0.5f).OnComplete([&] { completedAt = Frame(); });
    StepTo(10);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    const float held = tf->localPosition().x;
    StepTo(20);
    EXPECT_EQ(tf->localPosition().x, held);
    t.Play();
    StepTo(25);  // 15 frames played, half the duration
    t.SetTimeScale(3);
    EXPECT_EQ(t.timeScale(), 3);
    StepTo(29);
    EXPECT_EQ(completedAt, -1);
    StepTo(30);  // the last quarter second at three times the speed
    EXPECT_EQ(completedAt, 30);
}

TEST_F(TweenTest, SequencePlacesTweensAndCallbacksOnOneTimeline) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    Transform* c = Make("c");
    Transform* d = Make("d");
    Events events;
    auto note = [&](const char* what) {
        // The text pointer is copied, since the parameter is gone when the callback runs, while
        // events is shared by reference. The inner brackets build a std::string first, as two
        // character pointers cannot be added.
        return [&events, what] { events.push_back(what + ("@" + std::to_string(Frame()))); };
    };
    Sequence s = Sequence::Create();
    // Append places a tween at the end of the timeline and Join beside the one appended before it.
    // As B runs to 0.4, C takes 0.4 to 0.6, and the interval carries the end to 1.1 seconds, frame
    // 66. Insert and InsertCallback take their own times and move nothing else.
    s.Append(ge::DOLocalMoveX(a, 10, 0.2f).OnComplete(note("A")))   // 0 .. 0.2
        .Join(ge::DOLocalMoveY(b, 10, 0.4f).OnComplete(note("B")))  // 0 .. 0.4
        .Append(ge::DOLocalMoveX(c, 10, 0.2f).SetEase(Ease::Linear).OnComplete(note("C")))
        .Insert(0.1f, ge::DOScale(d, 2.0f, 0.1f).OnComplete(note("D")))  // 0.1 .. 0.2
        .InsertCallback(0.3f,
                        [&, c] {
                            // Frame 18 is before C starts at frame 24, so C has to take this 5 as
                            // its start and not the 0 it had while the sequence was built.
                            events.push_back("moved@" + std::to_string(Frame()));
                            c->SetLocalPosition({5, 0, 0});
                        })
        .AppendInterval(0.5f)
        .AppendCallback(note("last"))
        .OnComplete(note("sequence"));
    EXPECT_NEAR(s.Duration(), 1.1f, 1e-6);

    StepTo(30);
    // C started at 0.4 s from where the callback put it, and is half way.
    EXPECT_NEAR(c->localPosition().x, 7.5f, 1e-3);
    StepTo(70);
    // At frame 66 the callback placed at the very end runs before the sequence's own OnComplete.
    EXPECT_EQ(events,
              (Events{"A@12", "D@12", "moved@18", "B@24", "C@36", "last@66", "sequence@66"}));
    EXPECT_FALSE(s.IsActive());
}

// One loop is 12 frames. The callback sits half way, and in the yoyo row it runs on the way back
// too, which gives two calls in two loops.
TEST_F(TweenTest, LoopingSequencesReplayTheirCallbacksAndTweens) {
    struct Case {
        const char* name;
        LoopType type;
        int loops;
        int endFrame;
        float endX;
        int callbacks;  // runs of the callback at 0.1 s
    };
    const Case cases[] = {
        {"restart", LoopType::Restart, 3, 36, 10, 3},
        {"yoyo", LoopType::Yoyo, 2, 24, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Frame();
        tf->SetLocalPosition({});
        int calls = 0;
        int completedAt = -1;
        Sequence s = Sequence::Create();
        s.Append(ge::DOLocalMoveX(tf, 10, 0.2f).SetEase(Ease::Linear))
            .InsertCallback(0.1f, [&] { ++calls; })
            .SetLoops(c.loops, c.type)
            .OnComplete([&] { completedAt = Frame() - first; });
        StepTo(first + 13);  // just into the second loop
        // One frame into the second loop x is 10/12 after a restart, or the same distance below 10
        // when running back. Either way the distance is under 1.
        EXPECT_LT(c.type == LoopType::Restart ? tf->localPosition().x : 10 - tf->localPosition().x,
                  1);
        StepTo(first + c.endFrame);
        EXPECT_EQ(tf->localPosition().x, c.endX);
        EXPECT_EQ(calls, c.callbacks);
        EXPECT_EQ(completedAt, c.endFrame);
    }
}

// A refused tween leaves a message in the log and the sequence as it was, so its duration stays 0.
TEST_F(TweenTest, SequencesRefuseWhatTheyCannotPlay) {
    struct Case {
        const char* name;
        std::function<void(Sequence&, Transform*)> place;
        const char* error;
    };
    const Case cases[] = {
        {"an empty tween", [](Sequence& s, Transform*) { s.Append(Tween()); },
         "Sequence.Append: the tween is empty"},
        {"a killed tween",
         [](Sequence& s, Transform* t) {
             Tween k = ge::DOScale(t, 2.0f, 1);
             k.Kill();
             s.Join(k);
         },
         "Sequence.Join: the tween was killed"},
        {"a tween of another sequence",
         [](Sequence& s, Transform* t) {
             Tween shared = ge::DOScale(t, 2.0f, 1);
             // The temporary handle goes away at once, but the tween still belongs to that
             // sequence.
             Sequence::Create().Append(shared);
             s.Insert(0, shared);
         },
         "Sequence.Insert: the tween is already in a sequence"},
        {"itself", [](Sequence& s, Transform*) { s.Append(s); },
         "Sequence.Append: a sequence cannot contain itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so a message from an earlier one cannot satisfy the check.
        world.log().Clear();
        Sequence s = Sequence::Create();
        c.place(s, tf);
        EXPECT_TRUE(world.log().Contains(c.error));
        EXPECT_EQ(s.Duration(), 0);
    }
    // Building ends at the first update.
    Tween started = ge::DOScale(tf, 2.0f, 1);
    Sequence s = Sequence::Create().AppendInterval(1);
    // One update starts both the lone tween and the sequence. After it neither can be combined:
    // the sequence takes no more tweens, and the tween may not join even a new sequence.
    world.Step();
    world.log().Clear();
    s.Append(ge::DOScale(tf, 3.0f, 1));
    Sequence::Create().Append(started);
    EXPECT_TRUE(world.log().Contains("Sequence.Append: the sequence has started"));
    EXPECT_TRUE(world.log().Contains("Sequence.Append: the tween has already started"));
}

// Such a tween does not finish inside the call that makes it: it waits for the next update, which
// leaves time to attach OnComplete. A delay still counts in full, and 0.1 seconds makes it frame
// 6.
TEST_F(TweenTest, ZeroOrNegativeDurationsEndAtTheirFirstUpdate) {
    struct Case {
        const char* name;
        float duration;
        float delay;
        int frames;
    };
    const Case cases[] = {
        {"zero", 0, 0, 1},
        {"negative", -1, 0, 1},
        {"zero after a delay", 0, 0.1f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Frame();
        tf->SetLocalPosition({});
        int completedAt = -1;
        ge::DOLocalMoveX(tf, 10, c.duration).SetDelay(c.delay).OnComplete([&] {
            completedAt = Frame() - first;
        });
        world.Step(10);
        EXPECT_EQ(completedAt, c.frames);
        EXPECT_EQ(tf->localPosition().x, 10);
    }
    int calls = 0;
    Sequence::Create().AppendCallback([&] { ++calls; }).OnComplete([&] { ++calls; });
    world.Step();
    // A sequence without length runs its callback and its completion in the same first update.
    EXPECT_EQ(calls, 2);
}

// Adds nothing to Behaviour; it is there so that a routine has a component to run on.
class Host : public ge::Behaviour {};

// The tween handle is taken by value and so lives in the coroutine's own frame across the wait.
// resumedAt is a reference, and the caller's variable has to outlive the routine.
ge::Routine WaitFor(Tween tween, int& resumedAt) {
    co_await tween.WaitForCompletion();
    resumedAt = Frame();
}

TEST_F(TweenTest, ARoutineWaitsUntilTheTweenCompletesOrIsKilled) {
    struct Case {
        const char* name;
        int killAt;  // 0: never
        int resumedAt;
    };
    // The tween ends in frame 30's animation phase; routines resume in the
    // next frame's routine pass.
    const Case cases[] = {{"completed", 0, 31}, {"killed", 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back so that both rows can use the same absolute frame numbers.
        world.runtime().time().frameCount = 0;
        Host* host = GameObject::Create("host")->AddComponent<Host>();
        int resumedAt = -1;
        // In the second row tf already stands at 10 and does not visibly move, but the tween still
        // takes its half second.
        Tween t = ge::DOLocalMoveX(tf, 10, 0.5f);
        host->StartCoroutine(WaitFor(t, resumedAt));
        if (c.killAt) {
            StepTo(c.killAt);
            t.Kill();
        }
        world.Step(40 - Frame());
        EXPECT_EQ(resumedAt, c.resumedAt);
    }
}

// Time is shared out by length, not by point. The line is 100 + 50 units in 90 frames, so frame 75
// is 125 units along, at y 25; with equal time for both legs y would be about 33.
TEST_F(TweenTest, PathsRunAtConstantSpeedThroughTheirPoints) {
    Transform* line = Make("line");
    ge::DOPath(line, {{100, 0, 0}, {100, 50, 0}}, 1.5f).SetEase(Ease::Linear);
    Transform* curve = Make("curve");
    ge::DOPath(curve, {{100, 100, 0}, {200, 0, 0}}, 1, ge::PathType::CatmullRom)
        .SetEase(Ease::Linear);
    StepTo(15);
    // A curve bends away from the straight chords between its points.
    EXPECT_GT(Vector3::Distance(curve->position(), {50, 50, 0}), 1);
    StepTo(30);
    // Half the length of a symmetric curve is its middle point.
    ExpectNear(curve->position(), {100, 100, 0}, 0.5f);
    StepTo(60);
    ExpectExactly(curve->position(), {200, 0, 0});
    StepTo(75);
    ExpectNear(line->position(), {100, 25, 0});  // 125 of 150 units
    StepTo(90);
    ExpectExactly(line->position(), {100, 50, 0});
}

// Fast goes from 0 to 350 by turning back 10 degrees. Beyond 360, the 1080 degrees from 22.5 to
// 1102.5 are really turned: a quarter of the time adds 270 and gives 292.5. LocalAxisAdd treats
// its value as an amount to add, so 90 passes 270 on the way round to 90.
TEST_F(TweenTest, RotationModes) {
    struct Case {
        const char* name;
        float startZ;
        Vector3 to;
        ge::RotateMode mode;
        float duration;
        std::vector<std::pair<int, float>> zAt;  // frame -> z in [0, 360)
    };
    const Case cases[] = {
        {"the short way", 0, {0, 0, 350}, ge::RotateMode::Fast, 0.5f, {{15, 355}, {30, 350}}},
        {"whole turns",
         22.5f,
         {0, 0, 1102.5f},
         ge::RotateMode::FastBeyond360,
         2,
         {{30, 292.5f}, {60, 202.5f}, {120, 22.5f}}},
        {"added about its own axis",
         90,
         {0, 0, 360},
         ge::RotateMode::LocalAxisAdd,
         0.5f,
         {{15, 270}, {30, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Frame();
        Transform* t = Make(c.name);
        t->SetLocalEulerAngles({0, 0, c.startZ});
        ge::DOLocalRotate(t, c.to, c.duration, c.mode).SetEase(Ease::Linear);
        for (auto [frame, z] : c.zAt) {
            StepTo(first + frame);
            // Compares around the circle, so that 359.99 and 0 count as neighbours.
            EXPECT_NEAR(ge::Mathf::DeltaAngle(t->localEulerAngles().z, z), 0, 0.02)
                << "at frame " << frame;
        }
    }
}

// The rows fit (1 - t) * sin(2 * pi * vibrato * t), with the swings below zero multiplied by the
// elasticity. At t = 0.75 with one vibration that is 0.25 * -1 = -0.25, and with elasticity 0 it
// is 0. Both ends are 0, which brings the target back to its start.
TEST(TweenPunch, SwingsOutBackAndDiesAway) {
    struct Case {
        float t;
        int vibrato;
        float elasticity;
        float share;
    };
    const Case cases[] = {
        {0.25f, 1, 1, 0.75f},   {0.75f, 1, 1, -0.25f}, {0.75f, 1, 0, 0},
        {0.75f, 1, 2, -0.25f},  // elasticity stops at 1
        {0.125f, 2, 1, 0.875f}, {0, 10, 1, 0},         {1, 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "t " << c.t << " vibrato " << c.vibrato << " elasticity " << c.elasticity);
        EXPECT_NEAR(ge::detail::PunchShape(c.t, c.vibrato, c.elasticity), c.share, 1e-5);
    }
}

// Stand-ins for the components that offer an alpha, a colour or an anchored
// position.
class Group : public ge::Behaviour {
public:
    // The getter and setter pair is what DOFade works through; no base class beyond Behaviour is
    // involved.
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }

private:
    float alpha_ = 1;
};

class Tinted : public ge::Behaviour {
public:
    // Offers a colour but no alpha, so a fade has to read the whole colour, change its alpha and
    // write it back. The channels differ, so a mix-up between them would show.
    ge::Color color() const { return color_; }
    void SetColor(ge::Color c) { color_ = c; }

private:
    ge::Color color_{1, 0.5f, 0.25f, 1};
};

class Anchored : public ge::Behaviour {
public:
    // The x of 3 has to survive a tween of y alone.
    Vector2 anchoredPosition() const { return position_; }
    void SetAnchoredPosition(Vector2 p) { position_ = p; }

private:
    Vector2 position_{3, 4};
};

// The tweens are bound to the component and not to its object: group is tweening while the
// transform beside it is not. Two Tinted on one node show that each tween writes to its own
// component.
TEST_F(TweenTest, FadesColoursAndAnchorsReachAnyComponentThatOffersThem) {
    GameObject* node = tf->gameObject();
    auto* group = node->AddComponent<Group>();
    auto* faded = node->AddComponent<Tinted>();
    auto* coloured = node->AddComponent<Tinted>();
    auto* anchored = node->AddComponent<Anchored>();
    ge::DOFade(group, 0, 0.5f);
    ge::DOFade(faded, 0.2f, 0.5f);
    ge::DOColor(coloured, ge::Color(0, 0, 1, 0.5f), 0.5f);
    ge::DOAnchorPosY(anchored, 40, 0.5f);
    EXPECT_TRUE(Tween::IsTweening(group));
    EXPECT_FALSE(Tween::IsTweening(tf));
    world.Step(30);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_EQ(faded->color(), ge::Color(1, 0.5f, 0.25f, 0.2f));
    EXPECT_EQ(coloured->color(), ge::Color(0, 0, 1, 0.5f));
    EXPECT_EQ(anchored->anchoredPosition(), Vector2(3, 40));

    world.log().Clear();
    // The cast gives the null pointer a component type. The result is an inactive tween and a
    // message in the log.
    EXPECT_FALSE(ge::DOFade(static_cast<Group*>(nullptr), 0, 1).IsActive());
    EXPECT_TRUE(world.log().Contains("DOFade: the target is null"));
}

// The start is read through the getter, and every step goes out through the setter. With
// SetRelative the 3 is added to the start, so offset ends at 2 + 3 = 5. The accessors refer to
// locals, which outlive the half second the tweens run.
TEST_F(TweenTest, ValueTweensDriveAnyValueThroughItsAccessors) {
    int score = 0;
    float offset = 2;
    ge::Color tint = ge::Color::white();
    Tween::To([&] { return score; }, [&](int v) { score = v; }, 1000, 0.5f).SetEase(Ease::Linear);
    Tween::To([&] { return offset; }, [&](float v) { offset = v; }, 3, 0.5f).SetRelative();
    Tween::To([&] { return tint; }, [&](ge::Color c) { tint = c; }, ge::Color::clear(), 0.5f);
    StepTo(15);
    EXPECT_EQ(score, 500);
    StepTo(30);
    EXPECT_EQ(score, 1000);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(tint, ge::Color::clear());
}

// A curve in the shape of the animation curves of content.
struct StepCurve {
    // Frame 14 of 30 lies just below the step at 0.5, so x is still 0 there.
    float Evaluate(float t) const { return t < 0.5f ? 0.0f : 1.0f; }
};

// A curve's own last value decides where the tween ends: a constant 0.5 leaves x at 5 and is not
// forced to 10. An unknown number is logged and out-quad stays, which at frame 14 gives 10 * (1 -
// (16/30)^2), about 7.16.
TEST_F(TweenTest, CurvesAndNumbersChooseTheEase) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> ease;
        float xAt14;
        float xAt30;
    };
    const Case cases[] = {
        {"a curve object", [](Tween& t) { t.SetEase(StepCurve{}); }, 0, 10},
        {"a curve whose end is not 1", [](Tween& t) { t.SetEase([](float) { return 0.5f; }); }, 5,
         5},
        {"ease number 1", [](Tween& t) { t.SetEase(1); }, 140.0f / 30, 10},
        {"an unknown number keeps the default", [](Tween& t) { t.SetEase(99); },
         10 * (1 - (16.0f / 30) * (16.0f / 30)), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = Frame();
        tf->SetLocalPosition({});
        Tween t = ge::DOLocalMoveX(tf, 10, 0.5f);
        c.ease(t);
        StepTo(first + 14);
        EXPECT_NEAR(tf->localPosition().x, c.xAt14, 1e-3);
        StepTo(first + 30);
        EXPECT_NEAR(tf->localPosition().x, c.xAt30, 1e-6);
    }
    EXPECT_TRUE(world.log().Contains("Tween.SetEase: unknown ease number 99"));
}

}  // namespace
