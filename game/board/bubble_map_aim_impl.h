/*
 * Traces a shot from the emit point to the cell it settles in, segment by segment, with a new
 * segment after each bounce off a side wall. OnTouchCaculate sends a rising ray to
 * OnTouchCaculateUp and a level or falling one to OnTouchCaculateDown; these look for a bubble in
 * the way, then for the top or the floor, and otherwise reflect the ray and call OnTouchCaculate
 * again. Completed paths go through Finish, which stores what the later move reads. The
 * m_calculateFire and m_calculateTransparent flags change which bubbles stop a ray. Recalculate
 * needs an earlier aim, because it takes its direction from the stored path.
 */
#pragma once
// BubbleMapModel: the aim path, the hit searches and the landing cell.
// Included by bubble_map_model.h only.

#include <cmath>
#include <limits>

#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

namespace detail {
// Slope of a direction; a vertical one reads as an infinite slope of its
// sign instead of dividing by zero.
inline float Slope(float dy, float dx) {
    if (dx == 0.0f)
        return dy >= 0.0f ? std::numeric_limits<float>::infinity()
                          : -std::numeric_limits<float>::infinity();
    return dy / dx;
}
inline ge::Vector3 Point3(ge::Vector2 p) {
    return {p.x, p.y, 0.0f};
}
}  // namespace detail

// A touch at or above the emit point with a slope of at least 0.2 either way, about 11.3 degrees
// from level, starts a trace. A flatter or lower touch goes to HideRefusedAim and no path is
// traced.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::OnCalcalateFinalPoint(ge::Vector3 touch) {
    const ge::Vector3 e = GetEmitPosition();
    // Nudges a touch straight above or below the emit point to the right, away from the vertical
    // that detail::Slope reads as infinite.
    if (touch.x == e.x)
        touch.x += 0.0001f;
    // Every stored path holds the emit point and at least one more point.
    if (m_linePositions && m_linePositions->size() >= 2) {
        // The angle is in degrees and is measured against the first stored segment, so an almost
        // unchanged aim keeps its path and skips the trace. Recalculate empties the path first,
        // since this test would otherwise end its call here.
        if (ge::Vector2::Angle((*m_linePositions)[1] - e, touch - e) < 0.015f) {
            ge::Log::Info("修正");
            return;
        }
    }
    const float s = detail::Slope(touch.y - e.y, touch.x - e.x);
    if (touch.y >= e.y && std::fabs(s) >= 0.2f) {
        ShowAimMarkers();
        Path path;
        OnTouchCaculate(true, e, touch, s, path);
        // The arctangent of 1/s is the tilt away from the vertical: a slope of 1 gives -45
        // degrees, a slope of -1 gives 45, and a steep shot comes close to 0. The 0.2 limit above
        // keeps s from being zero in the division.
        const float glow =
            -static_cast<float>(std::atan(static_cast<double>(1.0f / s))) * 180.0f / 3.1415927f;
        ShowLauncherGlow(glow);
    } else {
        HideRefusedAim();
    }
}

// Hands the path over once, with the landing position added as its last point. The stored list is
// emptied but stays set, so a second call returns just m_finalPosition, and the next aim cannot be
// skipped as unchanged. Before a first aim the result is empty.
template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::Path
BubbleMapModel<TBubble, TChain>::GetMovePathPositions() {
    Path out;
    if (!m_linePositions)
        return out;
    out = *m_linePositions;
    out.push_back(m_finalPosition);
    m_linePositions->clear();
    return out;
}

// Starts or continues a trace. The first segment resets the counter and works out the slope from
// its two points; a later one arrives with the slope already flipped by the bounce. The counter
// bounds the recursion, since a flat ray can go back and forth between the walls many times.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::OnTouchCaculate(bool isStartEmitPoint, ge::Vector3 e,
                                                      ge::Vector3 d, float s, Path& path) {
    if (isStartEmitPoint) {
        m_touchCount = 1;
        m_reflectedAt.reset();
        s = detail::Slope(d.y - e.y, d.x - e.x);
    } else if (++m_touchCount > kMaxTouchCount) {
        ge::Log::Info("循环次数太多了");
        GiveUp(e, path);
        return;
    }
    // Equal heights count as falling, and GetFirstColliderBubbleNew splits the same way. Keep the
    // two tests alike, or a level ray would be traced in one direction and searched in the other.
    if (e.y < d.y)
        OnTouchCaculateUp(isStartEmitPoint, e, d, s, path);
    else
        OnTouchCaculateDown(e, d, s, path);
}

// Wall bounces add only the start of their segment to the path, so both ends of the last segment
// are added here. An empty landing leaves m_finalPoint at its previous value, while the line and
// the final position are replaced in every case.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::Finish(ge::Vector3 e, ge::Vector3 end, Path& path,
                                             ge::Vector3 landingPosition,
                                             std::optional<CellPoint> landing) {
    path.push_back(e);
    path.push_back(end);
    ShowAimLine(path);
    m_linePositions = path;
    m_finalPosition = landingPosition;
    if (landing)
        m_finalPoint = *landing;
}

// The line ends at the foot of the perpendicular from the landing centre to the ray, so the last
// segment stays straight. The centre itself goes into m_finalPosition, and GetMovePathPositions
// adds the short sideways step into the cell.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::FinishAfterHit(ge::Vector3 e, ge::Vector3 d, CellPoint hit,
                                                     CellPoint landing, Path& path) {
    const ge::Vector3 centre = GetBubblePosition(landing);
    PlaceColliderMarker(GetBubblePosition(hit));
    PlaceEndMarker(centre);
    Finish(e, detail::Point3(GetPedalPosition(centre, e, d)), path, centre, landing);
}

// A hit ends the path beside it; with no free cell left there the path is
// given up.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::FinishHit(CellPoint cell, ge::Vector3 e, ge::Vector3 d,
                                                Path& path) {
    if (auto landing = LandingBeside(e, d, cell))
        FinishAfterHit(e, d, cell, *landing, path);
    else
        GiveUp(e, path);
}

// The aim on screen keeps what it showed before. A shot's own path is
// recomputed from an empty one and must land, so it settles in the free
// cell nearest to where its path stopped: a kept landing cell may be one
// that an earlier shot has filled since.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::GiveUp(ge::Vector3 e, Path& path) {
    if (!m_calculateFire && !m_calculateTransparent)
        return;
    // Here e is the start of the segment that failed, so after a bounce the distance is measured
    // from the wall and not from the emit point. With no free cell nothing is stored, and a path
    // emptied by Recalculate stays empty.
    const std::optional<CellPoint> cell = NearestFreeCell(e);
    if (!cell)
        return;
    const ge::Vector3 centre = GetBubblePosition(*cell);
    PlaceEndMarker(centre);
    Finish(e, centre, path, centre, cell);
}

// Scans the whole grid, each row up to LastColumn(r). The strict comparison keeps the first of
// several equally near cells, which means the smaller row and then the smaller column. The result
// is empty only if IsLandingFree refuses every cell.
template <BoardBubble TBubble, BoardChain TChain>
std::optional<CellPoint> BubbleMapModel<TBubble, TChain>::NearestFreeCell(
    ge::Vector2 target) const {
    std::optional<CellPoint> best;
    float bestDistance = std::numeric_limits<float>::max();
    const float w = GetLayout().containerWidth;
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c <= LastColumn(r); ++c) {
            if (!IsLandingFree({r, c}))
                continue;
            const float dist = ge::Vector2::Distance(Game::GetBubblePosition(r, c, w), target);
            if (dist < bestDistance) {
                bestDistance = dist;
                best = CellPoint{r, c};
            }
        }
    }
    return best;
}

// Handles a rising segment. Bubbles are looked for before the top is accepted, since one may stop
// the ray on the way. CheckReboundBubble is asked before FinishHit: when it returns true the
// segment must not be finished or reflected again here.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::OnTouchCaculateUp(bool isStart, ge::Vector3 e, ge::Vector3 d,
                                                        float s, Path& path) {
    // With fireTop set, the top line runs between the side bounds at the first visible row, so the
    // shot ends at the edge of the visible board. Otherwise it joins the centres of the first and
    // last cells of row 0.
    const bool fireTop = m_calculateFire || m_isCurrentBubbleFire;
    ge::Vector3 tr, tl;
    if (fireTop) {
        const int row = GetMinVisibleRow();
        tr = GetRightBoundPosition(row);
        tl = GetLeftBoundPosition(row);
    } else {
        tr = GetBubblePosition(0, kGridColumns - 1);
        tl = GetBubblePosition(0, 0);
    }
    // The first segment scans the columns on the side it leans to. Later segments start at some
    // other place and need the search that compares distances from their own start.
    auto findHit = [&](CellPoint& cell) {
        return isStart ? GetFirstColliderBubble(s, e, d, m_currentMaxRow, 0, cell)
                       : GetFirstColliderBubbleNew(e, d, cell);
    };

    // A ray reaches the top when it is steeper than the line to the corner it leans towards. From
    // (0, 0) with the right corner at (3, 6) that line has slope 2: a ray of slope 3 crosses
    // height 6 at x = 2, inside the corner, while one of slope 1 meets the wall first.
    const bool reachesTop = (s > 0 && detail::Slope(tr.y - e.y, tr.x - e.x) < s) ||
                            (s < 0 && s < detail::Slope(tl.y - e.y, tl.x - e.x));
    if (reachesTop) {
        CellPoint cell;
        BubblePtr hit = findHit(cell);
        if (CheckReboundBubble(hit, e, d, path))
            return;
        if (hit) {
            FinishHit(cell, e, d, path);
            return;
        }
        if (fireTop) {
            // Through to the top line: the landing cell keeps its value.
            auto x = GetIntersection(e, d, tl, tr);
            if (!x)
                return GiveUp(e, path);
            PlaceEndMarker(detail::Point3(*x));
            Finish(e, detail::Point3(*x), path, detail::Point3(*x), std::nullopt);
            return;
        }
        auto landing = LandingAtTop(e, d, s);
        if (!landing)
            return GiveUp(e, path);
        const ge::Vector3 centre = GetBubblePosition(*landing);
        PlaceEndMarker(centre);
        Finish(e, detail::Point3(GetPedalPosition(centre, e, d)), path, centre, landing);
        return;
    }

    const bool leftWall = s < 0;
    // The bound points of rows 1 and 2 only fix the line of the wall; the crossing can lie at
    // other heights.
    const ge::Vector3 w1 = leftWall ? GetLeftBoundPosition(1) : GetRightBoundPosition(1);
    const ge::Vector3 w2 = leftWall ? GetLeftBoundPosition(2) : GetRightBoundPosition(2);
    auto crossing = GetIntersection(e, d, w1, w2);
    if (!crossing)
        return GiveUp(e, path);  // a vertical ray never meets a wall; nothing to reflect
    const ge::Vector3 x = detail::Point3(*crossing);
    // Rows are numbered downwards, so a wall met at or below the bound of row m_currentMaxRow + 2
    // is reached before the ray comes near the bubbles, and the search can be left out.
    if (x.y > GetBoundPositionY(m_currentMaxRow + 2)) {
        CellPoint cell;
        BubblePtr hit = findHit(cell);
        if (CheckReboundBubble(hit, e, d, path))
            return;
        if (hit) {
            FinishHit(cell, e, d, path);
            return;
        }
    }
    path.push_back(e);
    // The next direction is one step away from the wall and |s| upwards. A ray of slope 2 meeting
    // the right wall goes on by (-1, 2), which has slope -2 and still rises.
    OnTouchCaculate(false, x, x + ge::Vector3(ge::Mathf::Sign(-s), std::fabs(s), 0.0f), -s, path);
}

// Handles a level or falling segment. The bubble search comes before the floor test because a
// bubble above the floor stops the shot first; only a ray that meets neither is reflected.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::OnTouchCaculateDown(ge::Vector3 e, ge::Vector3 d, float s,
                                                          Path& path) {
    const BoardLayout layout = GetLayout();
    constexpr float W = kBubbleWidth;
    const float w = layout.containerWidth;
    // The floor line is where the centre of a bubble resting on the floor would be, kept half a
    // bubble away from each wall. With a bubble width of 10 and a container width of 100 it runs
    // from x = -45 to x = 45, at floorY + 5.
    const ge::Vector2 bl(W * 0.5f - w * 0.5f, layout.floorY + W * 0.5f);
    const ge::Vector2 br(w * 0.5f - W * 0.5f, layout.floorY + W * 0.5f);
    PlacePointSign(detail::Point3(br));

    // A level ray never crosses the floor; it goes on to a wall.
    auto floor = GetIntersection(e, d, bl, br);
    CellPoint cell;
    BubblePtr hit = GetFirstColliderBubbleNew(e, d, cell);
    if (CheckReboundBubble(hit, e, d, path))
        return;
    if (hit) {
        FinishHit(cell, e, d, path);
        return;
    }
    if (floor && bl.x <= floor->x && floor->x <= br.x) {
        // Out through the floor: the resolver knows the shot by its cell.
        const ge::Vector3 x = detail::Point3(*floor);
        PlaceEndMarker(x);
        Finish(e, x, path, x, kNoHitPoint);
        return;
    }
    path.push_back(e);
    // A falling ray with a positive slope moves left, the opposite of a rising one, so the choice
    // of wall is reversed compared with OnTouchCaculateUp.
    const ge::Vector3 w1 = s > 0 ? GetLeftBoundPosition(1) : GetRightBoundPosition(1);
    const ge::Vector3 w2 = s > 0 ? GetLeftBoundPosition(2) : GetRightBoundPosition(2);
    auto crossing = GetIntersection(e, d, w1, w2);
    if (!crossing)
        return GiveUp(e, path);
    const ge::Vector3 x = detail::Point3(*crossing);
    // A falling ray of slope 2 meets the left wall and goes on by (1, -2), so it keeps falling and
    // its slope becomes -2.
    OnTouchCaculate(false, x, x + ge::Vector3(-ge::Mathf::Sign(-s), -std::fabs(s), 0.0f), -s, path);
}

// Decides which bubbles the hit searches can see. During a fire recalculation only rebound types
// count, and during a transparent one the transparent bubbles are passed through. The result is a
// reference, so the empty answer has to be a static object that outlives the call.
template <BoardBubble TBubble, BoardChain TChain>
const typename BubbleMapModel<TBubble, TChain>::BubblePtr&
BubbleMapModel<TBubble, TChain>::SearchCandidate(int row, int col) const {
    static const BubblePtr none;
    const BubblePtr& b = m_bubbles.Get(row, col);
    if (!b)
        return none;
    const int t = b->GetBubbleType();
    if (m_calculateFire && !IsReboundBubbleType(t))
        return none;
    if (m_calculateTransparent && t == BubbleType::BUBBLE_TRANSPARENT)
        return none;
    return b;
}

// A transparent bubble's cell counts as free while m_calculateTransparent is set, matching
// SearchCandidate, which lets the ray pass it. A caller must therefore not take a free cell to be
// an empty one.
template <BoardBubble TBubble, BoardChain TChain>
bool BubbleMapModel<TBubble, TChain>::IsLandingFree(CellPoint p) const {
    if (!IsOnBoard(p))
        return false;
    const BubblePtr& b = m_bubbles[p];
    return !b || (m_calculateTransparent && b->GetBubbleType() == BubbleType::BUBBLE_TRANSPARENT);
}

namespace detail {
// The outward direction of each neighbour slot, in the fixed order.
inline constexpr ge::Vector2 kSlotDirections[6] = {{-1.0f, -1.7320509f}, {1.0f, -1.7320509f},
                                                   {-1.0f, 0.0f},        {1.0f, 0.0f},
                                                   {-1.0f, 1.7320509f},  {1.0f, 1.7320509f}};
}  // namespace detail

// Collects the cells around a hit bubble where the shot could settle: on the side the ray comes
// from, free, and with a centre within half a bubble of the ray's line.
template <BoardBubble TBubble, BoardChain TChain>
std::vector<CellPoint> BubbleMapModel<TBubble, TChain>::GetPossiableConnectPoint(
    ge::Vector2 lp1, ge::Vector2 lp2, CellPoint point) const {
    std::vector<CellPoint> out;
    const ge::Vector2 back = lp1 - lp2;
    for (const auto& n : GetNeighbours(point)) {
        // For a shot going straight up, back points down: the two lower slots are 30 degrees off
        // it and pass, the side slots lie at the 90 degree limit, and the two upper slots at 150
        // degrees are refused.
        if (ge::Vector2::Angle(back, detail::kSlotDirections[n.slot]) <= 90.0f &&
            IsLandingFree(n.point) &&
            GetDistance(GetBubblePosition(n.point), lp1, lp2) <= kBubbleWidth * 0.5f)
            out.push_back(n.point);
    }
    return out;
}

// Applies the same three tests as GetPossiableConnectPoint but stops at the first match, so a
// change to one belongs in both. The hit searches use it to pass over a touched bubble that offers
// no cell to settle in.
template <BoardBubble TBubble, BoardChain TChain>
bool BubbleMapModel<TBubble, TChain>::HasPossiableConnectPoint(ge::Vector2 lp1, ge::Vector2 lp2,
                                                               CellPoint point) const {
    const ge::Vector2 back = lp1 - lp2;
    for (const auto& n : GetNeighbours(point)) {
        if (ge::Vector2::Angle(back, detail::kSlotDirections[n.slot]) <= 90.0f &&
            IsLandingFree(n.point) &&
            GetDistance(GetBubblePosition(n.point), lp1, lp2) <= kBubbleWidth * 0.5f)
            return true;
    }
    return false;
}

// Takes the free neighbour farthest from lp1 that is still no farther than the hit bubble and lies
// within half a bubble of the ray, so the shot travels as deep as it can. With the hit at 10 and
// neighbours at 8.4, 9.2 and 10.5 along the ray, the one at 9.2 is chosen.
template <BoardBubble TBubble, BoardChain TChain>
CellPoint BubbleMapModel<TBubble, TChain>::GetRoundNearestPoint(ge::Vector2 lp1, ge::Vector2 lp2,
                                                                CellPoint point) const {
    const float d0 = ge::Vector2::Distance(GetBubblePosition(point), lp1);
    float best = std::numeric_limits<float>::lowest();
    CellPoint result{0, 0};
    for (const auto& n : GetNeighbours(point)) {
        if (!IsLandingFree(n.point))
            continue;
        const ge::Vector2 centre = GetBubblePosition(n.point);
        const float dist = ge::Vector2::Distance(centre, lp1);
        if (dist <= d0 && GetDistance(centre, lp1, lp2) <= kBubbleWidth * 0.5f && dist > best) {
            best = dist;
            result = n.point;
        }
    }
    return result;
}

// Returns the first top cell within half a bubble of the ray, scanning from the side the ray comes
// from. On a slanted ray two neighbouring cells can qualify, and this order decides between them.
// Occupancy is not tested here; LandingAtTop does that.
template <BoardBubble TBubble, BoardChain TChain>
CellPoint BubbleMapModel<TBubble, TChain>::GetTopNearestPoint(ge::Vector2 lp1, ge::Vector2 lp2,
                                                              float s) const {
    for (int i = 0; i < kGridColumns; ++i) {
        const int c = s > 0 ? i : kGridColumns - 1 - i;
        if (GetDistance(GetBubblePosition(0, c), lp1, lp2) <= kBubbleWidth * 0.5f)
            return {0, c};
    }
    return {0, 0};
}

// GetRoundNearestPoint falls back to (0, 0), which may hold a bubble: then
// the shot settles in the free neighbour of the hit cell nearest to where
// the shot's centre is when it touches the hit bubble.
template <BoardBubble TBubble, BoardChain TChain>
std::optional<CellPoint> BubbleMapModel<TBubble, TChain>::LandingBeside(ge::Vector2 lp1,
                                                                        ge::Vector2 lp2,
                                                                        CellPoint hit) const {
    const CellPoint chosen = GetRoundNearestPoint(lp1, lp2, hit);
    if (IsLandingFree(chosen))
        return chosen;
    const ge::Vector2 centre = GetBubblePosition(hit);
    const ge::Vector2 foot = GetPedalPosition(centre, lp1, lp2);
    const float h = ge::Vector2::Distance(centre, foot);
    // Two bubbles touch when their centres are one width apart, so Pythagoras gives the way back
    // from the foot to the point of contact. With a width of 10 and the ray passing 6 from the hit
    // centre, that is 8. The lower limit of 0 keeps the root valid when the ray passes more than a
    // width away.
    const float back = std::sqrt(std::max(kBubbleWidth * kBubbleWidth - h * h, 0.0f));
    const ge::Vector2 contact = foot + (lp1 - lp2).normalized() * back;
    std::optional<CellPoint> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& n : GetNeighbours(hit)) {
        if (!IsLandingFree(n.point))
            continue;
        const float dist = ge::Vector2::Distance(GetBubblePosition(n.point), contact);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = n.point;
        }
    }
    return best;
}

// The top cell of a ray that hits nothing; when a bubble sits there (the
// first segment's scan covers only half the columns), the free cell nearest
// to it.
template <BoardBubble TBubble, BoardChain TChain>
std::optional<CellPoint> BubbleMapModel<TBubble, TChain>::LandingAtTop(ge::Vector2 lp1,
                                                                       ge::Vector2 lp2,
                                                                       float s) const {
    const CellPoint chosen = GetTopNearestPoint(lp1, lp2, s);
    if (IsLandingFree(chosen))
        return chosen;
    return NearestFreeCell(GetBubblePosition(chosen));
}

// Searches from the lowest row upwards and returns the first match, without comparing distances.
// On a miss colliderPoint is (0, 0), which is also a real cell, so callers must test the returned
// pointer.
template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr
BubbleMapModel<TBubble, TChain>::GetFirstColliderBubble(float s, ge::Vector2 lp1, ge::Vector2 lp2,
                                                        int rowMax, int rowMin,
                                                        CellPoint& colliderPoint) const {
    colliderPoint = {0, 0};
    const float w = GetLayout().containerWidth;
    for (int r = std::min(rowMax, kGridRows - 1); r >= std::max(rowMin, 0); --r) {
        for (int i = 0; s > 0 ? i <= 6 : i <= 7; ++i) {
            // A ray leaning right scans columns 5 to 11 and one leaning left scans 7 down to 0, so
            // columns 5 to 7 are covered in both cases.
            const int c = s > 0 ? 5 + i : 7 - i;
            const BubblePtr& b = SearchCandidate(r, c);
            if (!b || !Touches(*b, Game::GetBubblePosition(r, c, w), lp1, lp2) ||
                !HasPossiableConnectPoint(lp1, lp2, {r, c}))
                continue;
            colliderPoint = {r, c};
            return b;
        }
    }
    return nullptr;
}

// Like GetFirstColliderBubble, but it covers all columns from the side the ray comes from and
// ignores bubbles whose centre lies below lp1. The first match wins here too.
template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr
BubbleMapModel<TBubble, TChain>::GetFirstColliderBubbleWithBound(float s, ge::Vector2 lp1,
                                                                 ge::Vector2 lp2, int rowMax,
                                                                 int rowMin,
                                                                 CellPoint& colliderPoint) const {
    colliderPoint = {0, 0};
    const float w = GetLayout().containerWidth;
    for (int r = std::min(rowMax, kGridRows - 1); r >= std::max(rowMin, 0); --r) {
        for (int i = 0; i < kGridColumns; ++i) {
            const int c = s > 0 ? i : kGridColumns - 1 - i;
            const BubblePtr& b = SearchCandidate(r, c);
            if (!b)
                continue;
            const ge::Vector2 centre = Game::GetBubblePosition(r, c, w);
            if (centre.y < lp1.y || !Touches(*b, centre, lp1, lp2) ||
                !HasPossiableConnectPoint(lp1, lp2, {r, c}))
                continue;
            colliderPoint = {r, c};
            return b;
        }
    }
    return nullptr;
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr
BubbleMapModel<TBubble, TChain>::GetFirstColliderBubbleNew(ge::Vector2 lp1, ge::Vector2 lp2,
                                                           CellPoint& colliderPoint) const {
    return lp1.y < lp2.y ? GetFirstColliderBubbleNewDownToUp(lp1, lp2, colliderPoint)
                         : GetFirstColliderBubbleNewUpToDown(lp1, lp2, colliderPoint);
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr
BubbleMapModel<TBubble, TChain>::GetFirstColliderBubbleNewDownToUp(ge::Vector2 lp1, ge::Vector2 lp2,
                                                                   CellPoint& colliderPoint) const {
    return SearchLater(lp1, lp2, true, colliderPoint);
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr
BubbleMapModel<TBubble, TChain>::GetFirstColliderBubbleNewUpToDown(ge::Vector2 lp1, ge::Vector2 lp2,
                                                                   CellPoint& colliderPoint) const {
    return SearchLater(lp1, lp2, false, colliderPoint);
}

// The later-segment searches: rows towards where the ray goes; after the
// row of the first hit (or, before any hit, of the latest touched cell) one
// more row, then stop; the hit nearest to lp1 wins, the first on a tie.
template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::BubblePtr BubbleMapModel<TBubble, TChain>::SearchLater(
    ge::Vector2 lp1, ge::Vector2 lp2, bool upward, CellPoint& colliderPoint) const {
    constexpr float W = kBubbleWidth;
    colliderPoint = {0, 0};
    // After an empty level matrix m_currentMaxRow is -1; the loop below then does not run and the
    // result is null.
    const int lowest = std::min(m_currentMaxRow, kGridRows - 1);
    const ge::Vector2 direction = lp2 - lp1;
    BubblePtr best;
    float bestDistance = std::numeric_limits<float>::max();
    bool taken = false;
    std::optional<int> markRow;
    const float w = GetLayout().containerWidth;
    for (int i = 0; i <= lowest; ++i) {
        const int r = upward ? lowest - i : i;
        // A touched cell in row 7 of an upward search lets row 6 be scanned and stops at row 5.
        // The extra row matters because a bubble there can be nearer to lp1 than the first hit.
        if (markRow && std::abs(r - *markRow) > 1)
            break;
        for (int c = 0; c < kGridColumns; ++c) {
            const BubblePtr& b = SearchCandidate(r, c);
            if (!b)
                continue;
            const ge::Vector2 centre = Game::GetBubblePosition(r, c, w);
            // Drops bubbles more than one width behind the start in height; the angle test that
            // follows then drops the rest that lie behind the ray.
            if (upward ? centre.y < lp1.y - W : centre.y > lp1.y + W)
                continue;
            if (ge::Vector2::Angle(centre - lp1, direction) > 90.0f)
                continue;
            if (!Touches(*b, centre, lp1, lp2))
                continue;
            // Until a hit is taken, each touched cell moves the mark, even one that is then
            // refused for lack of a landing cell. After the first hit the mark stays put.
            if (!taken)
                markRow = r;
            if (!HasPossiableConnectPoint(lp1, lp2, {r, c}))
                continue;
            taken = true;
            const float dist = ge::Vector2::Distance(centre, lp1);
            if (dist < bestDistance) {
                bestDistance = dist;
                best = b;
                colliderPoint = {r, c};
            }
        }
    }
    return best;
}

// Lists the occupied cells that a finished path touches, from the lowest row up to minRow. The
// bubble type plays no part, unlike in the hit searches. The list is in grid order and not sorted
// by distance; each entry carries its distance so that a caller can sort.
template <BoardBubble TBubble, BoardChain TChain>
std::vector<CollideInfo> BubbleMapModel<TBubble, TChain>::PathColliderPoints(
    int minRow, float touchWidth, std::span<const ge::Vector3> path) const {
    std::vector<CollideInfo> out;
    // The layout is read once: it does not change during the walk.
    const float w = GetLayout().containerWidth;
    for (int r = std::min(m_currentMaxRow, kGridRows - 1); r >= std::max(minRow, 0); --r) {
        for (int c = 0; c < kGridColumns; ++c) {
            if (!m_bubbles.AtIndex(r * kGridColumns + c))
                continue;
            float distance = 0.0f;
            if (IsPositionCollidePath(touchWidth, path, Game::GetBubblePosition(r, c, w), distance))
                out.push_back({distance, {r, c}, nullptr});
        }
    }
    return out;
}

template <BoardBubble TBubble, BoardChain TChain>
std::vector<CollideInfo> BubbleMapModel<TBubble, TChain>::GetFirePathColliderPoints(
    std::span<const ge::Vector3> path) const {
    return PathColliderPoints(GetMinVisibleRow(), kBubbleWidth, path);
}

// The touch width is 0.6 of a bubble, narrower than the full width used for the fire path, so
// bubbles that are only grazed are more easily left out.
template <BoardBubble TBubble, BoardChain TChain>
std::vector<CollideInfo> BubbleMapModel<TBubble, TChain>::GetTransparentPathColliderPoints(
    int minRow, std::span<const ge::Vector3> path) const {
    return PathColliderPoints(minRow, kBubbleWidth * 0.6f, path);
}

// Traces the last aim again under a special mode. The flag behind mode is set only during the
// trace and is lowered before EndCalcalateFinalPoint runs, so ordinary aiming never sees it. With
// no usable path it logs an error and changes nothing.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::Recalculate(bool& mode) {
    if (!m_linePositions || m_linePositions->size() < 2) {
        ge::Log::Error("BubbleMap: a shot path is recomputed before any aim was computed");
        return;
    }
    // Copied by value because the list that holds it is cleared before the trace. The second point
    // is the first bend or the end of the line, so it gives the original direction.
    const ge::Vector3 touch = (*m_linePositions)[1];
    mode = true;
    m_linePositions->clear();
    OnCalcalateFinalPoint(touch);
    mode = false;
    EndCalcalateFinalPoint();
}

}  // namespace RareDaros::Quillory::Game
