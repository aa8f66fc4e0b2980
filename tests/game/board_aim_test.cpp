// The aim: paths from the launcher off the walls to a bubble or the top,
// and the landing cell. Unless a case says otherwise the container is 1232.04
// wide (walls at x = +-564.685), the launcher at (0, -1400) and the floor's
// edge at -1700.
//
// Expected points are the exact geometry; the game's single-precision
// formulas lose up to a few hundredths where a direction point lies one
// unit from a point a thousand units out, hence the tolerance. One case
// checks the bits the formulas give.

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "gameengine/core/log.h"

namespace {

using namespace boardtest;
using ge::Vector3;

constexpr float kWall = 564.685f;

void SetEmit(TestBoard& board, Vector3 emit, float floorY = -1700.0f) {
    BoardLayout layout;
    layout.emitPosition = emit;
    layout.floorY = floorY;
    board.SetLayout(layout);
}

struct AimCase {
    const char* name;
    LevelData::Matrix board;
    Vector3 emit;
    float floorY;
    Vector3 touch;  // relative to the emit point
    std::vector<Vector3> path;
    CellPoint landing;
};

TEST(BoardAim, PathsAndLandingCells) {
    const LevelData::Matrix mirror{{}, {}, {}, {}, {0, 0, 0, 0, 0, 0, 29}};
    const AimCase cases[] = {
        {"no bounce, hits an odd-row bubble, lands in the even row below",
         Block(6, 1),
         {0, -1400, 0},
         -1700,
         {150, 400, 0},
         {{0, -1400, 0}, {312.3059f, -567.1843f, 0}},
         {6, 9}},
        {"no bounce, hits an even-row bubble, lands in the odd row below",
         Block(5, 1),
         {0, -1400, 0},
         -1700,
         {150, 400, 0},
         {{0, -1400, 0}, {335.2092f, -506.1089f, 0}},
         {5, 8}},
        {"straight up on an empty board: nudged right, lands in row 0 right of the middle",
         {},
         {0, -1400, 0},
         -1700,
         {0, 400, 0},
         {{0, -1400, 0}, {0.000337f, -51.335f, 0}},
         {0, 6}},
        {"one bounce below the lowest rows, then a hit",
         Block(3, 1),
         {0, -1400, 0},
         -1700,
         {100, 100, 0},
         {{0, -1400, 0}, {kWall, -835.315f, 0}, {23.7247f, -294.3547f, 0}},
         {3, 5}},
        {"one bounce, nothing hit: lands in row 0 where the line passes",
         {},
         {0, -1400, 0},
         -1700,
         {100, 100, 0},
         {{0, -1400, 0}, {kWall, -835.315f, 0}, {-186.65f, -83.98f, 0}},
         {0, 4}},
        {"three bounces, then a hit",
         Block(2, 1),
         {0, -1400, 0},
         -1700,
         {300, 100, 0},
         {{0, -1400, 0},
          {kWall, -1211.7717f, 0},
          {-kWall, -835.315f, 0},
          {kWall, -458.8583f, 0},
          {-151.0441f, -220.2820f, 0}},
         {2, 4}},
        {"a mirror's lower face sends the shot down; it leaves through the floor",
         mirror,
         {-245.1675f, -1000, 0},
         -1200,
         {100, 200, 0},
         {{-245.1675f, -1000, 0}, {0.000334f, -509.6643f, 0}, {319.5007f, -1148.665f, 0}},
         {98, 6}},
        {"beside a mirror's left end the left cap turns the shot back up",
         mirror,
         {-480, -900, 0},
         -1200,
         {100, 100, 0},
         {{-480, -900, 0}, {-51.335f, -471.335f, 0}, {-466.675f, -55.995f, 0}},
         {0, 1}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard board;
        board.Draw(c.board);
        SetEmit(board, c.emit, c.floorY);
        board.OnCalcalateFinalPoint(c.emit + c.touch);
        ASSERT_TRUE(board.CanHandle());
        const auto& path = *board.GetLinePositions();
        ASSERT_EQ(path.size(), c.path.size());
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_NEAR(path[i].x, c.path[i].x, 0.05f) << i;
            EXPECT_NEAR(path[i].y, c.path[i].y, 0.05f) << i;
        }
        EXPECT_EQ(board.GetFinalPoint(), c.landing);
        // The shot stops at the landing cell's centre, or where it leaves.
        const Vector3 stop =
            c.landing == TestBoard::kNoHitPoint ? path.back() : board.GetBubblePosition(c.landing);
        EXPECT_EQ(board.GetFinalPosition(), stop);
        // The line shows the stored path; the landing cell never holds a bubble.
        ASSERT_EQ(board.shownLines.size(), 1u);
        EXPECT_EQ(board.shownLines[0], path);
        EXPECT_EQ(board.bubbles().Get(c.landing), nullptr);
    }
}

TEST(BoardAim, AWallBounceGivesTheBitsOfTheSinglePrecisionFormulas) {
    TestBoard board;
    board.Draw(Block(3, 1));
    board.OnCalcalateFinalPoint({100, -1300, 0});
    const auto& path = *board.GetLinePositions();
    ASSERT_EQ(path.size(), 3u);
    // Crossing with the right wall, then the foot of the landing cell's
    // centre on the reflected line, each operation rounded as written.
    EXPECT_EQ(path[1].x, 564.6849365234375f);
    EXPECT_EQ(path[1].y, -835.3150024414062f);
    EXPECT_EQ(path[2].x, 23.711624145507812f);
    EXPECT_EQ(path[2].y, -294.36785888671875f);
}

TEST(BoardAim, RefusedAndKeptAims) {
    TestBoard board;
    board.Draw(Block(3, 1));
    // Slope exactly 0.2 is accepted; flatter, or below the launcher, is refused.
    board.OnCalcalateFinalPoint({100, -1380, 0});
    ASSERT_TRUE(board.CanHandle());
    const auto kept = *board.GetLinePositions();
    const CellPoint keptLanding = board.GetFinalPoint();
    board.OnCalcalateFinalPoint({-100, -1380.01f, 0});
    board.OnCalcalateFinalPoint({300, -1500, 0});
    EXPECT_EQ(board.refused, 2);
    // A refused aim hides the line but keeps the path: a release fires along it.
    EXPECT_EQ(*board.GetLinePositions(), kept);
    EXPECT_EQ(board.GetFinalPoint(), keptLanding);

    // A turn of less than 0.015 degrees keeps the path and says so.
    ge::LogCapture log;
    board.shownLines.clear();
    board.OnCalcalateFinalPoint({1000, -1199.99f, 0});
    EXPECT_TRUE(log.Contains("修正"));
    EXPECT_TRUE(board.shownLines.empty());
    board.OnCalcalateFinalPoint({1000, -1195, 0});  // 0.27 degrees: recomputed
    EXPECT_EQ(board.shownLines.size(), 1u);

    // Twenty-one segments: the computation is given up and the last path stays.
    TestBoard far;
    far.Draw(Block(1, 1));
    far.OnCalcalateFinalPoint({100, -1300, 0});
    const auto before = *far.GetLinePositions();
    SetEmit(far, {0, -5000, 0});
    far.OnCalcalateFinalPoint({100, -4980, 0});
    EXPECT_TRUE(log.Contains("循环次数太多了"));
    EXPECT_EQ(*far.GetLinePositions(), before);
    // Eighteen segments are fine.
    SetEmit(far, {0, -4000, 0});
    far.OnCalcalateFinalPoint({100, -3980, 0});
    EXPECT_EQ(far.GetLinePositions()->size(), 19u);
}

TEST(BoardAim, AShotWhosePathRunsOutStillLandsInAFreshFreeCell) {
    // Far below the field, a see-through bubble stops the aim between the
    // walls; the shot's own path goes through it and bounces between the
    // walls more often than a path may. It lands all the same, in a free
    // cell where its path stopped, not in the cell the aim showed.
    TestBoard far;
    LevelData::Matrix m = Block(31, 0);
    m[0].assign(12, 1);
    m[30][6] = 32;
    far.Draw(m);
    SetEmit(far, {0, -5000, 0}, -6000.0f);
    ge::LogCapture log;
    far.OnCalcalateFinalPoint({100, -4980, 0});
    ASSERT_FALSE(log.Contains("循环次数太多了"));
    const CellPoint aimed = far.GetFinalPoint();
    far.OnCalcalateBubbleFinalPointWithTransparent();
    EXPECT_TRUE(log.Contains("循环次数太多了"));
    const CellPoint p = far.GetFinalPoint();
    EXPECT_NE(p, aimed);
    EXPECT_TRUE(IsOnBoard(p));
    EXPECT_EQ(far.bubbles().Get(p), nullptr);
    // The path flown so far, then on to the cell.
    const auto path = far.GetMovePathPositions();
    ASSERT_GE(path.size(), 20u);
    EXPECT_EQ(path.front(), Vector3(0, -5000, 0));
    EXPECT_EQ(path.back(), far.GetBubblePosition(p));
    EXPECT_LT(ge::Vector2::Distance(path[path.size() - 3], far.GetBubblePosition(p)), kBubbleWidth);
}

TEST(BoardAim, TheShotTakesThePathOnce) {
    TestBoard board;
    board.Draw(Block(3, 1));
    EXPECT_FALSE(board.CanHandle());
    EXPECT_TRUE(board.GetMovePathPositions().empty());  // no aim yet
    board.OnCalcalateFinalPoint({100, -1300, 0});
    const auto path = *board.GetLinePositions();
    auto move = board.GetMovePathPositions();
    ASSERT_EQ(move.size(), path.size() + 1);
    EXPECT_EQ(move.back(), board.GetBubblePosition(3, 5));
    EXPECT_FALSE(board.CanHandle());
    // Taken: what is left is the landing position alone.
    EXPECT_EQ(board.GetMovePathPositions(), (std::vector<Vector3>{board.GetFinalPosition()}));
    board.EndCalcalateFinalPoint();
    EXPECT_EQ(board.hidden, 1);
}

TEST(BoardAim, LandingCellBesideAHit) {
    // One bubble under the top row, in an even row (2, 5) or an odd row (3, 5).
    TestBoard evenBoard, oddBoard;
    evenBoard.Draw({std::vector<int>(12, 1), {}, {0, 0, 0, 0, 0, 1}});
    oddBoard.Draw({std::vector<int>(12, 1), {}, {}, {0, 0, 0, 0, 0, 1}});
    const Vector3 even = evenBoard.GetBubblePosition(2, 5), odd = oddBoard.GetBubblePosition(3, 5);
    struct Case {
        const char* name;
        TestBoard* board;
        CellPoint hit;
        ge::Vector2 from, to;
        CellPoint landing;
    };
    const Case cases[] = {
        {"from below, right of an even-row bubble: its lower right",
         &evenBoard,
         {2, 5},
         {even.x + 10, -1400},
         {even.x + 10, 0},
         {3, 5}},
        {"from below, left of an even-row bubble: its lower left",
         &evenBoard,
         {2, 5},
         {even.x - 10, -1400},
         {even.x - 10, 0},
         {3, 4}},
        {"from below, left of an odd-row bubble: its lower left",
         &oddBoard,
         {3, 5},
         {odd.x - 10, -1400},
         {odd.x - 10, 0},
         {4, 5}},
        {"from below, right of an odd-row bubble: its lower right",
         &oddBoard,
         {3, 5},
         {odd.x + 10, -1400},
         {odd.x + 10, 0},
         {4, 6}},
        {"level from the left: its left neighbour",
         &evenBoard,
         {2, 5},
         {-500, even.y - 10},
         {-400, even.y - 10},
         {2, 4}},
        {"level from the right: its right neighbour",
         &oddBoard,
         {3, 5},
         {500, odd.y + 5},
         {400, odd.y + 5},
         {3, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.board->GetRoundNearestPoint(c.from, c.to, c.hit), c.landing) << c.name;
        const Cells possible = c.board->GetPossiableConnectPoint(c.from, c.to, c.hit);
        EXPECT_NE(std::find(possible.begin(), possible.end(), c.landing), possible.end()) << c.name;
    }
    // Only free cells facing the ray and near its line count: from below,
    // the upper neighbours never do.
    EXPECT_EQ(oddBoard.GetPossiableConnectPoint({odd.x + 10, -1400}, {odd.x + 10, 0}, {3, 5}),
              (Cells{{4, 6}}));
    EXPECT_EQ(oddBoard.GetPossiableConnectPoint({odd.x + 10, 1400}, {odd.x + 10, 0}, {3, 5}),
              (Cells{{2, 6}}));
    // From the top row, with nothing hit: the first cell near the line, from
    // the side the ray leans to; none near it gives (0, 0).
    EXPECT_EQ(evenBoard.GetTopNearestPoint({0, -1400}, {0.0001f, 0}, 1e6f), (CellPoint{0, 6}));
    EXPECT_EQ(evenBoard.GetTopNearestPoint({0, -1400}, {-0.0001f, 0}, -1e6f), (CellPoint{0, 5}));
    EXPECT_EQ(evenBoard.GetTopNearestPoint({900, -1400}, {900, 0}, 1e6f), (CellPoint{0, 0}));
}

TEST(BoardAim, AHitWithoutAFreeCellFacingTheRayIsNoHit) {
    // Row 3 holds A at (3, 5) and B at (3, 7); a level ray along the row
    // touches both. A's only facing cell near the line, (3, 4), holds a
    // bubble (left of the first segment's columns, so it is never a hit
    // itself); B has the free (3, 6). The search passes A and takes B.
    TestBoard board;
    board.Draw({{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, {0, 0, 0, 0, 1, 2, 0, 3}});
    const Vector3 a = board.GetBubblePosition(3, 5);
    const ge::Vector2 from(a.x - 500.0f, a.y - 100.0f), to(a.x - 499.0f, a.y - 99.8f);
    EXPECT_TRUE(board.GetPossiableConnectPoint(from, to, {3, 5}).empty());
    EXPECT_EQ(board.GetPossiableConnectPoint(from, to, {3, 7}), (Cells{{3, 6}}));
    CellPoint cell;
    auto hit = board.GetFirstColliderBubble(0.2f, from, to, 3, 0, cell);
    ASSERT_TRUE(hit);
    EXPECT_EQ(cell, (CellPoint{3, 7}));
    EXPECT_EQ(hit->type, 3);
    // With a negative slope the first segment looks at columns 7 down to 0:
    // a bubble in column 8 is never its hit.
    TestBoard right;
    right.Draw({{}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}});
    const Vector3 b = right.GetBubblePosition(2, 8);
    EXPECT_FALSE(right.GetFirstColliderBubble(-1.0f, {b.x + 300, b.y - 300}, {b.x + 299, b.y - 299},
                                              2, 0, cell));
    EXPECT_EQ(cell, (CellPoint{0, 0}));
    EXPECT_TRUE(
        right.GetFirstColliderBubbleNew({b.x + 300, b.y - 300}, {b.x + 299, b.y - 299}, cell));
    EXPECT_EQ(cell, (CellPoint{2, 8}));
}

TEST(BoardAim, ALandingCellIsNeverOneThatHoldsABubble) {
    // A later segment starting just below and left of (3, 5) touches it and
    // has a facing free cell, (4, 5), but no neighbour passes the landing
    // rule: the rule's answer is (0, 0).
    const ge::Vector2 from(-57.0f, -344.079f);
    const ge::Vector2 to = from + ge::Vector2(0.5f, 0.8660254f);
    for (bool topRowFull : {true, false}) {
        SCOPED_TRACE(topRowFull ? "(0, 0) taken" : "(0, 0) free");
        TestBoard board;
        board.Draw({topRowFull ? std::vector<int>(12, 1) : std::vector<int>{0, 1},
                    {},
                    {},
                    {0, 0, 0, 0, 0, 2}});
        ASSERT_EQ(board.GetRoundNearestPoint(from, to, {3, 5}), (CellPoint{0, 0}));
        TestBoard::Path path;
        board.OnTouchCaculate(false, {from.x, from.y, 0}, {to.x, to.y, 0}, 1.7320508f, path);
        // Taken: the free neighbour nearest to where the shot touches the
        // bubble. Free: the rule's (0, 0) stands.
        EXPECT_EQ(board.GetFinalPoint(), topRowFull ? (CellPoint{4, 5}) : (CellPoint{0, 0}));
        EXPECT_EQ(board.bubbles().Get(board.GetFinalPoint()), nullptr);
    }
}

}  // namespace
