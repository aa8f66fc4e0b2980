// Bubble reactions on a live board: what each changes at once, what its
// visual step plays later, falls under physics, shakes, and the dragons.

#include <gtest/gtest.h>

#include "framework/core/bridges.h"
#include "game/board/color_bubbles.h"
#include "game/common/game_types.h"
#include "gameengine/core/api.h"
#include "gameengine/physics/rigidbody2d.h"
#include "gameengine/render/renderer.h"
#include "scene_fixture.h"

namespace {

using namespace scenetest;
using Reaction = BubbleEventPtr (Bubble::*)(BubbleMap&);

class Bubbles : public BoardScene {
protected:
    void SetUp() override { LoadFactories(); }
    // The bubble's node is back on its kind's stack, inactive.
    bool Pooled(const BubblePtr& b) const {
        // The lookup uses the stack of the bubble's own kind, so a node that is merely inactive,
        // or was put back on another kind's stack, gives false.
        const auto& stack =
            bubbleFactory->GetGenerator(b->GetBubbleType())->pool()->pool().GetStack();
        for (const auto& node : stack) {
            // Nodes are compared by address. The first match settles the answer, and a node that
            // is on the stack but still active also counts as not pooled.
            if (node.get() == b->gameObject())
                return !node->activeSelf();
        }
        return false;
    }
};

TEST_F(Bubbles, ScoreBurstsAndFallsByTheComboCount) {
    struct Case {
        int combo, burst, fall;
    };
    // The rows fit 35 + 15 * combo for a burst and 15 + 15 * combo for a fall: combo 3 gives 35 +
    // 45 = 80 and 15 + 45 = 60. Later tests rely on the same sums for combo 2, which are 65 and
    // 45.
    for (const Case& c : {Case{0, 35, 15}, Case{1, 50, 30}, Case{3, 80, 60}}) {
        EXPECT_EQ(Bubble::GetExploreScore(c.combo), c.burst);
        EXPECT_EQ(Bubble::GetDropScore(c.combo), c.fall);
    }
    // The factor is half the square root of 3, so the product is about 88.92.
    EXPECT_FLOAT_EQ(Bubble::Divider(), 102.67f * 0.86602545f);
}

TEST_F(Bubbles, BurstEmptiesTheCellAtOnceAndPlaysItsStepLater) {
    Fill({{1, 1, 3}});
    BubblePtr shot = At(0, 1);
    // The flag is set before the reaction. It is what sets this bubble's posted events apart from
    // those of the plain one further down.
    shot->SetEmitBubble(true);
    BubblePtr plain = At(0, 0);
    // The combo is 0 when the reaction is worked out and 3 when it is played. A step that kept the
    // early value would score 35 instead of 80.
    map->comboCount = 0;
    BubbleEventPtr burst = plain->OnSameColor(*map);
    BubbleEventPtr shotBurst = shot->OnSameColor(*map);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(At(0, 0), nullptr);
    EXPECT_EQ(At(0, 1), nullptr);
    EXPECT_TRUE(plain->gameObject()->activeSelf());  // nothing visible yet
    EXPECT_TRUE(audio.sounds.empty());
    EXPECT_TRUE(TakePosted().empty());

    // The resolver raised the combo before playing: the step reads it then.
    map->comboCount = 3;
    // The position is taken before the step runs, because the step releases the node and the
    // effect has to appear at this place.
    const ge::Vector3 at = plain->transform()->position();
    burst->action();
    EXPECT_EQ(audio.sounds, (std::vector<std::string>{"xiaochu"}));
    EXPECT_EQ(TakePosted(), (std::vector<std::pair<int, int>>{{MapEventType::ACTIVE_CLEAR, -1},
                                                              {MapEventType::SCORE_ADD, 80}}));
    EXPECT_TRUE(Pooled(plain));
    EXPECT_EQ(effects->Types(), (std::vector<int>{EffectType::Baokai, EffectType::lizi0}));
    EXPECT_EQ(effects->played[0].position, at);  // where the released node still is
    ASSERT_EQ(scores->shown.size(), 1u);
    EXPECT_EQ(scores->shown[0].score, 80);
    EXPECT_EQ(scores->shown[0].color, 1);

    // A landed shot counts for no goal, but sounds, scores and returns its node.
    shotBurst->action();
    // The list holds just the score, so the ACTIVE_CLEAR of the plain burst is gone from it. The
    // sounds were not emptied in between, hence two of them on the next line.
    EXPECT_EQ(TakePosted(), (std::vector<std::pair<int, int>>{{MapEventType::SCORE_ADD, 80}}));
    EXPECT_EQ(audio.sounds.size(), 2u);
    EXPECT_TRUE(Pooled(shot));
}

TEST_F(Bubbles, ConnectorsAndEndsSealABubbleAgainstStrikesLocksOpenInstead) {
    struct Case {
        const char* what;
        int bubble;
        int chain;  // 1 for the test lock
        Reaction strike;
        bool reacts;
        size_t nextEvents;  // at once
    };
    // A connector or an end stops strikes on a plain bubble but not a match, and a dragon leaves
    // even when lightning hits it under a connector. A lock stops neither strike nor match; its
    // opening is the one follow-up event.
    const Case cases[] = {
        {"plain under a connector, lightning", 1, 2100, &Bubble::OnLightning, false, 0},
        {"plain under an end, bomb", 1, 2400, &Bubble::OnBomb, false, 0},
        {"plain under an end, fire", 1, 2500, &Bubble::OnBurn, false, 0},
        {"plain under a lock, fire", 1, 1, &Bubble::OnBurn, true, 1},
        {"plain under a lock, match", 1, 1, &Bubble::OnSameColor, true, 1},
        {"plain under a connector, match", 1, 2100, &Bubble::OnSameColor, true, 0},
        {"plain, no chain, break", 2, 0, &Bubble::OnBroken, true, 0},
        {"dragon under a connector, lightning", 6, 2100, &Bubble::OnLightning, true, 0},
        {"dragon under a lock, match", 8, 1, &Bubble::OnSameColor, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bubbles and chains are both cleared first, so a piece that outlived the previous case
        // cannot seal the bubble of this one.
        map->ReleaseAllBubbles();
        map->ReleaseAllChains();
        // A chain code is added to the bubble code in one cell value: 2100 + 1 = 2101 is bubble 1
        // under a connector. The test lock has no such sum and is put on the cell afterwards.
        Fill({{c.bubble + (c.chain > 1 ? c.chain : 0), 3}});
        if (c.chain == 1)
            PutLock({0, 0});
        BubblePtr b = At(0, 0);
        // The piece is held from before the strike, so that the checks below can tell the same
        // piece staying from a different one or none.
        ChainPtr chain = ChainAt(0, 0);
        // A shared_ptr has no operator for member pointers, so the reaction is called through the
        // raw pointer.
        BubbleEventPtr e = (b.get()->*c.strike)(*map);
        EXPECT_EQ(e != nullptr, c.reacts);
        EXPECT_EQ(At(0, 0) == nullptr, c.reacts);
        // A null event means the strike was refused. Then bubble and piece both stay in the cell,
        // and there is no event to look into.
        if (!e) {
            EXPECT_EQ(ChainAt(0, 0), chain);
            continue;
        }
        EXPECT_EQ(e->nextEvents.size(), c.nextEvents);
        // Only a lock opens at once; other pieces stay until a fall takes them.
        EXPECT_EQ(ChainAt(0, 0), c.chain > 1 ? chain : nullptr);
    }
}

TEST_F(Bubbles, ExcuteNextRunsTheLogicOnce) {
    BubbleEvent e;
    e.ExcuteNext();  // no logic: only marked
    EXPECT_TRUE(e.NextHasExcuted());
    int runs = 0;
    BubbleEvent f;
    // The logic calls its own event again. The event therefore has to be marked as run before its
    // logic starts, or this call would recurse without end.
    f.SetNextAction([&] {
        ++runs;
        f.ExcuteNext();  // reached again from its own logic
    });
    f.ExcuteNext();
    f.ExcuteNext();
    // Three calls reached the event, two from outside and one from within, and the logic ran for
    // the first of them.
    EXPECT_EQ(runs, 1);
    EXPECT_FLOAT_EQ(f.EffectWaitTime, 0.05f);
}

TEST_F(Bubbles, ShakeSwingsAwayFromTheShotAndSettles) {
    struct Case {
        int distance;
        float amplitude;
    };
    const ge::Vector3 rest{10, 20, 0};
    // The amplitude drops by 4 with each step away from the shot, as 24 - 4 * distance: 20 at
    // distance 1 and 8 at distance 4.
    for (const Case& c : {Case{1, 20}, Case{2, 16}, Case{3, 12}, Case{4, 8}}) {
        SCOPED_TRACE(c.distance);
        // The shot itself: its reference is one unit below, so it swings up first.
        auto path = Bubble::GetShakePath(rest, rest - ge::Vector3::up(), c.distance);
        ASSERT_EQ(path.size(), 8u);
        const float a = c.amplitude;
        // The path starts and ends at rest, and between them the sign alternates while the swing
        // shrinks by a sixth of the amplitude. For 20 the offsets are 0, 20, -16.67, 13.33, -10,
        // 6.67, -3.33 and 0.
        const float expected[] = {0, a, -a * 5 / 6, a * 4 / 6, -a * 3 / 6, a * 2 / 6, -a / 6, 0};
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_NEAR(path[i].x, rest.x, 1e-4f) << i;
            EXPECT_NEAR(path[i].y, rest.y + expected[i], 1e-4f) << i;
        }
    }
    // A neighbour swings along the line from the shot through it.
    auto path = Bubble::GetShakePath({0, 0, 0}, {-3, -4, 0}, 1);
    // The line from (-3, -4) to the origin is (3, 4) with length 5, so its unit vector is (0.6,
    // 0.8). Times the amplitude 20 this gives (12, 16).
    EXPECT_NEAR(path[1].x, 12, 1e-4f);
    EXPECT_NEAR(path[1].y, 16, 1e-4f);

    Fill({{1, 2}});
    BubblePtr b = At(0, 0);
    const ge::Vector3 home = b->localPosition();
    // The bubble is passed as its own centre, the case of the shot itself, where no direction can
    // be taken from two positions.
    b->OnShake(*map, b, 1)->action();
    world.StepSeconds(0.1);
    EXPECT_GT(b->localPosition().y, home.y);  // up first
    // A new shake finishes the running one first, so it starts from rest.
    b->OnShake(*map, At(0, 1), 2)->action();
    world.StepSeconds(0.8);
    // The comparison with home is exact. Had the second shake taken the displaced position as its
    // rest, the bubble would have settled beside its cell.
    EXPECT_EQ(b->localPosition(), home);
}

TEST_F(Bubbles, TutorialLiftsEveryRendererOfTheNode) {
    Fill({{7}});
    BubblePtr dragon = At(0, 0);
    // Two renderers are needed for the test to mean anything: with one, lifting just the first
    // renderer would pass as well.
    ASSERT_EQ(dragon->spriteRenderers().size(), 2u);  // body and dragon
    dragon->ShowToGuide();
    for (const auto& r : dragon->spriteRenderers())
        EXPECT_EQ(r->sortingOrder(), 24);
    dragon->RevertFromGuide();
    for (const auto& r : dragon->spriteRenderers())
        EXPECT_EQ(r->sortingOrder(), 0);
}

class Falls : public Bubbles {
protected:
    // Drops the bubbles of a column, lowest first.
    std::vector<BubblePtr> DropColumn(int rows) {
        LevelData::Matrix m;
        // Rows alternate between 12 and 11 cells, starting with 12, as the staggered grid
        // requires. Column 5 exists in both kinds.
        for (int r = 0; r < rows; ++r)
            m.push_back(std::vector<int>(r % 2 ? 11 : 12, 0));
        // Neighbours in the column get different colours: four rows hold the codes 1, 2, 3 and 4.
        for (int r = 0; r < rows; ++r)
            m[r][5] = 1 + r % 5;
        Fill(m);
        std::vector<BubblePtr> fallen;
        // Going up from the last row makes fallen[0] the lowest bubble of the column.
        for (int r = rows - 1; r >= 0; --r) {
            BubblePtr b = At(r, 5);
            BubbleEventPtr e = b->OnDrop(*map);
            EXPECT_EQ(At(r, 5), nullptr);
            // No resolver runs in this test, so both halves are called by hand: first the logic,
            // then the visual step that starts the fall.
            e->ExcuteNext();
            e->action();
            fallen.push_back(b);
        }
        return fallen;
    }
    int Count(int type) const {
        int n = 0;
        // The posted events are counted without being taken, so repeated counts in one test keep
        // adding up from its start.
        for (auto& p : posted)
            n += p.first == type;
        return n;
    }
};

TEST_F(Falls, LandOnceOnGroundAndScoreAfterTheirPause) {
    // With combo 2 a fall is worth 15 + 2 * 15 = 45, the value checked for each SCORE_ADD below.
    map->comboCount = 2;
    std::vector<BubblePtr> fallen = DropColumn(4);
    // The clear is posted when the fall starts, while the score waits for the landing.
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 4);
    for (const BubblePtr& b : fallen) {
        EXPECT_TRUE(b->IsFalling());
        EXPECT_EQ(b->transform()->parent(), drop);
        EXPECT_TRUE(b->rigidbody2D()->simulated());
    }
    // The first to land keeps its node 0.35 s before it goes back.
    BubblePtr first;
    // Landing takes the collision handler off the bubble, so an empty handler is the sign that it
    // has hit the ground.
    ASSERT_TRUE(world.StepUntil([&] {
        for (const BubblePtr& b : fallen)
            if (!b->collisionEnterBrige()->onCollisionEnter)
                first = b;
        return first != nullptr;
    }));
    EXPECT_TRUE(first->gameObject()->activeSelf());
    world.StepSeconds(0.3);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    // Together with the 0.3 s above this makes 0.4 s since the landing, just past the pause of
    // 0.35 s.
    world.StepSeconds(0.1);
    EXPECT_TRUE(Pooled(first));

    // They knock into each other on the way down; each lands once, on Ground.
    ASSERT_TRUE(world.StepUntil([&] { return Count(MapEventType::SCORE_ADD) == 4; }));
    // One more second of physics gives a late or second contact the chance to score again, which
    // the unchanged count of 4 rules out.
    world.StepSeconds(1.0);
    EXPECT_EQ(Count(MapEventType::SCORE_ADD), 4);
    for (auto& p : posted) {
        if (p.first == MapEventType::SCORE_ADD)
            EXPECT_EQ(p.second, 45);
    }
    for (const BubblePtr& b : fallen) {
        EXPECT_FALSE(b->IsFalling());
        EXPECT_TRUE(Pooled(b));
        EXPECT_FALSE(b->rigidbody2D()->simulated());
    }
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
    // Four landings with two effects each make 8.
    EXPECT_EQ(effects->played.size(), 8u);
}

TEST_F(Falls, ABubbleThatMissesTheGroundIsReleasedBelowTheKillPlane) {
    ge::GameObject* ground = nullptr;
    for (ge::GameObject* g : world.runtime().activeScene().GetRootGameObjects())
        if (g->name() == "Ground")
            ground = g;
    ASSERT_NE(ground, nullptr);
    // The ground has to be gone before the first physics step, so it is destroyed at once rather
    // than at the end of the frame.
    ge::DestroyImmediate(ground);
    // By default as far below the drop container as it is high.
    EXPECT_NEAR(map->GetKillPlaneY(), -960.0f - 1920.0f, 0.01f);
    map->SetKillPlaneY(-1500.0f);
    std::vector<BubblePtr> fallen = DropColumn(1);
    // Without ground no landing can end the fall, so the change of state can come just from
    // crossing the plane.
    ASSERT_TRUE(world.StepUntil([&] { return !fallen[0]->IsFalling(); }));
    EXPECT_TRUE(Pooled(fallen[0]));
    // The release leaves the node where it was, so its position still shows how far it fell.
    EXPECT_LT(fallen[0]->transform()->position().y, -1500.0f);
    EXPECT_EQ(Count(MapEventType::SCORE_ADD), 0);
    EXPECT_TRUE(effects->played.empty());
    EXPECT_FALSE(fallen[0]->collisionEnterBrige()->onCollisionEnter);
}

TEST_F(Falls, AFallTakesTheChainOfItsCellInItsLogicStep) {
    Fill({{1, 2101}});
    BubblePtr b = At(0, 1);
    ChainPtr connector = ChainAt(0, 1);
    BubbleEventPtr e = b->OnDrop(*map);
    EXPECT_EQ(ChainAt(0, 1), connector);  // until the resolver runs the logic
    e->ExcuteNext();
    EXPECT_EQ(ChainAt(0, 1), nullptr);
    // The event for the piece's own drop is added by the logic step, not by OnDrop, and is played
    // here by hand like a resolver's next wave.
    ASSERT_EQ(e->nextEvents.size(), 1u);
    e->nextEvents[0]->action();
    EXPECT_FALSE(connector->gameObject()->activeSelf());
    EXPECT_TRUE(effects->played.empty());  // a dropped piece plays nothing
}

class Dragons : public Bubbles {};

TEST_F(Dragons, EveryExitRescuesAndFliesScoringByHowItLeft) {
    struct Case {
        const char* exit;
        Reaction reaction;
        int score;  // with combo count 2
    };
    const Case cases[] = {
        {"match", &Bubble::OnSameColor, 65},     {"drop", &Bubble::OnDrop, 45},
        {"lightning", &Bubble::OnLightning, 45}, {"fire", &Bubble::OnBurn, 45},
        {"bomb", &Bubble::OnBomb, 45},           {"break", &Bubble::OnBroken, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit);
        map->ReleaseAllBubbles();
        // Codes 6 and 9 are both dragons, so the count goes from 2 to 1 when the first one leaves.
        Fill({{6, 9}});
        // The recorders are shared by the whole test. Without emptying them the exact lists below
        // would also hold what earlier exits played.
        effects->played.clear();
        effects->flights.clear();
        scores->shown.clear();
        audio.sounds.clear();
        TakePosted();
        ASSERT_EQ(map->GetLeftDragonPubbleCount(), 2);
        BubblePtr d = At(0, 0);
        BubbleEventPtr e = (d.get()->*c.reaction)(*map);
        ASSERT_NE(e, nullptr);
        // The goal test of this very turn sees one dragon fewer.
        EXPECT_EQ(map->GetLeftDragonPubbleCount(), 1);
        EXPECT_EQ(At(0, 0), nullptr);
        map->comboCount = 2;
        const ge::Vector3 at = d->transform()->position();
        // Both steps run for each exit, the drop included. A dropped dragon does not wait for a
        // landing: it sounds, scores and is pooled within this step.
        e->ExcuteNext();
        e->action();
        EXPECT_EQ(audio.sounds, (std::vector<std::string>{"xiaochu"}));
        EXPECT_TRUE(Pooled(d));
        EXPECT_EQ(effects->Types(), (std::vector<int>{EffectType::CWCX_texiao, EffectType::lizi0}));
        ASSERT_EQ(scores->shown.size(), 1u);
        EXPECT_EQ(scores->shown[0].score, c.score);
        // No ACTIVE_CLEAR: a dragon counts for its own goal.
        EXPECT_EQ(TakePosted(),
                  (std::vector<std::pair<int, int>>{{MapEventType::SCORE_ADD, c.score}}));
        ASSERT_EQ(effects->flights.size(), 1u);
        EXPECT_EQ(effects->flights[0].type, EffectType::DragonFly);
        EXPECT_EQ(effects->flights[0].from, at);
        EXPECT_EQ(effects->flights[0].to, dragonTarget->position());
        // The rescue is reported when the flight arrives, not when it starts. The events taken
        // just before this held the score alone.
        effects->LandFlights();
        EXPECT_EQ(TakePosted(),
                  (std::vector<std::pair<int, int>>{{MapEventType::DRAGON_SAVE, -1}}));
    }
}

TEST_F(Dragons, AreSavedAtOnceWithoutAnEffectToFlyAndMatchTheirColour) {
    Fill({{1, 6}, {0}});
    // A blue shot below the blue bubble and the blue dragon joins both.
    BubblePtr shot = bubbleFactory->GenerateBubble(1);
    shot->SetPoint({1, 0});
    // The shot is put in by hand, so its own point and the grid cell have to be set to the same
    // place for the match search.
    map->bubbles()[{1, 0}] = shot;
    // Dragon code 6 has colour 1, so it counts together with the blue bubble and the shot.
    EXPECT_EQ(map->GetEqualBubblePointsWithLength({1, 0}).count, 3);

    map->bubbleEffectController = nullptr;
    BubblePtr d = At(0, 1);
    // With no effect controller there is no flight whose arrival could report the rescue, so the
    // step has to post it itself.
    d->OnSameColor(*map)->action();
    EXPECT_EQ(TakePosted().back(), (std::pair<int, int>{MapEventType::DRAGON_SAVE, -1}));
    EXPECT_EQ(map->GetLeftDragonPubbleCount(), 0);
}

}  // namespace
