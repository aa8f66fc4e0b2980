// Shot outcomes on small hand-built boards: which cells empty, what scores
// and banners play, the combo across shots, the goal's final drop and bonus
// shots, and a turn that ends within a bound for every shot kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/shooting/fire_bubble_emit_handler.h"
#include "game/shooting/lightning_bubble_emit_handler.h"
#include "game/shooting/normal_bubble_emit_handler.h"
#include "game/shooting/rainbow_bubble_emit_handler.h"
#include "shot_scene_fixture.h"

namespace {

using namespace shottest;
using Row = std::vector<int>;

// Twelve cells, the given columns set.
Row RowOf(std::initializer_list<std::pair<int, int>> cells) {
    Row r(12, 0);
    for (auto [c, code] : cells)
        r[c] = code;
    return r;
}

constexpr CellPoint kUnder{1, 5};  // straight above the launcher, under (0, 5) and (0, 6)

class Shots : public ShotScene {
protected:
    void SetUp() override {
        ShotScene::SetUp();
        auto normal = std::make_shared<NormalBubbleEmitHandler>();
        for (int code : {1, 3, 2, 4, 5})
            registry.AddFireBubbleAdapter(code, normal);
        registry.AddFireBubbleAdapter(24, std::make_shared<RainbowBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(25, std::make_shared<FireBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(13, std::make_shared<LightningBubbleEmitHandler>());
        registry.SetEmitController(launcher);
        map->comboCount = 1;
    }
    // Aims at the cell, checks the landing and fires.
    void ShootAt(const BubblePtr& shot, CellPoint target) {
        AimAt(target);
        ASSERT_EQ(map->GetFinalPoint(), target);
        Fire(shot);
    }
    std::vector<int> Scores() const {
        std::vector<int> s;
        for (auto [t, v] : posted)
            if (t == MapEventType::SCORE_ADD)
                s.push_back(v);
        return s;
    }
};

TEST_F(Shots, ColourShotOutcomes) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool spikeAt06;  // a spiky bubble beside the landing cell
        bool shotStays;
        std::vector<int> scores;
    };
    const Case cases[] = {
        // A group of two beside spikes: the shot pops, no score, no shake.
        {"group of 2 by spikes", {RowOf({{5, 1}})}, true, false, {}},
        // A group of two elsewhere stays and shakes.
        {"group of 2 stays", {RowOf({{5, 1}, {6, 3}})}, false, true, {}},
        // A group of three bursts: 35 + 15 x 2 each.
        {"group of 3 bursts", {RowOf({{4, 1}, {5, 1}, {6, 3}})}, false, false, {65, 65, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->ReleaseAllBubbles();
        posted.clear();
        effects->played.clear();
        audio.sounds.clear();
        map->comboCount = 1;
        std::vector<Row> rows = c.rows;
        if (c.spikeAt06)
            rows[0][6] = BubbleType::BUBBLE_SPINE;
        Board(rows);
        BubblePtr shot = Shot(1);
        ShootAt(shot, kUnder);
        EXPECT_EQ(dataCalls, 0);  // through the bus, one update later
        ASSERT_TRUE(PlayToEnd());
        EXPECT_EQ(dataCalls, 1);
        EXPECT_EQ(At(1, 5) == shot, c.shotStays);
        EXPECT_EQ(shot->gameObject()->activeSelf(), c.shotStays);
        EXPECT_EQ(Scores(), c.scores);
        const bool shook = std::count(audio.sounds.begin(), audio.sounds.end(), "nullXiaochu") > 0;
        EXPECT_EQ(shook, c.shotStays);
        if (c.shotStays) {
            // Qks under the shot's node, unturned, never NaN.
            auto qks = std::find_if(effects->played.begin(), effects->played.end(),
                                    [](const auto& p) { return p.type == EffectType::Qks; });
            ASSERT_NE(qks, effects->played.end());
            EXPECT_EQ(qks->root, shot->transform());
            EXPECT_EQ(qks->rotation, ge::Quaternion::identity());
            EXPECT_FALSE(std::isnan(qks->rotation.w));
            EXPECT_EQ(map->comboCount, 0);
        }
    }
}

TEST_F(Shots, AShotThatStaysShakesThreeRingsAtDistancesTwoToFour) {
    Board({RowOf({{5, 1}, {7, 4}})});
    auto ring1 = Put(std::make_shared<RecordingBubble>(3, 3), {0, 6}, "RedBubble");
    auto ring2 = Put(std::make_shared<RecordingBubble>(4, 4), {0, 4}, "GreenBubble");
    auto ring3 = Put(std::make_shared<RecordingBubble>(2, 2), {0, 3}, "PurpleBubble");
    ShootAt(Shot(1), kUnder);
    ASSERT_TRUE(PlayToEnd());
    // (0, 6) is in ring 1 and again in ring 3: shaken twice.
    EXPECT_EQ(ring1->shakes, (std::vector<int>{2, 4}));
    EXPECT_EQ(ring2->shakes, std::vector<int>{3});
    EXPECT_EQ(ring3->shakes, std::vector<int>{4});
}

TEST_F(Shots, ABurstGroupsBorderingBubbleReactsOncePerMemberItTouches) {
    Board({RowOf({{4, 1}, {5, 1}})});
    auto border = Put(std::make_shared<RecordingBubble>(3, 3), {0, 6}, "RedBubble");
    border->SetActive(true);  // keeps the clear goal open
    ShootAt(Shot(1), kUnder);
    ASSERT_TRUE(PlayToEnd());
    // (0, 6) borders the shot's cell and (0, 5).
    EXPECT_EQ(border->effectColors, (std::vector<int>{1, 1}));
    EXPECT_EQ(Count(MapEventType::ACTIVE_CLEAR), 2);  // never the shot
}

TEST_F(Shots, TheComboGrowsWithBurstsAndACloudAloneResetsIt) {
    Board({RowOf({{4, 1}, {5, 1}, {6, 2}, {7, 2}})});
    map->comboCount = 0;
    ShootAt(Shot(1), kUnder);  // bursts blue: combo 1, no banner
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(map->comboCount, 1);
    EXPECT_TRUE(effects->combos.empty());
    ShootAt(Shot(2), {0, 5});  // joins the purple pair from below: combo 2, banner 1
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(map->comboCount, 2);
    ASSERT_EQ(effects->combos.size(), 1u);
    EXPECT_EQ(effects->combos[0].count, 1);
    // A shot that touches only a reacting cloud resets it.
    map->ReleaseAllBubbles();
    Board({RowOf({{5, 3}, {6, BubbleType::BUBBLE_CLOUD}})});
    ShootAt(Shot(1), kUnder);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(map->comboCount, 0);
}

TEST_F(Shots, FallsAboveFourShowTheDropBannerWithTheirCount) {
    struct Probe final : BubbleEmitHandler {
        void Handle(const std::shared_ptr<BubbleMap>&, const BubblePtr&, ge::Action<>,
                    ge::Action<>) override {}
        using BubbleEmitHandler::PlayBanners;
    };
    for (int falls : {0, 4, 5, 10, 11, 15, 16}) {
        SCOPED_TRACE(falls);
        effects->drops.clear();
        Probe::PlayBanners(*map, {}, falls);
        EXPECT_EQ(effects->drops.size(), falls > 4 ? 1u : 0u);
        if (!effects->drops.empty())
            EXPECT_EQ(effects->drops[0].count, falls);
    }
}

TEST_F(Shots, TheLastGoalBubbleDropsTheRestAndBonusShotsScoreBeforeTheEnd) {
    // Clear goal: the two blue are the only active bubbles; a stone stays.
    Board({RowOf({{5, 1}, {6, 1}, {9, BubbleType::BUBBLE_STONE}})});
    launcher->left = 4;
    std::vector<ge::GameObject*> bonusNodes;
    for (int i = 0; i < 4; ++i) {
        BubblePtr b = Shot(3);
        bonusNodes.push_back(b->gameObject());
        launcher->queue.push_back(b);
    }
    launcher->PrepareNextBubbleQuick();
    ShootAt(Shot(1), kUnder);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(At(0, 9), nullptr);  // the final drop took the stone
    EXPECT_EQ(launcher->fired, 4);
    const std::vector<int> s = Scores();
    EXPECT_EQ(std::count(s.begin(), s.end(), 30), 4);
    EXPECT_EQ(scoreAtEnd, ScoreTotal());  // every +30 before the end callback
    for (ge::GameObject* node : bonusNodes)
        EXPECT_FALSE(node->activeSelf());
}

TEST_F(Shots, ABubbleReachedTwiceReactsOnce) {
    // (0, 5) bursts the dragon beside it as part of its own burst; the
    // group walk then reaches the dragon, which has left.
    class Bursting : public CodeBubble {
    public:
        Bursting() : CodeBubble(1, 1) {}
        BubbleEventPtr OnSameColor(BubbleMap& map) override {
            BubbleEventPtr e = CodeBubble::OnSameColor(map);
            if (BubblePtr dragon = map.bubbles().Get(0, 4))
                e->nextEvents.push_back(dragon->OnSameColor(map));
            return e;
        }
    };
    Board({RowOf({{4, BubbleType::BUBBLE_DRAGON_BLUE}, {6, 3}})}, 0);
    ASSERT_EQ(map->GetLeftDragonPubbleCount(), 1);
    Put(std::make_shared<Bursting>(), {0, 5}, "BlueBubble");
    ShootAt(Shot(1), kUnder);
    world.StepUntil([&] { return !effects->flights.empty(); });
    effects->LandFlights();
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(map->GetLeftDragonPubbleCount(), 0);
    EXPECT_EQ(Count(MapEventType::DRAGON_SAVE), 1);
    EXPECT_EQ(Scores().size(), 3u);  // the shot, (0, 5) and the dragon
}

TEST_F(Shots, ADragonReachedTwiceByARainbowOrAFireShotIsRescuedOnce) {
    // The bubble beside the dragon takes it along in its own burst; the
    // shot's walk over cells it found before the bursts meets it again.
    class Grabbing : public CodeBubble {
    public:
        explicit Grabbing(CellPoint dragon) : CodeBubble(1, 1), m_dragon(dragon) {}
        BubbleEventPtr OnSameColor(BubbleMap& map) override {
            return Grab(map, CodeBubble::OnSameColor(map), true);
        }
        BubbleEventPtr OnBroken(BubbleMap& map) override {
            return Grab(map, CodeBubble::OnBroken(map), false);
        }

    private:
        BubbleEventPtr Grab(BubbleMap& map, BubbleEventPtr e, bool sameColor) {
            if (BubblePtr d = map.bubbles().Get(m_dragon))
                e->nextEvents.push_back(sameColor ? d->OnSameColor(map) : d->OnBroken(map));
            return e;
        }
        CellPoint m_dragon;
    };
    struct Case {
        const char* name;
        int shot;
        std::vector<Row> rows;
        CellPoint grabber, dragon;
    };
    const Case cases[] = {
        // Both in the rainbow's blue group.
        {"rainbow", 24, {RowOf({{4, BubbleType::BUBBLE_DRAGON_BLUE}, {6, 3}})}, {0, 5}, {0, 4}},
        // Both on the fire's path, the grabber nearer.
        {"fire",
         25,
         {RowOf({{5, 3}, {6, 3}}), RowOf({{5, BubbleType::BUBBLE_DRAGON_RED}})},
         {2, 5},
         {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->ReleaseAllBubbles();
        posted.clear();
        effects->flights.clear();
        Board(c.rows, 2);
        ASSERT_EQ(map->GetLeftDragonPubbleCount(), 1);
        Put(std::make_shared<Grabbing>(c.dragon), c.grabber, "BlueBubble");
        BubblePtr shot = Shot(c.shot);
        AimAt(kUnder);
        Fire(shot);
        EXPECT_EQ(At(c.dragon.x, c.dragon.y), nullptr);
        EXPECT_EQ(map->GetLeftDragonPubbleCount(), 0);
        ASSERT_TRUE(world.StepUntil([&] { return !effects->flights.empty(); }));
        world.Step(30);
        EXPECT_EQ(effects->flights.size(), 1u);  // one rescue flight
        effects->LandFlights();
        ASSERT_TRUE(PlayToEnd());
        EXPECT_EQ(map->GetLeftDragonPubbleCount(), 0);
        EXPECT_EQ(Count(MapEventType::DRAGON_SAVE), 1);
    }
}

TEST_F(Shots, AColourShotSentOutThroughTheFloorIsStabbedInTheNoHitCell) {
    // A flat mirror above the launcher sends the shot back down, past the
    // board's bottom edge without touching anything.
    constexpr CellPoint kMirror{2, 5};
    Board({RowOf({{5, 3}, {6, 4}}), RowOf({{5, 3}}), RowOf({{5, BubbleType::BUBBLE_REBOUND_H}})});
    const BubblePtr mirror = At(kMirror.x, kMirror.y);
    ASSERT_NE(mirror, nullptr);
    map->comboCount = 2;
    BubblePtr shot = Shot(1);
    AimAt(kMirror);
    ASSERT_EQ(map->GetFinalPoint(), BubbleMap::kNoHitPoint);
    Fire(shot);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(At(98, 6), nullptr);
    EXPECT_FALSE(shot->gameObject()->activeSelf());
    EXPECT_EQ(At(kMirror.x, kMirror.y), mirror);
    EXPECT_TRUE(Scores().empty());
    EXPECT_EQ(std::count(audio.sounds.begin(), audio.sounds.end(), "nullXiaochu"), 0);
    EXPECT_EQ(map->comboCount, 0);
    // It pops where its flight ends, below the launcher.
    const ge::Vector3 launcher = container->TransformPoint(map->GetEmitPosition());
    int pops = 0;
    for (const auto& e : effects->played) {
        if (e.type != EffectType::Baokai)
            continue;
        ++pops;
        EXPECT_LT(e.position.y, launcher.y);
    }
    EXPECT_EQ(pops, 1);
}

TEST_F(Shots, TheTurnWaitsForPendingTokensUntilTheyReturnOrTheLevelCancels) {
    Board({RowOf({{5, 3}, {6, 3}})});
    map->SetBubbleEventCount(1);
    ShootAt(Shot(1), kUnder);
    EXPECT_FALSE(PlayToEnd(120));
    map->DelBubbleEventCount();
    EXPECT_TRUE(PlayToEnd(10));

    map->ReleaseAllBubbles();
    Board({RowOf({{5, 3}, {6, 3}})});
    map->SetBubbleEventCount(1);
    ShootAt(Shot(2), kUnder);
    world.Step(60);
    ASSERT_TRUE(registry.GetBubbleAdapter(2)->IsHandling());
    registry.CancelAll();
    EXPECT_FALSE(registry.GetBubbleAdapter(2)->IsHandling());
    world.Step(10);
    EXPECT_EQ(endCalls, 0);
}

TEST_F(Shots, RainbowBurstsEveryColourConnectedToItsCell) {
    // Red and a chain of six blue touch the landing cell; purple and
    // yellow lie beside it alone; a green away from it stays.
    Board({RowOf({{3, 4}, {5, 3}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}}),
           RowOf({{4, 2}, {6, 5}})});
    map->comboCount = 0;
    ShootAt(Shot(24), kUnder);
    EXPECT_EQ(dataCalls, 1);  // at once
    ASSERT_TRUE(PlayToEnd());
    for (int c = 4; c <= 11; ++c)
        EXPECT_EQ(At(0, c), nullptr) << c;
    EXPECT_EQ(At(1, 4), nullptr);
    EXPECT_EQ(At(1, 6), nullptr);
    EXPECT_NE(At(0, 3), nullptr);
    EXPECT_EQ(map->comboCount, 1);
    // The rainbow and nine bubbles at 35 + 15.
    EXPECT_EQ(Scores(), std::vector<int>(10, 50));
}

TEST_F(Shots, LightningSweepsItsRowNearestFirstRightBeforeLeft) {
    Row holders(12, 3);
    Board({holders, RowOf({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 2}})});
    ShootAt(Shot(13), kUnder);
    ASSERT_TRUE(PlayToEnd());
    for (int c = 0; c <= 10; ++c)
        EXPECT_EQ(At(1, c), nullptr) << c;
    EXPECT_EQ(map->comboCount, 2);
    // Popped one frame apart in the sweep's order, by their columns.
    std::vector<int> columns;
    for (const auto& s : scores->shown)
        columns.push_back(map->GetPointAtPosition([&] {
                                 ge::Vector3 p = container->InverseTransformPoint(s.position);
                                 return ge::Vector2{p.x, p.y};
                             }())
                              .y);
    EXPECT_EQ(columns, (std::vector<int>{6, 4, 7, 3, 8, 2, 9, 1}));
}

TEST_F(Shots, TwoLightningBubblesInOneRowEndTheirSweeps) {
    Row holders(12, 3);
    Board({holders, RowOf({{0, 1}, {2, BubbleType::BUBBLE_LIGHTNING}, {9, 2}})});
    ShootAt(Shot(13), kUnder);
    ASSERT_TRUE(PlayToEnd());
    for (int c = 0; c <= 10; ++c)
        EXPECT_EQ(At(1, c), nullptr) << c;
}

TEST_F(Shots, FireBurnsThroughTheBubblesOnItsPath) {
    Board({RowOf({{5, 1}, {6, 2}}), RowOf({{5, 3}}), RowOf({{5, 4}, {6, 4}})});
    map->comboCount = 1;
    BubblePtr shot = Shot(25);
    AimAt(map->GetBubblePosition(kUnder));
    Fire(shot);
    EXPECT_EQ(dataCalls, 1);
    EXPECT_EQ(map->comboCount, 2);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(At(2, 5), nullptr);
    EXPECT_EQ(At(1, 5), nullptr);
    EXPECT_FALSE(shot->gameObject()->activeSelf());
    for (int s : Scores())
        EXPECT_EQ(s, 65);
}

TEST_F(Shots, EveryShotKindEndsItsTurnWithinABound) {
    for (int code : {1, 24, 13, 25}) {
        SCOPED_TRACE(code);
        map->ReleaseAllBubbles();
        Board({RowOf({{4, 1}, {5, 3}, {6, 2}, {7, 1}}), RowOf({{4, 3}})});
        BubblePtr shot = Shot(code);
        AimAt(map->GetBubblePosition(kUnder));
        Fire(shot);
        ASSERT_TRUE(PlayToEnd(240));
        EXPECT_EQ(endCalls, 1);
        EXPECT_EQ(dataCalls, 1);
        EXPECT_LE(Seconds(endFrame - startFrame), 2.0);
        world.Step(5);
        EXPECT_EQ(endCalls, 1);  // exactly once
    }
}

}  // namespace
