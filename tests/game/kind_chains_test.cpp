// The padlocks (strands opened in order, turns, falls) and the normal
// colour chooser's fallbacks and redraws.

#include <gtest/gtest.h>

#include <set>

#include "game/shooting/normal_emit_adapter.h"
#include "kind_fixture.h"

namespace {

using namespace kindtest;

// Checks padlock reactions in two stages. The reaction changes the grid at once, while hiding
// nodes and playing sounds wait in the returned events until the test runs their actions. Board
// cells carry one number that adds a chain code to a bubble code, so 1001 is bubble 1 under chain
// 1000. The colour tests further down share the same scene but draw many samples from a seeded
// chooser and judge the set or the share of colours. Chain pieces are fetched before a reaction,
// because afterwards the grid no longer leads to them.
class Locks : public KindScene {};

TEST_F(Locks, AnOpeningLockReleasesItsStrandsInOrder) {
    struct Case {
        int code;
        CellPoint at;
        std::vector<CellPoint> strands;  // in the order they open
    };
    const Case cases[] = {
        {1000, {5, 3}, {{5, 2}, {5, 4}}}, {1100, {4, 3}, {{3, 2}, {5, 3}}},
        {1100, {5, 3}, {{4, 3}, {6, 4}}}, {1200, {4, 3}, {{5, 2}, {3, 3}}},
        {1300, {4, 3}, {{4, 2}}},         {1400, {4, 3}, {{4, 4}}},
        {1500, {5, 3}, {{4, 3}}},         {1600, {5, 3}, {{4, 4}}},
        {1700, {4, 3}, {{5, 2}}},         {1800, {4, 3}, {{5, 3}}},
        {1900, {4, 3}, {{3, 2}, {3, 3}}}, {2000, {5, 3}, {{6, 3}, {6, 4}}},
        {1000, {5, 0}, {{5, 1}}},  // a missing piece on one side still opens the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + c.at.ToString());
        Reset();
        // Each row gets one nonzero colour, so adding a chain code leaves a bubble under the
        // chain. At (5, 3) the colour is 1 + 5 % 5 = 1, and code 1000 makes the cell 1001.
        LevelData::Matrix m;
        for (int r = 0; r < 8; ++r)
            m.push_back(Row(r, 1 + r % 5));
        m[c.at.x][c.at.y] += c.code;
        for (CellPoint p : c.strands)
            m[p.x][p.y] += 2400;  // end pieces: they stop the opening
        Fill(m);
        std::vector<ChainPtr> pieces;
        for (CellPoint p : c.strands)
            pieces.push_back(ChainAt(p.x, p.y));
        BubbleEventPtr e = At(c.at.x, c.at.y)->OnSameColor(*map);
        // The burst carries the opening as its single next event, and the opening carries one
        // event per strand, so index i below must match strand i of the case.
        ASSERT_EQ(e->nextEvents.size(), 1u);
        BubbleEventPtr opened = e->nextEvents[0];
        EXPECT_EQ(ChainAt(c.at.x, c.at.y), nullptr);
        ASSERT_EQ(opened->nextEvents.size(), c.strands.size());
        for (size_t i = 0; i < c.strands.size(); ++i) {
            EXPECT_EQ(ChainAt(c.strands[i].x, c.strands[i].y), nullptr) << i;
            EXPECT_NE(At(c.strands[i].x, c.strands[i].y), nullptr);  // the bubble stays
            // The grid cell was emptied by the reaction, but the piece stays visible until its own
            // event plays.
            opened->nextEvents[i]->action();
            EXPECT_FALSE(pieces[i]->gameObject()->activeSelf()) << i;
        }
        opened->action();
        // The burst's own action is not run here, so the list holds what the strands and the
        // opening played: one sound for the whole lock, not one per strand.
        EXPECT_EQ(audio.sounds, (std::vector<std::string>{"chain_unlock"}));
    }
}

TEST_F(Locks, EachCodeTurnsAndMirrorsItsNode) {
    struct Case {
        int code;
        ge::Vector3 euler;
        float ySign;
    };
    const Case cases[] = {
        {1300, {0, 0, 180}, -1}, {1400, {0, 0, 0}, 1},     {1500, {0, 0, 120}, -1},
        {1600, {0, 0, 60}, 1},   {1700, {180, 0, 120}, 1}, {1800, {0, 0, -60}, 1},
        {1000, {0, 0, 0}, 1},    {1100, {0, 0, -60}, 1},   {1200, {0, 0, 60}, 1},
        {1900, {0, 0, 0}, 1},    {2000, {0, 0, 0}, 1},
    };
    // One one-strand piece reused through every code of its pool.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChainPtr lock = chainFactory->GenerateChain(c.code);
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->GetIsLock());
        EXPECT_EQ(lock->transform()->localRotation(), ge::Quaternion::Euler(c.euler));
        // Only the sign is compared, so the size in the template does not matter. Code 1300 leaves
        // a mirrored node in the pool and 1400 must get it back upright, which fails if generating
        // a chain does not set the scale again.
        EXPECT_GT(lock->transform()->localScale().y * c.ySign, 0.0f);
        chainFactory->ReleaseChain(lock);
    }
}

TEST_F(Locks, AFallingPadlockGoesWithItsBubbleAndLeavesItsStrands) {
    // Row 1 holds end pieces at columns 2 and 4 with lock 1000 between them, the same strands that
    // opening this lock would release.
    Fill({Row(0), {0, 0, 2400 + 1, 1 + 1000, 2400 + 1}});
    ChainPtr lock = ChainAt(1, 3);
    BubbleEventPtr fall = At(1, 3)->OnDrop(*map);
    RunLogic(fall);
    EXPECT_EQ(ChainAt(1, 3), nullptr);
    EXPECT_NE(ChainAt(1, 2), nullptr);
    EXPECT_NE(ChainAt(1, 4), nullptr);
    ASSERT_EQ(fall->nextEvents.size(), 1u);
    fall->nextEvents[0]->action();
    EXPECT_FALSE(lock->gameObject()->activeSelf());
    // A fall must not take the opening path, which would add chain_unlock here.
    EXPECT_TRUE(audio.sounds.empty());
}

class Chooser : public KindScene {
protected:
    NormalEmitAdapter adapter;
    int Draw(const Bubble* current, const Bubble* prepared) {
        return adapter.GetNextColor(*map, current, prepared);
    }
};

TEST_F(Chooser, FallsBackFromSevenRowsToThirteenToTheLevelsColours) {
    struct Case {
        const char* what;
        LevelData::Matrix board;
        std::vector<int> allowed;
    };
    LevelData::Matrix deepTwoRed, shallowBlue, stonesOnly;
    // Fourteen rows put row 0 just outside a window of thirteen, rows 1 to 13, while the lowest
    // seven are rows 7 to 13.
    for (int r = 0; r < 14; ++r) {
        deepTwoRed.push_back(Row(r, r < 7 ? 5 : 0));
        shallowBlue.push_back(Row(r, 0));
        stonesOnly.push_back(Row(r, 0));
    }
    deepTwoRed[13][0] = deepTwoRed[13][1] = 3;  // two entries: thirteen rows are read
    shallowBlue[13][0] = 20;
    shallowBlue[0][0] = 1;  // out of the thirteen rows: the level's colours
    stonesOnly[13][0] = 20;
    const Case cases[] = {
        {"two reds below", deepTwoRed, {3, 5}},
        {"only the level's colours", shallowBlue, {1}},
        {"no colour anywhere", stonesOnly, {1, 5, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Fill(c.board);
        map->RecaculateMaxRow();
        // Red has two entries against 69 of colour 5 in rows 1 to 6, so it turns up rarely. The
        // fixed seed makes the sampled set repeatable.
        adapter.random().InitState(5);
        std::set<int> seen;
        for (int i = 0; i < 60; ++i)
            seen.insert(Draw(nullptr, nullptr));
        // Equal sets check both directions: no colour outside the list was drawn, and each listed
        // one came up at least once.
        EXPECT_EQ(seen, std::set<int>(c.allowed.begin(), c.allowed.end()));
    }
    EXPECT_EQ(map->GetLevelAllColors(), (std::vector<int>{1, 5, 3, 4}));  // kept by the level
}

TEST_F(Chooser, RedrawsAgainstTheWaitingBubbles) {
    // 24 blue entries of 35: a plain draw is blue with p = 24/35.
    Fill({Row(0, 1), Row(1, 2), Row(2, 1)});
    map->RecaculateMaxRow();
    // The waiting bubbles come from the factory and are not put in the grid, so the board keeps
    // its 35 entries.
    BubblePtr blue = bubbleFactory->GenerateBubble(1);
    BubblePtr blue2 = bubbleFactory->GenerateBubble(1);
    // The three samples below continue one random sequence, so reordering them or changing the 400
    // draws changes the counts.
    adapter.random().InitState(9);
    auto blues = [&](const Bubble* current, const Bubble* prepared) {
        int n = 0;
        for (int i = 0; i < 400; ++i)
            n += Draw(current, prepared) == 1;
        return n;
    };
    // No waiting bubble: p (274 of 400).
    const int plain = blues(nullptr, nullptr);
    // The accepted ranges, 246 to 304, 161 to 215 and 103 to 155, do not overlap, so one redraw
    // too many or too few lands outside its range. Each limit lies roughly three standard
    // deviations from the expected count.
    EXPECT_GT(plain, 245);
    EXPECT_LT(plain, 305);
    // Both waiting: one redraw, p^2 (188 of 400).
    const int once = blues(blue.get(), blue2.get());
    EXPECT_GT(once, 160);
    EXPECT_LT(once, 216);
    // Only the current one: two redraws, p^3 (129 of 400).
    const int twice = blues(blue.get(), nullptr);
    EXPECT_GT(twice, 102);
    EXPECT_LT(twice, 156);
}

}  // namespace
