// Same-colour groups, unsupported bubbles, rings and colour lists, on small
// boards drawn as rows of cell values (chain + bubble).

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace {

using namespace boardtest;
using Rings = TestBoard::Rings;

constexpr int _ = 0;

TEST(BoardMatch, SameColourGroupsRingByRing) {
    struct Case {
        const char* name;
        LevelData::Matrix board;
        CellPoint seed;
        Rings rings;
    };
    const Case cases[] = {
        {"a shot beside one bubble of its colour: two, no burst",
         {{1, 3, _, _, _, _, _, _, _, _, _, _}, {1, _, _, _, _, _, _, _, _, _, _}},
         {1, 0},
         {{{1, 0}}, {{0, 0}}}},
        {"rings grow in the neighbour order",
         {{1, 1, 1, 2, _, _, _, _, _, _, _, _}, {1, 2, _, _, _, _, _, _, _, _, _}},
         {1, 0},
         {{{1, 0}}, {{0, 0}, {0, 1}}, {{0, 2}}}},
        {"a lock lets its bubble join, a connector keeps its bubble out",
         {{1, 1301, 1, 2101, 1, _, _, _, _, _, _, _}},
         {0, 0},
         {{{0, 0}}, {{0, 1}}, {{0, 2}}}},
        {"an end piece keeps its bubble out too",
         {{1, 2501, 1, _, _, _, _, _, _, _, _, _}, {1, _, _, _, _, _, _, _, _, _, _}},
         {0, 0},
         {{{0, 0}}, {{1, 0}}}},
        {"dragons match their colour",
         {{3, 8, 3, 1, _, _, _, _, _, _, _, _}},
         {0, 0},
         {{{0, 0}}, {{0, 1}}, {{0, 2}}}},
        {"a seed without colour stands alone",
         {{20, 20, 20, _, _, _, _, _, _, _, _, _}},
         {0, 1},
         {{{0, 1}}}},
        {"an empty cell gives nothing", {{1, _, 1}}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        TestBoard board;
        board.Draw(c.board);
        EqualGroup g = board.GetEqualBubblePointsWithLength(c.seed);
        EXPECT_EQ(g.rings, c.rings) << c.name;
        Cells flat;
        for (const auto& ring : c.rings)
            flat.insert(flat.end(), ring.begin(), ring.end());
        EXPECT_EQ(g.equalBubblePoints, flat) << c.name;
        EXPECT_EQ(g.count, static_cast<int>(flat.size())) << c.name;
    }
}

TEST(BoardMatch, GroupsByColourFromALandingCellAndDepthFirst) {
    TestBoard board;
    board.Draw({{1, 1, 2, 2, _, _, _, _, _, _, _, _},
                {1, _, 2, _, _, _, _, _, _, _, _},
                {1, _, _, _, _, _, _, _, _, _, _, _}});
    // A rainbow shot at (1, 1): its own colour is 0, so the start cell is
    // only the first frontier.
    board.Put({1, 1}, 24);
    EqualGroup blue = board.GetEqualBubblePointsWithLength({1, 1}, 1);
    EXPECT_EQ(blue.rings, (Rings{{{1, 0}, {0, 1}}, {{2, 0}, {0, 0}}}));
    EXPECT_EQ(blue.equalBubblePoints, (Cells{{1, 0}, {0, 1}, {2, 0}, {0, 0}}));
    EqualGroup purple = board.GetEqualBubblePointsWithLength({1, 1}, 2);
    EXPECT_EQ(purple.rings, (Rings{{{1, 2}, {0, 2}}, {{0, 3}}}));
    EXPECT_TRUE(board.GetEqualBubblePointsWithLength({1, 1}, 3).rings.empty());
    EXPECT_TRUE(board.GetEqualBubblePointsWithLength({1, 1}, 0).rings.empty());

    // Depth first goes down each branch before the next neighbour, and
    // bubbles without colour are equal to each other.
    TestBoard tree;
    tree.Draw({{1, 1, 1, 20, 20, _, _, _, _, _, _, _}, {1, 1, _, _, _, _, _, _, _, _, _}});
    EXPECT_EQ(tree.GetEqualBubblePoints({0, 0}), (Cells{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}}));
    EXPECT_EQ(tree.GetEqualBubblePointsWithLength({0, 0}).equalBubblePoints,
              (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}));
    EXPECT_EQ(tree.GetEqualBubblePoints({0, 3}), (Cells{{0, 3}, {0, 4}}));
    EXPECT_TRUE(tree.GetEqualBubblePoints({5, 5}).empty());
}

TEST(BoardMatch, UnsupportedBubbles) {
    struct Case {
        const char* name;
        LevelData::Matrix board;
        Cells loose;
    };
    const Case cases[] = {
        {"everything hangs from the top row",
         {{1, 2, _, _, _, _, _, _, _, _, _, 3}, {1, 2, _, _, _, _, _, _, _, _, 3}, {2}},
         {}},
        {"an island falls, chained or not",
         {{1, _, _, _, _, _, _, _, _, _, _, _},
          {1, _, _, _, _, _, _, _, _, _, _},
          {_, _, _, _, 2, 2102, _, _, _, _, _, _}},
         {{2, 4}, {2, 5}}},
        {"an island held only by a cloud group stays",
         {{1, _, _, _, _, _, _, _, _, _, _, _},
          {_, _, _, _, _, _, _, _, _, _, _},
          {_, _, _, _, 26, 26, 3, _, _, _, _, _}},
         {}},
        {"a group of clouds only, hanging from the top row, falls",
         {{26, 26, _, 1, _, _, _, _, _, _, _, _}, {26, _, _, 1, _, _, _, _, _, _, _}},
         {{0, 0}, {0, 1}, {1, 0}}},
        {"a group of clouds only anywhere falls",
         {{1, _, _, _, _, _, _, _, _, _, _, _},
          {_, _, _, _, _, _, _, _, _, _, _},
          {_, _, _, _, 26, _, _, _, _, _, _, _}},
         {{2, 4}}},
        {"an odd row touches the cells above at its column and the next",
         {{1, _, _, _, _, _, _, _, _, _, _, 1},
          {2, _, 2, _, _, _, _, _, _, _, 2},
          {2, _, _, 2, _, _, _, _, _, _, _, _}},
         {{1, 2}, {2, 3}}},
        {"a path winding down, up and down again to the top row holds",
         {{1, _, _, _, _, _, _, _, _, _, _, _},
          {1, _, _, _, _, _, _, _, _, _, _},
          {1, _, _, _, _, 2, 3, 3, _, _, _, _},
          {1, _, _, _, _, 2, _, 3, _, _, _},
          {1, 1, 1, 1, 1, 1, _, 3, _, _, _, _},
          {_, _, _, _, _, _, _, 3, _, _, _}},
         {}},
        {"the same path cut below the top falls from the cut on",
         {{1, _, _, _, _, _, _, _, _, _, _, _},
          {1, _, _, _, _, _, _, _, _, _, _},
          {1, _, _, _, _, 2, 3, 3, _, _, _, _},
          {_, _, _, _, _, 2, _, 3, _, _, _},
          {1, 1, 1, 1, 1, 1, _, 3, _, _, _, _},
          {_, _, _, _, _, _, _, 3, _, _, _}},
         {{2, 5},
          {2, 6},
          {2, 7},
          {3, 5},
          {3, 7},
          {4, 0},
          {4, 1},
          {4, 2},
          {4, 3},
          {4, 4},
          {4, 5},
          {4, 7},
          {5, 7}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        TestBoard board;
        board.Draw(c.board);
        const Rings result = board.CalculateSuspendBubbles();
        ASSERT_EQ(result.size(), 1u) << c.name;
        EXPECT_EQ(result[0], c.loose) << c.name;
    }
    // The row below the lowest one holds the shot that just landed; rows
    // below that are not looked at.
    TestBoard board;
    board.Draw({{1, _, _, _, _, _, _, _, _, _, _, _}});
    board.Put({1, 8}, 2);
    board.Put({3, 8}, 2);
    EXPECT_EQ(board.CalculateSuspendBubbles()[0], (Cells{{1, 8}}));
    // A board filled to the last row finds nothing loose and reads no row 100.
    TestBoard full;
    full.Draw(Block(100, 1));
    EXPECT_TRUE(full.CalculateSuspendBubbles()[0].empty());
}

TEST(BoardMatch, BlastRingsHoldTheCentreAndRevisit) {
    TestBoard board;
    const Rings rings = board.GetSurroundPointsWithCircle({5, 5}, 2);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0], (Cells{{6, 5}, {6, 6}, {5, 4}, {5, 6}, {4, 5}, {4, 6}}));
    EXPECT_EQ(rings[1], (Cells{{7, 4},
                               {7, 5},
                               {6, 4},
                               {5, 5},
                               {7, 6},
                               {6, 7},
                               {5, 3},
                               {4, 4},
                               {5, 7},
                               {4, 7},
                               {3, 4},
                               {3, 5},
                               {3, 6}}));
    // Ring 2 excludes only rings 1 and 2: the centre's neighbours come back.
    const Rings three = board.GetSurroundPointsWithCircle({5, 5}, 3);
    EXPECT_NE(std::find(three[2].begin(), three[2].end(), CellPoint{6, 5}), three[2].end());
    // Occupied or not, but never off the board.
    EXPECT_EQ(board.GetSurroundPointsWithCircle({0, 0}, 1), (Rings{{{1, 0}, {0, 1}}}));
    EXPECT_TRUE(board.GetSurroundPointsWithCircle({5, 5}, 0).empty());
}

TEST(BoardMatch, ShakeRingsSkipTheCentreAndChainsButRevisit) {
    struct Case {
        const char* name;
        LevelData::Matrix board;
        CellPoint centre;
        Rings rings;
    };
    const Case cases[] = {
        {"one neighbour with no other neighbour",
         {{1, _, _, _, _, _, _, _, _, _, _, _}, {1, _, _, _, _, _, _, _, _, _, _}},
         {1, 0},
         {{{0, 0}}, {}, {}}},
        {"a row: ring 2 comes back to ring 0",
         {{1, 1, 1, _, _, _, _, _, _, _, _, _}},
         {0, 0},
         {{{0, 1}}, {{0, 2}}, {{0, 1}}}},
        {"cells under a chain are left out; ring 2 may hold ring 0 again",
         {{1, 2101, 1, _, _, _, _, _, _, _, _, _}, {1, 1, _, _, _, _, _, _, _, _, _}},
         {0, 0},
         {{{1, 0}}, {{1, 1}}, {{1, 0}, {0, 2}}}},
    };
    for (const Case& c : cases) {
        TestBoard board;
        board.Draw(c.board);
        EXPECT_EQ(board.GetSurroundPointsWithLength(c.centre, 3), c.rings) << c.name;
    }
    TestBoard board;
    EXPECT_TRUE(board.GetSurroundPointsWithLength({0, 0}, 0).empty());
}

TEST(BoardMatch, ColourListsForTheNextShot) {
    // The lowest row is full: only groups seeded there count, each with all
    // its cells, also those in the rows above.
    TestBoard full;
    full.Draw(
        {std::vector<int>(12, 4), std::vector<int>(11, 4), {1, 1, 2, 2, 3, 3, 4, 4, 5, 20, 1, 1}});
    std::vector<int> expected{1, 1, 2, 2, 3, 3};
    expected.insert(expected.end(), 25, 4);
    expected.insert(expected.end(), {1, 1});
    EXPECT_EQ(full.GetCanClearBubbleColors(6), expected);

    // A row that is not full lets the scan go on upward; the 4s are covered
    // by both cells below them and count for nothing, the lone 1 neither.
    TestBoard open;
    open.Draw({{2, 2, 3, 3, 5, 4, 4, _, _, _, 1, _}, {_, 3, _, _, 5, 1, 1, _, _, _, _}});
    EXPECT_EQ(open.GetCanClearBubbleColors(6), (std::vector<int>{3, 3, 3, 5, 5, 1, 1, 2, 2}));
    EXPECT_EQ(open.GetCanClearBubbleColors(0), (std::vector<int>{3, 3, 3, 5, 5, 1, 1}));
    TestBoard none;
    none.Draw({});
    EXPECT_TRUE(none.GetCanClearBubbleColors(6).empty());
    // The last row of the grid is open from below (there is no row 100) and
    // full: its one group is the whole board.
    TestBoard grid;
    grid.Draw(Block(100, 1));
    EXPECT_EQ(grid.GetCanClearBubbleColors(6), std::vector<int>(1150, 1));

    // Visible colours: every colour bubble of the lowest rows, repeats kept
    // (the random bubble took the level colour 2, the red dragon gives 3).
    TestBoard board;
    board.Draw({{5, 5, _, _, _, _, _, _, _, _, _, _},
                {1, 20, 8, _, _, _, _, _, _, _, _},
                {2, 2, 26, 19, _, _, _, _, _, _, _, _}});
    EXPECT_EQ(board.GetVisibleBubbleColors(0), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(board.GetVisibleBubbleColors(1), (std::vector<int>{2, 2, 2, 1, 3}));
    EXPECT_EQ(board.GetVisibleBubbleColors(12), (std::vector<int>{2, 2, 2, 1, 3, 5, 5}));
    // All colours on the board, column by column, without repeats.
    EXPECT_EQ(board.GetAllBubbleColors(), (std::vector<int>{5, 1, 2, 3}));
}

}  // namespace
