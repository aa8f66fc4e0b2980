// Filling and emptying the board, the counts, the scroll geometry and the
// map events.

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "gameengine/core/errors.h"

namespace {

using namespace boardtest;
using Placed = std::vector<std::pair<CellPoint, int>>;

TEST(BoardFill, ABossGetsItsBodyInTheNeighbourOrder) {
    struct Case {
        CellPoint boss;
        Cells body;
    };
    const Case cases[] = {
        {{2, 5}, {{3, 4}, {3, 5}, {2, 4}, {2, 6}, {1, 4}, {1, 5}}},
        {{0, 0}, {{1, 0}, {0, 1}}},
        {{3, 10}, {{4, 10}, {4, 11}, {3, 9}, {2, 10}, {2, 11}}},
    };
    for (const Case& c : cases) {
        TestBoard board;
        LevelData::Matrix m(c.boss.x + 1, std::vector<int>(12, 0));
        m.back().resize(c.boss.x % 2 ? 11 : 12);
        m[c.boss.x][c.boss.y] = 27;
        board.Draw(m);
        Placed expected{{c.boss, 27}};
        for (CellPoint p : c.body)
            expected.push_back({p, 28});
        EXPECT_EQ(board.placed, expected) << c.boss;
        EXPECT_EQ(board.GetLeftBubbleCount(), static_cast<int>(c.body.size()) + 1);
        EXPECT_EQ(board.GetBossBubbleCount(), 1);
        EXPECT_TRUE(board.released.empty());
    }
}

TEST(BoardFill, ABubbleDisplacedByAPlacementGoesBackToItsPool) {
    TestBoard board;
    // (1, 4) and (1, 5) come before the boss at (2, 5) and are covered by
    // its body; (2, 6) comes after and replaces a body bubble; (3, 4) is
    // empty in the matrix and keeps its body bubble.
    board.Draw({std::vector<int>(12, 0),
                {0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 27, 3, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    ASSERT_EQ(board.released.size(), 3u);
    EXPECT_EQ(board.released[0]->type, 1);
    EXPECT_EQ(board.released[1]->type, 2);
    EXPECT_EQ(board.released[2]->type, 28);
    EXPECT_EQ(board.released[2]->point, (CellPoint{2, 6}));
    EXPECT_EQ(board.TypeAt(2, 6), 3);
    EXPECT_EQ(board.TypeAt(1, 4), 28);
    EXPECT_EQ(board.TypeAt(3, 4), 28);
    // Every bubble left in the grid knows its own cell.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 12; ++c) {
            if (auto& b = board.bubbles().Get(r, c)) {
                EXPECT_EQ(b->point, (CellPoint{r, c}));
            }
        }
    }
}

TEST(BoardFill, ColoursDragonsRowsAndTheLevel81Patch) {
    TestBoard board;
    board.missingTemplates = {4};
    board.Draw({{3, 1, 3, 6, 0, 7, 5, 33, 23, 4, 0, 1}, {10}});
    EXPECT_EQ(board.GetLevelAllColors(), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(board.GetLeftDragonPubbleCount(), 3);
    EXPECT_EQ(board.GetCurrentMaxRow(), 1);
    // Codes without a kind (23, 33) and without a template (4) leave cells empty.
    EXPECT_EQ(board.TypeAt(0, 7), 0);
    EXPECT_EQ(board.TypeAt(0, 8), 0);
    EXPECT_EQ(board.TypeAt(0, 9), 0);
    EXPECT_EQ(board.GetLeftBubbleCount(), 8);
    board.OnDragonBubbleSave();
    EXPECT_EQ(board.GetLeftDragonPubbleCount(), 2);

    // Random bubbles get their board initialisation after the whole grid is
    // filled (they see every level colour); on level 81 those at (13, 4) and
    // (13, 6) are made blue.
    for (int level : {81, 80}) {
        TestBoard b;
        LevelData::Matrix m(14);
        for (int r = 0; r < 14; ++r)
            m[r].assign(r % 2 ? 11 : 12, r == 13 ? 19 : 2);
        m[13][10] = 5;
        b.Draw(m, level);
        EXPECT_EQ(b.randomInits.size(), 10u);
        EXPECT_EQ(b.randomInits.front(), (CellPoint{13, 0}));
        EXPECT_EQ(b.bubbles()(13, 0)->color, 5);
        if (level == 81) {
            EXPECT_EQ(b.forcedColors,
                      (std::vector<std::pair<CellPoint, int>>{{{13, 4}, 1}, {{13, 6}, 1}}));
            EXPECT_EQ(b.bubbles()(13, 4)->color, 1);
        } else {
            EXPECT_TRUE(b.forcedColors.empty());
        }
    }
}

TEST(BoardFill, AMatrixThatDoesNotFitIsRefusedBeforeAnyCellChanges) {
    struct Case {
        LevelData::Matrix matrix;
        const char* message;
    };
    const Case cases[] = {
        {LevelData::Matrix(101, std::vector<int>{1}),
         "LevelData/guanqiaTable_12: the bubble matrix has 101 rows; the board holds 100"},
        {{std::vector<int>(13, 1)},
         "LevelData/guanqiaTable_12: the bubble matrix row 0 has 13 cells; a row holds 12"},
        {{std::vector<int>(12, 1), std::vector<int>(12, 1)},
         "LevelData/guanqiaTable_12: the bubble matrix row 1 is odd and holds 11 cells, but "
         "column 11 is 1"},
    };
    for (const Case& c : cases) {
        TestBoard board;
        board.Draw({{1, 2, 3}}, 5);
        auto data = std::make_shared<LevelData>();
        data->level = 12;
        try {
            board.InitBubbles(data, c.matrix);
            ADD_FAILURE() << c.message;
        } catch (const ge::ContentException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(board.GetLeftBubbleCount(), 3);
        EXPECT_EQ(board.levelData->level, 5);
    }
    TestBoard board;
    EXPECT_THROW(board.InitChains({std::vector<int>(12, 0), std::vector<int>(12, 1300)}),
                 ge::ContentException);
    // Cells outside the storage cannot be named at all.
    EXPECT_THROW(board.bubbles()(100, 0), ge::ArgumentException);
    EXPECT_EQ(board.bubbles().Get(100, 0), nullptr);
    EXPECT_EQ(board.bubbles().Get(-1, 3), nullptr);
}

TEST(BoardFill, ChainsAndReleasingWalkColumnByColumn) {
    TestBoard board;
    board.Draw({{1101, 2, 2403}, {0, 2100}});
    EXPECT_EQ(board.chains()(0, 0)->type, 1100);
    EXPECT_EQ(board.chains()(0, 0)->point, (CellPoint{0, 0}));
    EXPECT_EQ(board.chains()(0, 1), nullptr);
    EXPECT_EQ(board.chains()(1, 1)->type, 2100);
    // Filling the chains again gives back what a cell held and empties cells without one.
    auto old = board.chains()(0, 2);
    board.InitChains({{0, 0, 1300}});
    ASSERT_EQ(board.releasedChains.size(), 2u);
    EXPECT_EQ(board.releasedChains[0]->type, 1100);
    EXPECT_EQ(board.releasedChains[1], old);
    EXPECT_EQ(board.chains()(0, 0), nullptr);

    board.released.clear();
    board.releasedChains.clear();
    board.ReleaseAllBubbles();
    board.ReleaseAllChains();
    Cells order;
    for (auto& b : board.released)
        order.push_back(b->point);
    EXPECT_EQ(order, (Cells{{0, 0}, {0, 1}, {0, 2}}));
    ASSERT_EQ(board.releasedChains.size(), 2u);
    EXPECT_EQ(board.releasedChains[0]->point, (CellPoint{1, 1}));
    EXPECT_EQ(board.GetLeftBubbleCount(), 0);
    EXPECT_EQ(board.chains()(0, 2), nullptr);
}

TEST(BoardFill, LowestRow) {
    TestBoard board;
    // No rows: the lowest row is -1 and the board empty.
    board.Draw({});
    EXPECT_EQ(board.GetCurrentMaxRow(), -1);
    EXPECT_TRUE(board.GetLevelAllColors().empty());
    EXPECT_EQ(board.RecaculateMaxRow(), 0);
    EXPECT_EQ(board.GetCurrentMaxRow(), -1);
    // From -1 only row 0 is scanned.
    board.Put({0, 3}, 1);
    board.Put({1, 3}, 1);
    EXPECT_EQ(board.RecaculateMaxRow(), 0);
    EXPECT_EQ(board.RecaculateMaxRow(), 1);  // one row below the last result
    // A shot that landed one row below is found; a row emptied by a burst is not.
    board.Put({2, 0}, 1);
    EXPECT_EQ(board.RecaculateMaxRow(), 2);
    board.bubbles()(2, 0) = nullptr;
    EXPECT_EQ(board.RecaculateMaxRow(), 1);
    // The last row of the grid: nothing beyond it is read.
    board.Draw(Block(100, 1));
    EXPECT_EQ(board.RecaculateMaxRow(), 99);
    board.ReleaseAllBubbles();
    EXPECT_EQ(board.RecaculateMaxRow(), 0);
    EXPECT_EQ(board.GetCurrentMaxRow(), 99);
}

TEST(BoardFill, RandomDownPointTriesEveryColumnOnceAndCanReportNone) {
    // Columns 0-10 of rows 0-5 full; row 6 holds a bubble only in column 11,
    // which is never picked: every column offers (6, c).
    TestBoard board;
    LevelData::Matrix m = Block(6, 1);
    m.push_back(std::vector<int>(12, 0));
    m[6][11] = 1;
    board.Draw(m);
    std::set<int> firstColumns;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        board.random().InitState(seed);
        auto p = board.GetRandomDownPoint();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x, 6);
        firstColumns.insert(p->y);
    }
    EXPECT_EQ(firstColumns.size(), 11u);  // 0-10, never 11
    EXPECT_FALSE(firstColumns.contains(11));

    // Only column 7 offers a cell: every seed finds it. Rows 0-7 are full
    // but (7, 7), and shots filled row 8 but (8, 7), which hangs from nothing.
    TestBoard one;
    LevelData::Matrix full = Block(8, 1);
    full[7][7] = 0;
    one.Draw(full);
    for (int c = 0; c <= 10; ++c) {
        if (c != 7)
            one.Put({8, c}, 1);
    }
    for (uint32_t seed = 0; seed < 20; ++seed) {
        one.random().InitState(seed);
        auto p = one.GetRandomDownPoint();
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, (CellPoint{7, 7}));
    }

    // Rows 0-2 full and a shot landed in row 3 before the lowest row was
    // recomputed: rows 3 down to 0 are tried, all full. None, not an endless retry.
    TestBoard closed;
    closed.Draw(Block(3, 1));
    for (int c = 0; c <= 10; ++c)
        closed.Put({3, c}, 1);
    EXPECT_EQ(closed.GetRandomDownPoint(), std::nullopt);
    // A field that ends at row 99: row 100 does not exist and is not tried.
    TestBoard bottom;
    bottom.Draw(Block(100, 1));
    EXPECT_EQ(bottom.GetRandomDownPoint(), std::nullopt);
    // No bubbles at all: only row 0 is tried, and row 0 is always a place.
    TestBoard empty;
    empty.Draw({});
    ASSERT_TRUE(empty.GetRandomDownPoint());
    EXPECT_EQ(empty.GetRandomDownPoint()->x, 0);
}

TEST(BoardFill, CountsOfTheGoals) {
    TestBoard board;
    board.Draw({{1, 20, 21, 26, 29, 32, 0, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 27, 0, 0, 0, 0, 0, 22}});
    EXPECT_EQ(board.GetLeftBubbleCount(), 6 + 7 + 1);
    EXPECT_EQ(board.GetActiveBubbleCount(), 2);  // the blue and the bomb
    EXPECT_TRUE(board.HasActiveBubble());
    EXPECT_EQ(board.GetBossBubbleCount(), 1);
    EXPECT_TRUE(board.HasBossBubble());
    board.bubbles()(0, 0) = nullptr;
    board.bubbles()(2, 11) = nullptr;
    board.bubbles()(2, 5) = nullptr;
    EXPECT_FALSE(board.HasActiveBubble());
    EXPECT_FALSE(board.HasBossBubble());
    board.SetBubbleEventCount(2);
    board.AddBubbleEventCount();
    board.DelBubbleEventCount();
    board.DelBubbleEventCount();
    EXPECT_EQ(board.GetBubbleEventCount(), 1);
}

TEST(BoardFill, VisibleRowAndScrollPosition) {
    TestBoard board;
    BoardLayout layout;
    layout.contentHeight = 1920.0f;
    layout.emitLocalY = -700.0f;
    layout.contentOffsetMaxY = 0.0f;
    board.SetLayout(layout);
    // (960 + 700 - 7 P) / P = 11.67 rows fit above the launcher's reach.
    struct Case {
        int maxRow, visible;
    };
    for (Case c : {Case{20, 9}, Case{11, 0}, Case{5, 0}, Case{12, 1}}) {
        board.Draw(Block(c.maxRow + 1, 1));
        EXPECT_EQ(board.GetMinVisibleRow(), c.visible) << c.maxRow;
    }
    // A tall field ends seven pitches above the launcher; a short one stays at the top.
    const float b20 = kBubbleWidth * 0.5f + kBubbleDivider * 20 + kBubbleDivider * 7;
    EXPECT_EQ(board.GetBubbleContainerPosition(20), ge::Vector3(0, b20 - 700.0f, 0));
    EXPECT_NEAR(board.GetBubbleContainerPosition(20).y, 1752.035f, 1e-2f);
    EXPECT_EQ(board.GetBubbleContainerPosition(2), ge::Vector3(0, 960.0f, 0));
}

TEST(BoardFill, MapEventsCallTheOneHandlerOfTheirTypeAtOnce) {
    TestBoard board;
    std::vector<std::string> calls;
    board.PostMapEvent(MapEventType::SCORE_ADD);  // no handler: nothing
    board.RegisterMapEvent(MapEventType::SCORE_ADD,
                           MapEventHandler([&](std::shared_ptr<MapEvent> e) {
                               calls.push_back("score " + std::to_string(e ? e->intValue : -1));
                           }));
    board.RegisterMapEvent(MapEventType::DRAGON_SAVE,
                           MapEventHandler([&](std::shared_ptr<MapEvent> e) {
                               calls.push_back(e ? "dragon with record" : "dragon");
                               board.UnRegisterMapEvent(MapEventType::DRAGON_SAVE);
                           }));
    auto score = std::make_shared<MapEvent>();
    score->intValue = 50;
    board.PostMapEvent(MapEventType::SCORE_ADD, score);
    board.PostMapEvent(MapEventType::DRAGON_SAVE);
    board.PostMapEvent(MapEventType::DRAGON_SAVE);  // it removed itself
    board.RegisterMapEvent(MapEventType::SCORE_ADD, MapEventHandler([&](std::shared_ptr<MapEvent>) {
                               calls.push_back("second");
                           }));
    board.PostMapEvent(MapEventType::SCORE_ADD, score);
    board.RegisterMapEvent(MapEventType::BOSS_KILL, MapEventHandler());  // empty: not called
    board.PostMapEvent(MapEventType::BOSS_KILL);
    board.UnRegisterMapEvent(MapEventType::BUBBLE_ADD);  // none registered: no error
    EXPECT_EQ(calls, (std::vector<std::string>{"score 50", "dragon", "second"}));
}

}  // namespace
