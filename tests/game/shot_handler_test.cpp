// The shot base: the flight and its path events, the logic runner, the
// three playback routines with their timing, the registry, and the ways a
// turn is made to end.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gameengine/core/api.h"
#include "shot_scene_fixture.h"

namespace {

using namespace shottest;

// The base's pieces opened up; Handle does nothing.
class Probe final : public BubbleEmitHandler {
public:
    void Handle(const std::shared_ptr<BubbleMap>&, const BubblePtr&, ge::Action<>,
                ge::Action<>) override {}
    using BubbleEmitHandler::FlyWithPathEvents;
    using BubbleEmitHandler::StartTurnRoutine;
};

class ShotBase : public ShotScene {
protected:
    double Now() { return world.runtime().time().time; }
    // An event that records the time its action plays under `name`.
    BubbleEventPtr Timed(const std::string& name) {
        auto e = std::make_shared<BubbleEvent>();
        e->action = [this, name] { at[name] = Now(); };
        return e;
    }
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::map<std::string, double> at;
};

TEST_F(ShotBase, WavesPlayFollowUpsOneStepApartAndSetTheFlagAfterTheLastWave) {
    auto a = Timed("A"), b = Timed("B"), c = Timed("C"), d = Timed("D");
    a->nextEvents = {b, nullptr, c};
    b->nextEvents = {d};
    auto flag = std::make_shared<EndFlag>();
    const double t0 = Now();
    probe->StartTurnRoutine(probe->PlayBubbleEvents({nullptr, a}, flag, true));
    ASSERT_TRUE(world.StepUntil([&] { return flag->isEnd; }));
    const double flagAt = Now();
    const double frame = 1.0 / 60.0;
    EXPECT_DOUBLE_EQ(at["A"], t0);  // in the starting frame
    EXPECT_NEAR(at["B"] - t0, 0.05, frame);
    EXPECT_DOUBLE_EQ(at["B"], at["C"]);
    EXPECT_NEAR(at["D"] - at["B"], 0.05, frame);
    EXPECT_NEAR(flagAt - at["D"], 0.05, frame);
}

TEST_F(ShotBase, WaitListStartsEachFollowUpAfterItsOwnWaitAndFlagsAfterFourTenths) {
    auto plain = Timed("plain"), bomb = Timed("bomb");
    bomb->EffectWaitTime = 0.1f;
    plain->nextEvents = {Timed("plain.1"), Timed("plain.2")};
    bomb->nextEvents = {Timed("bomb.1")};
    auto flag = std::make_shared<EndFlag>();
    const double t0 = Now();
    probe->StartTurnRoutine(probe->PlayWaitBubbleEvents({plain, bomb}, flag, true));
    ASSERT_TRUE(world.StepUntil([&] { return flag->isEnd; }));
    const double frame = 1.0 / 60.0;
    EXPECT_DOUBLE_EQ(at["plain"], t0);
    EXPECT_DOUBLE_EQ(at["bomb"], t0);
    EXPECT_NEAR(at["plain.1"] - t0, 0.05, frame);
    EXPECT_NEAR(at["plain.2"] - at["plain.1"], frame, 1e-9);  // one per frame
    EXPECT_NEAR(at["bomb.1"] - t0, 0.1, frame);
    EXPECT_NEAR(Now() - t0, 0.4, frame);
}

TEST_F(ShotBase, EmptyListsAndThrowingActionsStillSetTheirFlags) {
    auto throwing = std::make_shared<BubbleEvent>();
    throwing->action = [] { throw std::runtime_error("broken effect"); };
    auto after = Timed("after");
    throwing->nextEvents = {after};
    auto noAction = std::make_shared<BubbleEvent>();
    noAction->nextEvents = {Timed("behind")};
    struct Case {
        const char* name;
        BubbleEmitHandler::EventList list;
        int kind;  // 0 waves, 1 wait list, 2 delayed follow-ups
    };
    const Case cases[] = {
        {"empty waves", {}, 0},       {"empty wait list", {}, 1},
        {"empty follow-ups", {}, 2},  {"throwing action", {throwing}, 0},
        {"no action", {noAction}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto flag = std::make_shared<EndFlag>();
        probe->StartTurnRoutine(c.kind == 0   ? probe->PlayBubbleEvents(c.list, flag, true)
                                : c.kind == 1 ? probe->PlayWaitBubbleEvents(c.list, flag, true)
                                              : probe->PlayNextBubbleEvents(c.list, 0, flag, true));
        EXPECT_TRUE(world.StepUntil([&] { return flag->isEnd; }, 60));
    }
    EXPECT_TRUE(at.count("after"));   // the follow-up of a throwing action still plays
    EXPECT_TRUE(at.count("behind"));  // and so does that of an event without action
}

TEST_F(ShotBase, LogicRunsBreadthFirstOnceAndReachesEventsItsLogicAdds) {
    std::vector<std::string> order;
    auto make = [&](const std::string& name) {
        auto e = std::make_shared<BubbleEvent>();
        e->SetNextAction([&order, name] { order.push_back(name); });
        return e;
    };
    auto root = make("root"), left = make("left"), right = make("right"), deep = make("deep");
    auto added = make("added");
    root->nextEvents = {left, right};
    left->nextEvents = {deep};
    BubbleEvent* rawRight = right.get();
    right->SetNextAction([&order, rawRight, added] {
        order.push_back("right");
        rawRight->nextEvents.push_back(added);
    });
    deep->nextEvents = {root};  // a cycle must not loop
    BubbleEmitHandler::ExcuteNextEvents({root, nullptr, left});
    BubbleEmitHandler::ExcuteNextEvents({root});
    EXPECT_EQ(order, (std::vector<std::string>{"root", "left", "right", "deep", "added"}));
    deep->nextEvents.clear();  // the events own each other
}

TEST_F(ShotBase, FlightTakesThePathLengthOverTheSpeedAndPlaysPathEventsByDistanceAlongIt) {
    struct Case {
        const char* name;
        BubbleEmitHandler::Path path;
        float seconds;
    };
    const Case cases[] = {
        {"straight 1800", {{0, 0, 0}, {0, 1800, 0}}, 0.5f},
        {"one rebound", {{0, 0, 0}, {600, 800, 0}, {0, 1600, 0}}, 2000.0f / 3600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BubblePtr shot = Shot(1);
        shot->SetLocalPosition(c.path[0]);
        // Events a quarter and three quarters of the way, and one past the end.
        const float length = c.seconds * 3600.0f;
        std::vector<CollideInfo> infos;
        std::vector<double> playedAt(3, -1);
        for (int i = 0; i < 3; ++i) {
            auto e = std::make_shared<BubbleEvent>();
            e->action = [&, i] { playedAt[i] = Now(); };
            infos.push_back({length * (0.25f + 0.5f * i), {0, i}, e});
        }
        infos.push_back({1.0f, {0, 9}, nullptr});  // no event: skipped
        const double t0 = Now();
        probe->DoMove(shot, c.path);
        probe->StartTurnRoutine(probe->FlyWithPathEvents(shot, c.path, infos, false));
        ASSERT_TRUE(world.StepUntil([&] { return !probe->moveInfo().isMoving; }));
        const double frame = 1.0 / 60.0;
        EXPECT_NEAR(Now() - t0, c.seconds, frame);
        EXPECT_EQ(shot->localPosition(), c.path.back());
        // The flight is seen a frame or two late; measured in a straight
        // line the rebound's event would come four frames later still.
        EXPECT_NEAR(playedAt[0] - t0, c.seconds * 0.25, 2.5 * frame);
        EXPECT_NEAR(playedAt[1] - t0, c.seconds * 0.75, 2.5 * frame);
        world.Step();
        EXPECT_GE(playedAt[2], playedAt[1]);  // past the end: played on arrival
        ASSERT_EQ(probe->moveInfo().pathDistances.size(), c.path.size());
        EXPECT_FLOAT_EQ(probe->moveInfo().pathDistances.back(), length);
    }
}

TEST_F(ShotBase, AFlightWhoseNodeIsDestroyedEnds) {
    BubblePtr shot = Shot(1);
    const BubbleEmitHandler::Path path{{0, 0, 0}, {0, 3600, 0}};
    probe->DoMove(shot, path);
    probe->StartTurnRoutine(probe->FlyWithPathEvents(shot, path, {}, false));
    world.Step(3);
    ge::DestroyImmediate(shot->gameObject());
    EXPECT_TRUE(world.StepUntil([&] { return !probe->moveInfo().isMoving; }, 10));
}

TEST_F(ShotBase, TheFirstRegistrationOfACodeWinsAndAMissGivesControlBack) {
    auto first = std::make_shared<Probe>(), second = std::make_shared<Probe>();
    registry.AddFireBubbleAdapter(1, first);
    registry.AddFireBubbleAdapter(1, second);
    EXPECT_EQ(registry.GetBubbleAdapter(1), first);
    EXPECT_EQ(registry.GetBubbleAdapter(24), nullptr);

    BubblePtr shot = Shot(2);  // no handler for code 2 here
    ge::GameObject* node = shot->gameObject();
    Fire(shot);
    EXPECT_EQ(dataCalls, 1);
    EXPECT_EQ(endCalls, 1);
    EXPECT_FALSE(node->activeSelf());  // back in its pool
    EXPECT_TRUE(world.log().Contains("no shot handler for bubble type 2"));
}

}  // namespace
