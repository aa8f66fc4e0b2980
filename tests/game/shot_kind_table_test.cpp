// Every shot kind fired at every bubble kind of the factory, with the kinds'
// own classes and shipped templates: the turn ends once within ten seconds
// of game time, nothing logs an error, and every node a pool has handed out
// afterwards is a node still on the board.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/shooting/fire_bubble_emit_handler.h"
#include "game/shooting/lightning_bubble_emit_handler.h"
#include "game/shooting/normal_bubble_emit_handler.h"
#include "game/shooting/rainbow_bubble_emit_handler.h"
#include "kind_fixture.h"
#include "shot_scene_fixture.h"

namespace {

using namespace shottest;
using Row = std::vector<int>;

constexpr int kShots[] = {1,
                          2,
                          3,
                          4,
                          5,
                          BubbleType::BUBBLE_RAINBOW,
                          BubbleType::BUBBLE_LIGHTNING,
                          BubbleType::BUBBLE_FIRE};
constexpr CellPoint kLanding{2, 5};  // straight above the launcher, below the kind
constexpr int kBoundFrames = 600;    // ten seconds at the fixed frame time
constexpr int kSettleFrames = 180;   // for falls to reach the ground after the end

// Copies per pool: all made, and those handed out.
struct PoolCount {
    int all = 0, active = 0;
};

class ShotKindTable : public ShotScene, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ShotScene::SetUp();
        auto normal = std::make_shared<NormalBubbleEmitHandler>();
        for (int code : {1, 2, 3, 4, 5})
            registry.AddFireBubbleAdapter(code, normal);
        registry.AddFireBubbleAdapter(24, std::make_shared<RainbowBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(25, std::make_shared<FireBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(13, std::make_shared<LightningBubbleEmitHandler>());
        registry.SetEmitController(launcher);
        // Kinds play moving effects as well as static ones.
        map->bubbleEffectController = views;
    }
    // The kind under test on both sides of the landing cell and above it,
    // where the fire's path and the lightning's row reach it, hung from a
    // row of colours that match no shot on their own.
    static std::vector<Row> BoardAround(int kind) {
        Row top(12);
        for (int c = 0; c < 12; ++c)
            top[c] = c % 2 ? 2 : 4;
        Row middle(11, 3);
        middle[4] = middle[5] = kind;
        Row low(12, 0);
        low[4] = low[6] = kind;
        low[3] = low[7] = 1;
        return {top, middle, low};
    }
    std::map<int, PoolCount> Pools() const {
        std::map<int, PoolCount> counts;
        for (const BubbleKindEntry& k : BubbleFactory::KindTable()) {
            BubbleGenerator* g = bubbleFactory->GetGenerator(k.code);
            if (!g || !g->pool())
                continue;
            counts[k.code] = {g->pool()->pool().countAll(), g->pool()->pool().countActive()};
        }
        return counts;
    }
    // The board's bubbles with a live node, by code.
    std::map<int, int> OnBoard() const {
        std::map<int, int> n;
        for (int r = 0; r < kGridRows; ++r)
            for (int c = 0; c < kGridColumns; ++c)
                if (BubblePtr b = At(r, c); b && b->gameObject() && b->gameObject()->activeSelf())
                    ++n[b->GetBubbleType()];
        return n;
    }
    // Lets the views' mid-point and token callbacks run each frame, as the
    // level's views do.
    void LandViews() {
        views->RunMids();
        for (auto& t : std::exchange(views->tokens, {}))
            if (t.end)
                t.end();
    }
    bool StepToEnd() {
        return world.StepUntil(
            [this] {
                LandViews();
                return endCalls > 0;
            },
            kBoundFrames);
    }
    std::shared_ptr<kindtest::KindEffects> views = std::make_shared<kindtest::KindEffects>();
};

TEST_P(ShotKindTable, EveryShotEndsItsTurnOnceAndGivesBackEveryNodeItTook) {
    const int kind = GetParam();
    for (int shotCode : kShots) {
        SCOPED_TRACE("shot " + std::to_string(shotCode) + " at kind " + std::to_string(kind));
        map->ReleaseAllBubbles();
        map->ReleaseAllChains();
        world.Step(kSettleFrames);  // the previous case's falls land
        posted.clear();
        world.log().Clear();
        map->comboCount = 0;
        Board(BoardAround(kind));
        BubblePtr shot = Shot(shotCode);
        const std::map<int, PoolCount> before = Pools();
        AimAt(kLanding);
        Fire(shot);
        ASSERT_TRUE(StepToEnd()) << "no end callback within ten seconds";
        EXPECT_EQ(dataCalls, 1);
        world.Step(kSettleFrames);
        LandViews();
        EXPECT_EQ(endCalls, 1);
        for (const ge::LogEntry& e : world.log().entries())
            EXPECT_NE(e.level, ge::LogLevel::Error) << e.text;

        const std::map<int, int> onBoard = OnBoard();
        for (auto [code, after] : Pools()) {
            SCOPED_TRACE("pool " + std::to_string(code));
            const int still = onBoard.count(code) ? onBoard.at(code) : 0;
            const PoolCount was = before.count(code) ? before.at(code) : PoolCount{};
            EXPECT_LE(after.all, was.all + still);
            EXPECT_LE(after.active, still) << "a node handed out is neither on the board nor back";
        }
    }
}

std::vector<int> AllKinds() {
    std::vector<int> codes;
    for (const BubbleKindEntry& k : BubbleFactory::KindTable())
        codes.push_back(k.code);
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShotKindTable, ::testing::ValuesIn(AllKinds()),
                         [](const auto& info) { return "kind" + std::to_string(info.param); });

}  // namespace
