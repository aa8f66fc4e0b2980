// Every shot kind fired at every bubble kind of the factory and at a padlock
// of each lock pool, with the kinds' own classes and shipped templates: the
// turn ends once within ten seconds of game time, nothing logs an error,
// and every node a pool has handed out afterwards is a node still on the
// board.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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

class ShotTable : public ShotScene, public ::testing::WithParamInterface<int> {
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
    // Bubble pools by code, chain pools by their first code.
    std::map<int, PoolCount> Pools() const {
        std::map<int, PoolCount> counts;
        for (const BubbleKindEntry& k : BubbleFactory::KindTable()) {
            BubbleGenerator* g = bubbleFactory->GetGenerator(k.code);
            if (!g || !g->pool())
                continue;
            counts[k.code] = {g->pool()->pool().countAll(), g->pool()->pool().countActive()};
        }
        for (const ChainPoolEntry& e : ChainFactory::PoolTable())
            if (ChainPool* pool = chainFactory->GetPool(e.codes[0]))
                counts[e.codes[0]] = {pool->CountAll(), pool->CountActive()};
        return counts;
    }
    // The board's bubbles and chains with a live node, by the key of their pool.
    std::map<int, int> OnBoard() const {
        std::map<int, int> poolKey;
        for (const ChainPoolEntry& e : ChainFactory::PoolTable())
            for (int code : e.codes)
                if (code)
                    poolKey[code] = e.codes[0];
        std::map<int, int> n;
        for (int r = 0; r < kGridRows; ++r) {
            for (int c = 0; c < kGridColumns; ++c) {
                if (BubblePtr b = At(r, c); b && b->gameObject() && b->gameObject()->activeSelf())
                    ++n[b->GetBubbleType()];
                if (ChainPtr ch = ChainAt(r, c);
                    ch && ch->gameObject() && ch->gameObject()->activeSelf())
                    ++n[poolKey[ch->GetChainType()]];
            }
        }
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
    // Every shot kind aimed at the landing cell of the board, one after the
    // other on a fresh fill; `after` looks at the board once each has settled.
    void PlayEveryShot(const std::vector<Row>& board,
                       const std::function<void(int shotCode)>& after = nullptr) {
        for (int shotCode : kShots) {
            SCOPED_TRACE("shot " + std::to_string(shotCode));
            map->ReleaseAllBubbles();
            map->ReleaseAllChains();
            world.Step(kSettleFrames);  // the previous case's falls land
            posted.clear();
            world.log().Clear();
            map->comboCount = 0;
            Board(board);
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
            for (auto [code, now] : Pools()) {
                SCOPED_TRACE("pool " + std::to_string(code));
                const int still = onBoard.count(code) ? onBoard.at(code) : 0;
                const PoolCount was = before.count(code) ? before.at(code) : PoolCount{};
                EXPECT_LE(now.all, was.all + still);
                EXPECT_LE(now.active, still)
                    << "a node handed out is neither on the board nor back";
            }
            if (after)
                after(shotCode);
        }
    }
    std::shared_ptr<kindtest::KindEffects> views = std::make_shared<kindtest::KindEffects>();
};

// The kind under test on both sides of the landing cell and above it,
// where the fire's path and the lightning's row reach it, hung from a row
// of colours that match no shot on their own.
class ShotKindTable : public ShotTable {};

TEST_P(ShotKindTable, EveryShotEndsItsTurnOnceAndGivesBackEveryNodeItTook) {
    const int kind = GetParam();
    SCOPED_TRACE("kind " + std::to_string(kind));
    Row top(12);
    for (int c = 0; c < 12; ++c)
        top[c] = c % 2 ? 2 : 4;
    Row middle(11, 3);
    middle[4] = middle[5] = kind;
    Row low(12, 0);
    low[4] = low[6] = kind;
    low[3] = low[7] = 1;
    PlayEveryShot({top, middle, low});
}

// A padlock of each lock pool on the red bubble left of the landing cell,
// which every shot bursts, breaks or burns; its strands end on bubbles of
// their own, the left one through a connector. A strand towards the
// landing cell or across the aim has no piece.
class ShotLockTable : public ShotTable {};

TEST_P(ShotLockTable, EveryShotOpensOrLeavesTheLockAndGivesBackEveryPiece) {
    const int lock = GetParam();
    SCOPED_TRACE("lock " + std::to_string(lock));
    std::vector<Row> rows(4);
    for (int c = 0; c < 12; ++c)
        rows[0].push_back(c % 2 ? 2 : 4);
    rows[1].assign(11, 3);
    rows[2] = {3, 3, 3, 3, 1, 0, 1, 3, 3, 3, 3, 3};
    rows[3].assign(11, 0);
    rows[2][4] += lock;
    auto strand = [&](CellPoint p, int piece) { rows[p.x][p.y] = 5 + piece; };
    switch (lock) {
        case ChainType::LOCK_LEFT_RIGHT_TWO:  // right: the landing cell
            strand({2, 3}, ChainType::CHAIN_MID_LEFT_RIGHT);
            strand({2, 2}, ChainType::CHAIN_END_LEFT);
            break;
        case ChainType::LOCK_LEFT_UP_ONE:
            strand({1, 3}, ChainType::CHAIN_END_LEFT_UP);
            break;
        case ChainType::LOCK_LEFTUP_RIGHTUP_TWO:
            strand({1, 3}, ChainType::CHAIN_END_LEFT_UP);
            strand({1, 4}, ChainType::CHAIN_END_RIGHT_UP);
            break;
        case ChainType::LOCK_LEFTDOWN_RIGHTDOWN_TWO:  // right-down: across the aim
            strand({3, 3}, ChainType::CHAIN_END_LEFT_DOWN);
            break;
    }
    std::vector<int> opened;
    PlayEveryShot(rows, [&](int shotCode) {
        if (!ChainAt(2, 4))
            opened.push_back(shotCode);
    });
    // The red shot bursts the padlock's bubble, the lightning breaks its row.
    EXPECT_THAT(opened, ::testing::IsSupersetOf({1, int{BubbleType::BUBBLE_LIGHTNING}}));
}

std::vector<int> AllKinds() {
    std::vector<int> codes;
    for (const BubbleKindEntry& k : BubbleFactory::KindTable())
        codes.push_back(k.code);
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShotKindTable, ::testing::ValuesIn(AllKinds()),
                         [](const auto& info) { return "kind" + std::to_string(info.param); });
// One code of each lock pool: two strands, one, angled up, angled down.
INSTANTIATE_TEST_SUITE_P(Locks, ShotLockTable,
                         ::testing::Values(ChainType::LOCK_LEFT_RIGHT_TWO,
                                           ChainType::LOCK_LEFT_UP_ONE,
                                           ChainType::LOCK_LEFTUP_RIGHTUP_TWO,
                                           ChainType::LOCK_LEFTDOWN_RIGHTDOWN_TWO),
                         [](const auto& info) { return "lock" + std::to_string(info.param); });

}  // namespace
