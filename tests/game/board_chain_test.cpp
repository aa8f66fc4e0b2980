// Chains opening from piece to piece, worked out inside the first call and
// played wave by wave.

#include <gtest/gtest.h>

#include "game/common/game_types.h"
#include "scene_fixture.h"

namespace {

using namespace scenetest;

class Chains : public BoardScene {
protected:
    void SetUp() override { LoadFactories(); }
    // Collects the follow-ups of one whole wave in order. Applied again to its own result it walks
    // the opening wave by wave, and an empty result marks the end.
    static std::vector<BubbleEventPtr> Wave(const std::vector<BubbleEventPtr>& events) {
        std::vector<BubbleEventPtr> next;
        for (const BubbleEventPtr& e : events)
            for (const BubbleEventPtr& n : e->nextEvents)
                next.push_back(n);
        return next;
    }
};

TEST_F(Chains, ALockOpensThroughAConnectorToAnEndOneWaveEach) {
    // The codes 2101 and 2401 put a connector and an end over two more bubbles of colour 1, so the
    // row holds four of one colour.
    Fill({{1, 1, 2101, 2401}});
    auto lock = PutLock({0, 1});
    // The pieces are fetched before the lock opens, because afterwards their cells are empty and
    // the grid no longer leads to them.
    auto [connector, end] = std::pair{ChainAt(0, 2), ChainAt(0, 3)};
    // The lock lets its bubble match; the connector and the end seal theirs.
    EXPECT_EQ(map->GetEqualBubblePointsWithLength({0, 0}).count, 2);

    BubbleEventPtr opened = lock->OnUnLock(*map);
    // The whole opening is worked out at once.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ChainAt(0, c), nullptr) << c;
    std::vector<BubbleEventPtr> wave1{opened};
    std::vector<BubbleEventPtr> wave2 = Wave(wave1);
    std::vector<BubbleEventPtr> wave3 = Wave(wave2);
    ASSERT_EQ(wave2.size(), 1u);
    ASSERT_EQ(wave3.size(), 1u);
    EXPECT_TRUE(Wave(wave3).empty());
    // The bubbles under the pieces stay.
    EXPECT_NE(At(0, 2), nullptr);
    // Opening removes pieces, not bubbles; the match count of 4 at the end depends on that.
    EXPECT_NE(At(0, 3), nullptr);

    // On screen the pieces go wave by wave, each with its opening effect.
    wave2[0]->action();
    EXPECT_FALSE(connector->gameObject()->activeSelf());
    EXPECT_TRUE(end->gameObject()->activeSelf());
    wave3[0]->action();
    EXPECT_FALSE(end->gameObject()->activeSelf());
    // The lock's own event in wave 1 is not played here, so the two effects belong to the
    // connector and the end.
    ASSERT_EQ(effects->played.size(), 2u);
    EXPECT_EQ(effects->played[0].type, EffectType::SLBZ_W);
    EXPECT_EQ(effects->played[1].position, end->transform()->position());

    // With the pieces gone, the bubbles they sealed can be matched.
    EXPECT_EQ(map->GetEqualBubblePointsWithLength({0, 0}).count, 4);
}

TEST_F(Chains, ConnectorsOpenTheirTwoEndsByTheirCodeAndRow) {
    struct Case {
        const char* what;
        LevelData::Matrix cells;
        CellPoint start;
        std::vector<CellPoint> openedNext;  // in order
    };
    const std::vector<int> even(12, 0), odd(11, 0);
    // The row is taken by value, so the blank rows stay blank for the other cases.
    auto row = [](std::vector<int> r, std::initializer_list<std::pair<int, int>> set) {
        for (auto [c, v] : set)
            r[c] = v;
        return r;
    };
    // Upper and lower neighbours depend on the row's parity. From (1, 5) in an odd row, left-up is
    // (0, 5) and right-down (2, 6). From (2, 0) in an even row, left-down would be column -1, so
    // the end at (3, 0) is not reached.
    const Case cases[] = {
        {"2100 opens left then right",
         {row(even, {{3, 2400}, {4, 2100}, {5, 2400}})},
         {0, 4},
         {{0, 3}, {0, 5}}},
        {"2200 in an odd row: left-up (d - 1), then right-down (d)",
         {row(even, {{5, 2400}}), row(odd, {{5, 2200}}), row(even, {{6, 2400}})},
         {1, 5},
         {{0, 5}, {2, 6}}},
        {"2300 at an even row's column 0: only right-up exists",
         {even, row(odd, {{0, 2400}}), row(even, {{0, 2300}}), row(odd, {{0, 2400}})},
         {2, 0},
         {{1, 0}}},
        {"two facing connectors open once each",
         {row(even, {{3, 2100}, {4, 2100}})},
         {0, 3},
         {{0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map->ReleaseAllChains();
        Fill(c.cells);
        // The expected pieces are read from the grid first, since the opening empties their cells
        // before the events can be compared.
        std::vector<ChainPtr> expected;
        for (CellPoint p : c.openedNext)
            expected.push_back(ChainAt(p.x, p.y));
        BubbleEventPtr e = ChainAt(c.start.x, c.start.y)->OnUnLock(*map);
        // The sizes must agree before the loop, which indexes the events by the expected pieces.
        // The order matters too: playing event i has to hide piece i.
        ASSERT_EQ(e->nextEvents.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            CellPoint p = c.openedNext[i];
            EXPECT_EQ(ChainAt(p.x, p.y), nullptr);
            e->nextEvents[i]->action();
            EXPECT_FALSE(expected[i]->gameObject()->activeSelf()) << i;
        }
        // Nothing may open beyond the first wave. With two facing connectors, the second one looks
        // back at a cell that is already empty, so the opening ends instead of bouncing between
        // them.
        size_t further = 0;
        for (const BubbleEventPtr& n : e->nextEvents)
            further += n->nextEvents.size();
        EXPECT_EQ(further, 0u);
    }
}

TEST_F(Chains, NeighboursOutsideTheGridOpenNothing) {
    Fill({{2100}});
    ChainPtr corner = ChainAt(0, 0);
    // A direction that leads off the grid gives null. OnUnLock has to leave such results out, so
    // its list is empty rather than filled with null events.
    EXPECT_EQ(corner->OnUnLockChainLeft(*map), nullptr);
    EXPECT_EQ(corner->OnUnLockChainLeftUp(*map), nullptr);
    EXPECT_EQ(corner->OnUnLockChainRightUp(*map), nullptr);
    EXPECT_EQ(corner->OnUnLock(*map)->nextEvents.size(), 0u);
}

TEST_F(Chains, ADroppedPieceGoesBackWithoutAnEffect) {
    Fill({{2401}});
    ChainPtr end = ChainAt(0, 0);
    BubbleEventPtr e = end->OnDrop(*map);
    EXPECT_EQ(ChainAt(0, 0), nullptr);
    // The grid cell is emptied by the call itself, but the node stays visible until the event is
    // played.
    EXPECT_TRUE(end->gameObject()->activeSelf());
    e->action();
    EXPECT_FALSE(end->gameObject()->activeSelf());
    EXPECT_TRUE(effects->played.empty());
    // The codes 2400 and 2900 draw from one pool, so the piece just returned is the one handed out
    // again.
    EXPECT_EQ(chainFactory->GenerateChain(2900), end);  // reused, turned for 2900
}

}  // namespace
