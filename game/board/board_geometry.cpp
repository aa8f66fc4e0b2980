/*
 * Converts between grid cells and container positions, and does the plane geometry of the aim.
 * Cell maths turns on row parity. For a shot, IsPositionCollidePath goes through the path segment
 * by segment, IsPositionCollideLine tests one, and GetPedalPosition supplies the foot of the
 * perpendicular. The only stored data is the neighbour table, filled on the first call of
 * NeighboursOf.
 */
#include "game/board/board_geometry.h"

#include <cmath>
#include <limits>

#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

using ge::Vector2;
using ge::Vector3;

namespace {
constexpr float W = kBubbleWidth;
constexpr float P = kBubbleDivider;
}  // namespace

Neighbours GetNeighbours(CellPoint p) {
    Neighbours n;
    const int r = p.x, c = p.y;
    const int d = c + (r % 2 != 0 ? 1 : 0);
    // Listed in NeighbourSlot order, because the loop turns the position i into the slot. For (0,
    // 0), d is 0 and only (1, 0) and (0, 1) are on the board, kept as slots 1 and 3 with indexes
    // 12 and 1.
    const CellPoint cells[6] = {{r + 1, d - 1}, {r + 1, d},     {r, c - 1},
                                {r, c + 1},     {r - 1, d - 1}, {r - 1, d}};
    for (int i = 0; i < 6; ++i) {
        if (IsOnBoard(cells[i])) {
            const auto index = static_cast<int16_t>(cells[i].x * kGridColumns + cells[i].y);
            n.entries_[n.count_++] = {cells[i], static_cast<NeighbourSlot>(i), index};
        }
    }
    return n;
}

// The cell is not checked here: the row must be 0 to 99 and the column 0 to 11, or the read leaves
// the table. The reference lasts as long as the static table.
const Neighbours& NeighboursOf(CellPoint p) {
    static const std::array<Neighbours, kGridRows* kGridColumns> table = [] {
        std::array<Neighbours, kGridRows * kGridColumns> t;
        for (int r = 0; r < kGridRows; ++r)
            for (int c = 0; c < kGridColumns; ++c)
                t[r * kGridColumns + c] = GetNeighbours({r, c});
        return t;
    }();
    return table[p.x * kGridColumns + p.y];
}

std::vector<CellPoint> GetSurroundPoints(CellPoint p) {
    std::vector<CellPoint> out;
    for (const auto& e : GetNeighbours(p))
        out.push_back(e.point);
    return out;
}

Vector3 GetBubblePosition(int row, int col, float containerWidth) {
    const float shift = row % 2 != 0 ? W * 0.5f : 0.0f;
    const float x = shift + (static_cast<float>(col) + 0.5f) * W - containerWidth * 0.5f;
    return {x, GetBoundPositionY(row), 0.0f};
}

float GetBoundPositionY(int row) {
    return W * -0.5f - P * static_cast<float>(row);
}

Vector3 GetLeftBoundPosition(int row, float containerWidth) {
    return {W * 0.5f - containerWidth * 0.5f, GetBoundPositionY(row), 0.0f};
}

Vector3 GetRightBoundPosition(int row, float containerWidth) {
    return {containerWidth * 0.5f - W * 0.5f, GetBoundPositionY(row), 0.0f};
}

CellPoint GetNearestCell(Vector2 position, float containerWidth) {
    // The two rows whose centre lines bracket the point hold the nearest
    // centre; in each the column follows from the row's shift.
    const float rowGuess = (W * -0.5f - position.y) / P;
    const int upper = std::clamp(static_cast<int>(std::floor(rowGuess)), 0, kGridRows - 1);
    CellPoint best{};
    float bestDistance = std::numeric_limits<float>::max();
    for (int row : {upper, std::min(upper + 1, kGridRows - 1)}) {
        const float shift = row % 2 != 0 ? W * 0.5f : 0.0f;
        const float colGuess = (position.x + containerWidth * 0.5f - shift) / W - 0.5f;
        // Inverts the x formula of GetBubblePosition: in row 1 of the default container, x = 0
        // gives about 5, so column 5. The clamp keeps a point past the right end of an odd row at
        // column 10.
        const int col = std::clamp(static_cast<int>(std::lround(colGuess)), 0, LastColumn(row));
        const float dist = Vector2::Distance(GetBubblePosition(row, col, containerWidth), position);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = {row, col};
        }
    }
    return best;
}

float GetDistance(Vector2 p, Vector2 p1, Vector2 p2) {
    const float dy = p2.y - p1.y;
    // Taken from p2 to p1, opposite to dy, which makes (dy, dx) a normal of the line. For p (1, 3)
    // and the line from (0, 0) to (4, 0), num is -12 and den is 4, so the distance is 3.
    const float dx = p1.x - p2.x;
    const float den = std::sqrt(dy * dy + dx * dx);
    if (den == 0.0f)
        return Vector2::Distance(p, p1);
    const float num = p1.y * p2.x - p1.x * p2.y + p.x * dy + p.y * dx;
    return std::fabs(num) / den;
}

Vector2 GetPedalPosition(Vector2 p, Vector2 p1, Vector2 p2) {
    const float a = p2.y - p1.y;
    const float b = p1.x - p2.x;
    const float k = p1.y * p2.x - p1.x * p2.y;
    const float n = a * a + b * b;
    if (n == 0.0f)
        return p1;
    const float x = (b * b * p.x - a * b * p.y - a * k) / n;
    const float y = (a * a * p.y - a * b * p.x - b * k) / n;
    return {x, y};
}

std::optional<Vector2> GetIntersection(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    const float dx1 = b.x - a.x;
    const float dy1 = b.y - a.y;
    const float ex = c.x - d.x;
    const float ey = c.y - d.y;
    // denY is denX with its sign turned, and both are zero for parallel lines. The test is exact,
    // so nearly parallel lines still give a crossing.
    const float denX = dy1 * ex - dx1 * ey;
    const float denY = dx1 * ey - dy1 * ex;
    if (denX == 0.0f || denY == 0.0f)
        return std::nullopt;
    const float x = (a.x * dy1 * ex + (c.y - a.y) * dx1 * ex - c.x * dx1 * ey) / denX;
    const float y = (a.y * dx1 * ey + (c.x - a.x) * dy1 * ey - c.y * dy1 * ex) / denY;
    return Vector2{x, y};
}

bool IsPositionCollideLine(float collideWidth, Vector2 a, Vector2 b, Vector2 p,
                           float& colliderDistance) {
    colliderDistance = 0.0f;
    const Vector2 foot = GetPedalPosition(p, a, b);
    const float h = Vector2::Distance(p, foot);
    // For a collideWidth of at most W this also keeps the root below from going negative.
    if (h >= collideWidth)
        return false;
    // Half the chord the shot's centre runs through while within one width
    // of the bubble's centre: the whole width, whatever the hit radius.
    const float k = std::sqrt(W * W - h * h);
    // The sum of both distances less the segment's length is 0 with the foot on the segment, and
    // twice the overshoot otherwise. A foot 30 past the end of a segment of 100 gives 130 + 30 -
    // 100 = 60, a hit while k is above 30.
    const float fa = Vector2::Distance(foot, a);
    if (fa + Vector2::Distance(foot, b) - Vector2::Distance(a, b) >= 2.0f * k)
        return false;
    colliderDistance = std::max(fa - k, 0.0f);
    return true;
}

bool IsPositionCollidePath(float collideWidth, std::span<const Vector3> path, Vector2 p,
                           float& colliderDistance) {
    colliderDistance = 0.0f;
    float before = 0.0f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        float d = 0.0f;
        if (IsPositionCollideLine(collideWidth, path[i], path[i + 1], p, d)) {
            // A hit 150 into the second segment, after a first one of 400, gives 550.
            colliderDistance = d + before;
            return true;
        }
        before += Vector3::Distance(path[i], path[i + 1]);
    }
    return false;
}

float GetPathLength(std::span<const Vector3> path) {
    float length = 0.0f;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        length += Vector3::Distance(path[i], path[i + 1]);
    return length;
}

std::optional<ReboundLines> GetReboundLines(int bubbleType, Vector3 centre) {
    const Vector2 o = centre;
    switch (bubbleType) {
        case BubbleType::BUBBLE_REBOUND_H:
            return ReboundLines{o + Vector2(-W, -W), o + Vector2(W, -W), o + Vector2(-W, W),
                                o + Vector2(W, W)};
        case BubbleType::BUBBLE_REBOUND_LU:
        case BubbleType::BUBBLE_REBOUND_RU: {
            // Faces turned +-60 degrees: offsets (sin 15, cos 15) scaled by W sqrt 2.
            const float k = W * std::sqrt(2.0f);
            const float s = 0.25881904f, c = 0.9659258f;
            // Each corner lies W sqrt 2 from the centre, as in the horizontal case. A face runs by
            // (W, 1.732 W) from P1 to P2 here and by (W, -1.732 W) for the other code, a length of
            // 2W either way.
            if (bubbleType == BubbleType::BUBBLE_REBOUND_LU) {
                return ReboundLines{o + Vector2(s, -c) * k, o + Vector2(c, s) * k,
                                    o + Vector2(-c, -s) * k, o + Vector2(-s, c) * k};
            }
            return ReboundLines{o + Vector2(-c, s) * k, o + Vector2(-s, -c) * k,
                                o + Vector2(s, c) * k, o + Vector2(c, -s) * k};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace RareDaros::Quillory::Game
