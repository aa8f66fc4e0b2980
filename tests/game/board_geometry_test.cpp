// Cell centres, neighbour lists and the plane helpers of the aim.

#include <gtest/gtest.h>

#include <cmath>

#include "board_fixture.h"
#include "game/board/board_geometry.h"

namespace {

using namespace RareDaros::Quillory::Game;
using Cells = std::vector<CellPoint>;
using ge::Vector2;
using ge::Vector3;

TEST(BoardGeometry, CellCentresOfCornersAndEdgesAreExactInSinglePrecision) {
    // A container 1232.04 wide. Expected values are the single-precision
    // results of the formula evaluated term by term; the left and the right
    // edge differ in their last bits, so any other evaluation order shows.
    struct Case {
        int row, col;
        float x, y;
    };
    const Case cases[] = {
        {0, 0, -564.6849975585938f, -51.334999084472656f},  // even row, left corner
        {0, 11, 564.6849365234375f, -51.334999084472656f},  // even row, right corner
        {1, 0, -513.3500366210938f, -140.2498321533203f},   // odd row, left edge
        {1, 10, 513.3499755859375f, -140.2498321533203f},   // odd row, right edge
        {2, 5, -51.33502197265625f, -229.1646728515625f},   // even row, middle
        {2, 11, 564.6849365234375f, -229.1646728515625f},   // even row, right edge
        {98, 0, -564.6849975585938f, -8764.98828125f},      // last even row
        {99, 0, -513.3500366210938f, -8853.9033203125f},    // last row, odd
        {99, 10, 513.3499755859375f, -8853.9033203125f},
    };
    for (const Case& c : cases) {
        const Vector3 p = GetBubblePosition(c.row, c.col, kDefaultContainerWidth);
        EXPECT_EQ(p.x, c.x) << c.row << "," << c.col;
        EXPECT_EQ(p.y, c.y) << c.row << "," << c.col;
        EXPECT_EQ(p.z, 0.0f);
    }
    // The values the game's tables quote, to three decimals.
    EXPECT_NEAR(GetBubblePosition(0, 0, 1232.04f).x, -564.685f, 5e-4f);
    EXPECT_NEAR(GetBubblePosition(1, 0, 1232.04f).y, -140.250f, 5e-4f);
    EXPECT_NEAR(GetBubblePosition(2, 5, 1232.04f).x, -51.335f, 5e-4f);
    // The walls run through the centres of an even row's first and last cells.
    EXPECT_EQ(GetLeftBoundPosition(7, 1232.04f).x, GetBubblePosition(0, 0, 1232.04f).x);
    EXPECT_EQ(GetRightBoundPosition(7, 1232.04f).y, GetBubblePosition(7, 3, 1232.04f).y);
}

TEST(BoardGeometry, NearestCellRoundTripsEveryCentre) {
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c <= LastColumn(r); ++c) {
            const Vector3 centre = GetBubblePosition(r, c, 1232.04f);
            ASSERT_EQ(GetNearestCell(centre, 1232.04f), (CellPoint{r, c}));
            // A point a third of a cell off the centre still names the cell.
            ASSERT_EQ(GetNearestCell(centre + Vector3(30.0f, -25.0f, 0.0f), 1232.04f),
                      (CellPoint{r, c}));
        }
    }
    // Outside the board the nearest cell is on its border.
    EXPECT_EQ(GetNearestCell({-900.0f, 100.0f}, 1232.04f), (CellPoint{0, 0}));
    EXPECT_EQ(GetNearestCell({900.0f, -20000.0f}, 1232.04f), (CellPoint{99, 10}));
}

TEST(BoardGeometry, NeighboursInTheFixedOrderWithinTheBoard) {
    struct Case {
        CellPoint cell;
        Cells neighbours;
    };
    const Case cases[] = {
        // Row 0, corner: the row above and column -1 are left out.
        {{0, 0}, {{1, 0}, {0, 1}}},
        {{0, 5}, {{1, 4}, {1, 5}, {0, 4}, {0, 6}}},
        // Row 0, last column: the odd row below has no column 11.
        {{0, 11}, {{1, 10}, {0, 10}}},
        // Odd row, column 0: shifted right, so both lower cells exist.
        {{1, 0}, {{2, 0}, {2, 1}, {1, 1}, {0, 0}, {0, 1}}},
        // Odd row, last column 10: its right (1, 11) does not exist.
        {{1, 10}, {{2, 10}, {2, 11}, {1, 9}, {0, 10}, {0, 11}}},
        // Even row, column 10.
        {{2, 10}, {{3, 9}, {3, 10}, {2, 9}, {2, 11}, {1, 9}, {1, 10}}},
        // Even row, column 11: (3, 11) and (1, 11) do not exist.
        {{2, 11}, {{3, 10}, {2, 10}, {1, 10}}},
        // Odd row in the middle.
        {{5, 5}, {{6, 5}, {6, 6}, {5, 4}, {5, 6}, {4, 5}, {4, 6}}},
        // The last row: nothing below it exists.
        {{99, 4}, {{99, 3}, {99, 5}, {98, 4}, {98, 5}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSurroundPoints(c.cell), c.neighbours) << c.cell.ToString();
    // The slots say where each neighbour lies, also when some are left out.
    const Neighbours n = GetNeighbours({1, 10});
    ASSERT_EQ(n.size(), 5);
    EXPECT_EQ(n[3].slot, UpperLeft);
    EXPECT_EQ(n[4].slot, UpperRight);
}

TEST(BoardGeometry, PlaneHelpers) {
    // Distance to a line, and the foot of the perpendicular.
    struct Line {
        Vector2 p, p1, p2;
        float distance;
        Vector2 foot;
    };
    const Line lines[] = {
        {{3, 4}, {0, 0}, {10, 0}, 4.0f, {3, 0}},
        {{0, 10}, {0, 0}, {1, 1}, 7.0710678f, {5, 5}},
        {{-2, 7}, {5, -1}, {5, 3}, 7.0f, {5, 7}},      // vertical line
        {{1, 1}, {2, 2}, {2, 2}, 1.4142135f, {2, 2}},  // a point, not a line
    };
    for (const Line& l : lines) {
        EXPECT_NEAR(GetDistance(l.p, l.p1, l.p2), l.distance, 1e-5f);
        const Vector2 foot = GetPedalPosition(l.p, l.p1, l.p2);
        EXPECT_NEAR(foot.x, l.foot.x, 1e-5f);
        EXPECT_NEAR(foot.y, l.foot.y, 1e-5f);
    }

    // Crossings, and none for parallel lines instead of a division by zero.
    auto x = GetIntersection({0, 0}, {1, 1}, {0, 2}, {2, 2});
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, Vector2(2, 2));
    x = GetIntersection({-3, -1}, {-2, 1}, {-500, 7}, {-500, 9});  // a vertical wall
    ASSERT_TRUE(x);
    EXPECT_NEAR(x->x, -500.0f, 1e-3f);
    EXPECT_NEAR(x->y, -995.0f, 1e-2f);
    EXPECT_FALSE(GetIntersection({0, 0}, {1, 0}, {0, 5}, {3, 5}));
    EXPECT_FALSE(GetIntersection({0, 0}, {0, 1}, {4, 2}, {4, 9}));
    EXPECT_FALSE(GetIntersection({1, 1}, {1, 1}, {0, 5}, {3, 5}));

    // A shot moving from (0,0) to (1000,0) and a bubble 30 above the line at
    // x = 500: the contact comes sqrt(W^2 - 30^2) before the foot.
    const float k = std::sqrt(kBubbleWidth * kBubbleWidth - 900.0f);
    float d = -1.0f;
    EXPECT_TRUE(IsPositionCollideLine(kDefaultCollideWidth, {0, 0}, {1000, 0}, {500, 30}, d));
    EXPECT_NEAR(d, 500.0f - k, 1e-3f);
    // Beyond the hit radius: no touch, distance 0.
    EXPECT_FALSE(IsPositionCollideLine(kDefaultCollideWidth, {0, 0}, {1000, 0}, {500, 62}, d));
    EXPECT_EQ(d, 0.0f);
    // Past the segment's end by more than the chord: no touch.
    EXPECT_FALSE(IsPositionCollideLine(kDefaultCollideWidth, {0, 0}, {1000, 0}, {1150, 0}, d));
    // Touched from the start: the distance is not negative.
    EXPECT_TRUE(IsPositionCollideLine(kDefaultCollideWidth, {0, 0}, {1000, 0}, {20, 0}, d));
    EXPECT_EQ(d, 0.0f);

    // Along a path the earlier segments' lengths are added.
    const Vector3 path[] = {{0, 0, 0}, {300, 400, 0}, {600, 0, 0}};
    EXPECT_NEAR(GetPathLength(path), 1000.0f, 1e-3f);
    EXPECT_TRUE(IsPositionCollidePath(kBubbleWidth, path, {450, 200}, d));
    EXPECT_NEAR(d, 500.0f + 250.0f - kBubbleWidth, 1e-2f);
    EXPECT_FALSE(IsPositionCollidePath(kBubbleWidth, path, {300, -300}, d));
    EXPECT_FALSE(IsPositionCollidePath(kBubbleWidth, std::span(path, 1), {0, 0}, d));
}

TEST(BoardGeometry, MirrorFacesLieOneWidthFromTheCentreAndAreTwoWidthsLong) {
    const Vector3 centre{100, -300, 0};
    for (int type : {29, 30, 31}) {
        auto f = GetReboundLines(type, centre);
        ASSERT_TRUE(f) << type;
        for (auto [a, b] : {std::pair{f->line1P1, f->line1P2}, std::pair{f->line2P1, f->line2P2}}) {
            EXPECT_NEAR(GetDistance(centre, a, b), kBubbleWidth, 1e-3f) << type;
            EXPECT_NEAR(Vector2::Distance(a, b), 2 * kBubbleWidth, 1e-3f) << type;
        }
    }
    // The horizontal mirror: face 1 below, P1 ends on the left.
    auto h = *GetReboundLines(29, centre);
    EXPECT_EQ(h.line1P1, Vector2(100 - kBubbleWidth, -300 - kBubbleWidth));
    EXPECT_EQ(h.line2P2, Vector2(100 + kBubbleWidth, -300 + kBubbleWidth));
    // Left-up faces rise at 60 degrees, right-up faces fall at 60 degrees.
    auto lu = *GetReboundLines(30, centre);
    auto ru = *GetReboundLines(31, centre);
    const Vector2 luDir = lu.line1P2 - lu.line1P1, ruDir = ru.line1P2 - ru.line1P1;
    EXPECT_NEAR(std::atan2(luDir.y, luDir.x) * 180.0 / M_PI, 60.0, 1e-3);
    EXPECT_NEAR(std::atan2(ruDir.y, ruDir.x) * 180.0 / M_PI, -60.0, 1e-3);
    EXPECT_LT(lu.line1P1.y, lu.line1P2.y);  // P1 lower left
    EXPECT_LT(ru.line1P1.x, ru.line1P2.x);  // P1 upper left
    EXPECT_FALSE(GetReboundLines(28, centre));
}

}  // namespace
