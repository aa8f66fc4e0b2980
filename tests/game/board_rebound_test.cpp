// Mirror rebounds, and the fire and see-through paths.

#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.h"
#include "gameengine/core/log.h"

namespace {

using namespace boardtest;
using ge::Vector2;
using ge::Vector3;

constexpr float W = kBubbleWidth;

LevelData::Matrix OneMirror(int row, int col, int code = 29) {
    LevelData::Matrix m(row + 1);
    m[row].assign(row % 2 ? 11 : 12, 0);
    m[row][col] = code;
    return m;
}

TEST(BoardRebound, RunsOfMirrorsReflectAsOneFace) {
    // Three H mirrors in row 4, a gap between the second and the third.
    TestBoard row;
    row.Draw({{}, {}, {}, {}, {0, 0, 0, 29, 29, 0, 29, 0, 0, 0, 0, 0}});
    for (int c : {3, 4, 6}) {
        const ReboundLines f = row.GetReboundLine(*row.bubbles()(4, c));
        const Vector3 left = row.GetBubblePosition(4, 3), right = row.GetBubblePosition(4, 6);
        EXPECT_EQ(f.line1P1, Vector2(left.x - W, left.y - W)) << c;
        EXPECT_EQ(f.line2P1, Vector2(left.x - W, left.y + W)) << c;
        EXPECT_EQ(f.line1P2, Vector2(right.x + W, right.y - W)) << c;
        EXPECT_EQ(f.line2P2, Vector2(right.x + W, right.y + W)) << c;
    }
    // Right-up mirrors along a falling diagonal, gaps and other kinds between.
    TestBoard diagonal;
    LevelData::Matrix m(24);
    for (int r = 0; r < 24; ++r)
        m[r].assign(r % 2 ? 11 : 12, 0);
    m[20][8] = m[21][8] = m[23][9] = 31;  // (22, 9) is empty
    m[19][7] = 30;                        // another kind on the same line
    diagonal.Draw(m);
    const ReboundLines d = diagonal.GetReboundLine(*diagonal.bubbles()(21, 8));
    const auto top = GetReboundLines(31, diagonal.GetBubblePosition(20, 8));
    const auto bottom = GetReboundLines(31, diagonal.GetBubblePosition(23, 9));
    EXPECT_EQ(d.line1P1, top->line1P1);
    EXPECT_EQ(d.line2P1, top->line2P1);
    EXPECT_EQ(d.line1P2, bottom->line1P2);
    EXPECT_EQ(d.line2P2, bottom->line2P2);
    // A left-up run at the bottom of the grid: its walk down stops at the
    // last row.
    TestBoard low;
    LevelData::Matrix lm = Block(100, 0);
    lm[99][2] = 30;
    lm[98][3] = 30;
    low.Draw(lm);
    const auto lowest = GetReboundLines(30, low.GetBubblePosition(99, 2));
    EXPECT_EQ(low.GetReboundLine(*low.bubbles()(98, 3)).line1P1, lowest->line1P1);
    EXPECT_EQ(low.GetReboundLine(*low.bubbles()(99, 2)).line2P1, lowest->line2P1);
    EXPECT_EQ(low.GetReboundLine(*low.bubbles()(99, 2)).line2P2,
              GetReboundLines(30, low.GetBubblePosition(98, 3))->line2P2);
}

TEST(BoardRebound, FacesCapsAndTheWallSide) {
    struct Case {
        const char* name;
        CellPoint mirror;
        Vector3 from;  // the segment's start, relative to the mirror's centre
        Vector3 direction;
        // The path's second and third points: where the reflected segment
        // starts (the shot itself when it is inside the mirror, else the
        // contact) and where it goes.
        Vector3 start, next;
    };
    const Case cases[] = {
        // Between the faces beside the left cap of a mirror away from the
        // walls: the cap turns the shot back, up and to the left.
        {"inner mirror: left cap",
         {2, 5},
         {-57.985f, -70.835f, 0},
         {1, 0.5f, 0},
         {-109.320f, -300.0f, 0},
         {-564.685f, -72.317f, 0}},
        // The same beside a mirror in column 1 of an even row, whose left
        // cap is the wall: the near face reflects instead, down and right.
        {"mirror at the wall: near face",
         {2, 1},
         {-57.985f, -70.835f, 0},
         {1, 0.5f, 0},
         {-520.0f, -300.0f, 0},
         {564.685f, -842.342f, 0}},
        // Onto a face beyond the right wall: the contact moves 0.001 inside
        // it and the reflected shot meets the wall at once.
        {"contact beyond the wall",
         {2, 11},
         {-262.685f, -630.835f, 0},
         {1, 2, 0},
         {564.685f - 0.001f, -331.835f, 0},
         {564.685f, -331.837f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard board;
        board.Draw(OneMirror(c.mirror.x, c.mirror.y));
        const Vector3 e = board.GetBubblePosition(c.mirror) + c.from;
        TestBoard::Path path;
        ASSERT_TRUE(board.CheckReboundBubble(board.bubbles()[c.mirror], e, e + c.direction, path));
        ASSERT_TRUE(board.GetLinePositions());
        const auto& stored = *board.GetLinePositions();
        ASSERT_GE(stored.size(), 3u);
        EXPECT_EQ(stored[0], e);
        for (int i : {1, 2}) {
            const Vector3 want = i == 1 ? c.start : c.next;
            EXPECT_NEAR(stored[i].x, want.x, 0.005f) << i;
            EXPECT_NEAR(stored[i].y, want.y, 0.005f) << i;
        }
    }
    // A bubble that is no mirror, or none, reflects nothing.
    TestBoard board;
    board.Draw({{1}});
    TestBoard::Path path;
    EXPECT_FALSE(board.CheckReboundBubble(board.bubbles()(0, 0), {0, -500, 0}, {0, 0, 0}, path));
    EXPECT_FALSE(board.CheckReboundBubble(nullptr, {0, -500, 0}, {0, 0, 0}, path));
    EXPECT_TRUE(path.empty());
}

TEST(BoardRebound, StraightAndLevelReflectionsDivideByNothing) {
    // Straight up into a face: straight down again, leaned by 0.0001, out
    // through the floor.
    TestBoard board;
    board.Draw(OneMirror(2, 5));
    const Vector3 centre = board.GetBubblePosition(2, 5);
    TestBoard::Path path;
    const Vector3 e{centre.x, -900, 0};
    ASSERT_TRUE(board.CheckReboundBubble(board.bubbles()(2, 5), e, e + Vector3(0, 1, 0), path));
    const auto& stored = *board.GetLinePositions();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_NEAR(stored[1].y, centre.y - W, 1e-3f);
    EXPECT_NEAR(stored[2].x, centre.x + 0.0001f * (stored[1].y - stored[2].y), 0.01f);
    EXPECT_EQ(stored[2].y, -1700.0f + W * 0.5f);
    EXPECT_EQ(board.GetFinalPoint(), TestBoard::kNoHitPoint);

    // Level into a cap: the reflected ray runs level, parallel to the floor,
    // from wall to wall until the path is given up.
    ge::LogCapture log;
    TestBoard level;
    level.Draw(OneMirror(2, 5));
    TestBoard::Path levelPath;
    const Vector3 start = centre + Vector3(-300, -30, 0);
    EXPECT_TRUE(level.CheckReboundBubble(level.bubbles()(2, 5), start, start + Vector3(1, 0, 0),
                                         levelPath));
    EXPECT_TRUE(log.Contains("循环次数太多了"));
    EXPECT_FALSE(level.GetLinePositions());
}

TEST(BoardRebound, AShotWedgedBetweenTwoMirrorsSettlesInTheGap) {
    // The gap (2, 5) under the left-up mirror (1, 5): that mirror's lower
    // cap runs through the gap's centre, which also lies between the faces
    // of the left-up run (2, 4)-(1, 4) beside it. A shot aimed at the gap
    // bounces off the cap into the run at the very point it left the cap.
    LevelData::Matrix m = Block(1, 1);
    m.push_back({0, 0, 0, 0, 30, 30, 0, 0, 0, 0, 0});
    m.push_back({0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0});
    for (bool shot : {false, true}) {
        SCOPED_TRACE(shot ? "the shot's recomputation" : "the aim");
        TestBoard board;
        board.Draw(m);
        ge::LogCapture log;
        board.OnCalcalateFinalPoint(board.GetBubblePosition(2, 5));
        if (shot)
            board.OnCalcalateBubbleFinalPointWithTransparent();
        EXPECT_FALSE(log.Contains("循环次数太多了"));
        EXPECT_EQ(board.GetFinalPoint(), (CellPoint{2, 5}));
        const auto path = board.GetMovePathPositions();
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.front(), board.GetEmitPosition());
        EXPECT_NEAR(ge::Vector2::Distance(path[path.size() - 2], board.GetBubblePosition(2, 5)),
                    0.0f, 0.01f);
        EXPECT_EQ(path.back(), board.GetBubblePosition(2, 5));
    }
}

TEST(BoardRebound, AFireShotFliesThroughAllButMirrorsToTheVisibleTop) {
    TestBoard board;
    board.Draw(Block(7, 1));  // rows 0-6; with this layout rows 3-6 are on screen
    ASSERT_EQ(board.GetMinVisibleRow(), 3);
    // While a fire shot is loaded the line still stops at the first bubble.
    board.SetCurrentBubbleFire(true);
    board.OnCalcalateFinalPoint({100, -1000, 0});
    EXPECT_EQ(board.GetFinalPoint(), (CellPoint{7, 7}));
    EXPECT_EQ(board.GetLinePositions()->size(), 2u);

    board.OnCalcalateFireBubbleFinalPoint();
    EXPECT_EQ(board.hidden, 1);
    const auto path = board.GetFireMovePathPositions();
    ASSERT_EQ(path.size(), 3u);
    // Up to the line through the topmost visible row; the landing cell keeps its value.
    const float top = board.GetBoundPositionY(3);
    EXPECT_NEAR(path[1].x, (top + 1400.0f) / 4.0f, 1e-3f);
    EXPECT_EQ(path[1].y, top);
    EXPECT_EQ(path[2], path[1]);
    EXPECT_EQ(board.GetFinalPoint(), (CellPoint{7, 7}));

    // Every bubble within one width of the path, rows 6 up to 3, with the
    // distance at which the shot first touches it.
    struct Hit {
        CellPoint cell;
        float distance;
    };
    const Hit expected[] = {{{6, 7}, 737.59f},  {{6, 8}, 764.16f}, {{5, 7}, 826.21f},
                            {{5, 8}, 886.88f},  {{4, 7}, 954.00f}, {{4, 8}, 923.27f},
                            {{3, 7}, 1018.50f}, {{3, 8}, 1028.32f}};
    const auto hits = board.GetFirePathColliderPoints(path);
    ASSERT_EQ(hits.size(), std::size(expected));
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].point, expected[i].cell) << i;
        EXPECT_NEAR(hits[i].distance, expected[i].distance, 0.05f) << i;
        EXPECT_EQ(hits[i].bubbleEvent, nullptr);
    }

    // A recomputation without a computed path is refused.
    TestBoard fresh;
    ge::LogCapture log;
    fresh.OnCalcalateFireBubbleFinalPoint();
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 1u);
    EXPECT_FALSE(fresh.GetLinePositions());
}

TEST(BoardRebound, SeeThroughShotsPassTransparentBubblesAndMayLandInTheirCell) {
    TestBoard board;
    LevelData::Matrix m = Block(4, 1);
    m.push_back(std::vector<int>(12, 0));
    m[4][6] = 32;
    board.Draw(m);
    const Vector3 t = board.GetBubblePosition(4, 6);
    board.OnCalcalateFinalPoint({t.x + 20, t.y, 0});
    EXPECT_EQ(board.GetFinalPoint(), (CellPoint{5, 6}));  // stopped by the transparent bubble
    board.OnCalcalateBubbleFinalPointWithTransparent();
    EXPECT_EQ(board.GetFinalPoint(), (CellPoint{4, 6}));  // through it, into its cell
    const auto path = board.GetMovePathPositions();
    const auto passed = board.GetTransparentPathColliderPoints(board.GetFinalPoint().x, path);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].point, (CellPoint{4, 6}));
    EXPECT_NEAR(passed[0].distance, 893.42f, 0.05f);
}

}  // namespace
