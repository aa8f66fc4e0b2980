#pragma once
// The board's hexagonal offset grid and the plane geometry of the aim, in
// single precision with the operations in a fixed order (the build keeps
// -ffp-contract=off), so every build computes the same bits.
//
// Grid: 100 rows of 12 cells. Even rows hold columns 0-11; odd rows hold
// 0-10 and are shifted right by half a cell. Board space is the local space
// of the bubble container: x to the right, y upward, z 0, origin at the
// middle of the container's top edge; `containerWidth` is that
// container's width (12 cells in the level's widget).
//
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/board/cell_point.h"
#include "gameengine/core/math.h"

namespace RareDaros::Quillory::Game {

// Cell width and column pitch (the bubble's `Width`).
inline constexpr float kBubbleWidth = 102.67f;
// Row pitch (the bubble's `Divider`): the single-precision factor just above
// sqrt(3)/2.
inline constexpr float kBubbleDivider = kBubbleWidth * 0.86602545f;
// Share of the width at which the aim line hits a bubble
// (`COLLIDE_WITH_PERCENT`), and the hit radius it gives.
inline constexpr float kCollideWidthPercent = 0.6f;
inline constexpr float kDefaultCollideWidth = kBubbleWidth * kCollideWidthPercent;
// The width of the level's bubble container: twelve cells.
inline constexpr float kDefaultContainerWidth = 1232.04f;

inline constexpr int kGridRows = 100;
inline constexpr int kGridColumns = 12;

// The last column of a row: 10 in an odd row, 11 in an even one.
constexpr int LastColumn(int row) {
    return row % 2 != 0 ? kGridColumns - 2 : kGridColumns - 1;
}
// Inside the grid and the row's own cells; rows beyond 99 are absent.
constexpr bool IsOnBoard(CellPoint p) {
    return p.x >= 0 && p.x < kGridRows && p.y >= 0 && p.y <= LastColumn(p.x);
}

// The six neighbours of (r, c) in the fixed order every walk of the board
// uses, d = c + (r mod 2): lower left (r+1, d-1), lower right (r+1, d), left
// (r, c-1), right (r, c+1), upper left (r-1, d-1), upper right (r-1, d).
// Cells off the board are left out; each entry keeps its slot (0-5).
enum NeighbourSlot : uint8_t { LowerLeft, LowerRight, Left, Right, UpperLeft, UpperRight };

class Neighbours {
public:
    struct Entry {
        CellPoint point;
        NeighbourSlot slot;
        int16_t index;  // row * 12 + column, for flat cell arrays
    };
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + count_; }
    int size() const { return count_; }
    const Entry& operator[](int i) const { return entries_[i]; }

private:
    friend Neighbours GetNeighbours(CellPoint p);
    std::array<Entry, 6> entries_{};
    int count_ = 0;
};

Neighbours GetNeighbours(CellPoint p);
// The same from a table made once, for a cell of the 100 x 12 storage (the
// walks' hot path).
const Neighbours& NeighboursOf(CellPoint p);
// The neighbours as a list of cells (the board's `GetSurroundPoints`).
std::vector<CellPoint> GetSurroundPoints(CellPoint p);

// Cell centre: x = (odd row ? W/2 : 0) + (c + 0.5) W - w/2, y = -W/2 - r P.
ge::Vector3 GetBubblePosition(int row, int col, float containerWidth);
// The centre y of a row (any row, also outside the grid).
float GetBoundPositionY(int row);
// The walls' points at a row's height: the centres of the first and the
// last cell of an even row.
ge::Vector3 GetLeftBoundPosition(int row, float containerWidth);
ge::Vector3 GetRightBoundPosition(int row, float containerWidth);
// The cell of the board whose centre is nearest to a point (ties: the
// upper row, then the left cell).
CellPoint GetNearestCell(ge::Vector2 position, float containerWidth);

// ---- plane helpers of the aim

// Distance from p to the infinite line p1 p2 (to p1 when p1 == p2).
float GetDistance(ge::Vector2 p, ge::Vector2 p1, ge::Vector2 p2);
// Foot of the perpendicular from p on the line p1 p2 (p1 when p1 == p2).
ge::Vector2 GetPedalPosition(ge::Vector2 p, ge::Vector2 p1, ge::Vector2 p2);
// Crossing of the infinite lines a b and c d; none for parallel lines (or a
// degenerate one), which have no finite crossing.
std::optional<ge::Vector2> GetIntersection(ge::Vector2 a, ge::Vector2 b, ge::Vector2 c,
                                           ge::Vector2 d);
// Whether a shot moving along the segment a b touches a bubble centred at p
// with hit radius `collideWidth`; `colliderDistance` is the distance from a
// along the segment to the contact (0 when there is none, or when it would
// be behind a).
bool IsPositionCollideLine(float collideWidth, ge::Vector2 a, ge::Vector2 b, ge::Vector2 p,
                           float& colliderDistance);
// The same along a path of segments: the first segment that touches p, with
// the lengths of the segments before it added. False for fewer than two points.
bool IsPositionCollidePath(float collideWidth, std::span<const ge::Vector3> path, ge::Vector2 p,
                           float& colliderDistance);
// Sum of the distances between consecutive points.
float GetPathLength(std::span<const ge::Vector3> path);

// ---- mirror faces

// A mirror's two parallel faces, each a segment of length 2W whose line lies
// W from the mirror's centre; the P1 ends and the P2 ends make its caps.
struct ReboundLines {
    ge::Vector2 line1P1, line1P2;  // face 1
    ge::Vector2 line2P1, line2P2;  // face 2
};
// The faces of a mirror of `bubbleType` (29 horizontal, 30 left-up, 31
// right-up) centred at `centre`; none for any other code.
std::optional<ReboundLines> GetReboundLines(int bubbleType, ge::Vector3 centre);

}  // namespace RareDaros::Quillory::Game
