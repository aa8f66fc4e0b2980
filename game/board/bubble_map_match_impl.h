#pragma once
// BubbleMapModel: same-colour groups, unsupported bubbles, rings and colour
// lists. Every walk takes neighbours in the fixed order and every list keeps
// the order of discovery: the resolvers play their effects in that order.
// Membership is kept in marker grids instead of searched lists; the
// results are the same. Included by bubble_map_model.h only.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace RareDaros::Quillory::Game {

namespace detail {
inline bool Contains(const std::vector<CellPoint>& list, CellPoint p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}
}  // namespace detail

template <BoardBubble TBubble, BoardChain TChain>
EqualGroup BubbleMapModel<TBubble, TChain>::GetEqualBubblePointsWithLength(CellPoint point) const {
    EqualGroup group;
    const BubblePtr& seed = m_bubbles.Get(point);
    if (!seed)
        return group;
    const int color = seed->GetColor();
    group.rings.push_back({point});
    group.equalBubblePoints.push_back(point);
    group.count = 1;
    CellSet found;
    found.Insert(point);
    while (color != 0) {
        std::vector<CellPoint> ring;
        // A ring is at most a few cells wider than the one before it.
        ring.reserve(group.rings.back().size() * 2 + 6);
        for (CellPoint f : group.rings.back()) {
            for (const auto& n : NeighboursOf(f)) {
                if (found.ContainsIndex(n.index) || !JoinsGroup(n.index, color))
                    continue;
                found.InsertIndex(n.index);
                ring.push_back(n.point);
                group.equalBubblePoints.push_back(n.point);
                ++group.count;
            }
        }
        if (ring.empty())
            break;
        group.rings.push_back(std::move(ring));
    }
    return group;
}

template <BoardBubble TBubble, BoardChain TChain>
EqualGroup BubbleMapModel<TBubble, TChain>::GetEqualBubblePointsWithLength(CellPoint point,
                                                                           int color) const {
    EqualGroup group;
    if (color == 0)
        return group;
    // The start cell is only the first frontier: it is not marked, so it may
    // join a later ring when it holds a bubble of the colour (a rainbow shot's
    // own cell never does, its colour being 0).
    CellSet found;
    std::vector<CellPoint> frontier{point};
    for (;;) {
        std::vector<CellPoint> ring;
        for (CellPoint f : frontier) {
            for (const auto& n : GetNeighbours(f)) {
                if (found.ContainsIndex(n.index) || !JoinsGroup(n.index, color))
                    continue;
                found.InsertIndex(n.index);
                ring.push_back(n.point);
                group.equalBubblePoints.push_back(n.point);
                ++group.count;
            }
        }
        if (ring.empty())
            break;
        group.rings.push_back(ring);
        frontier = std::move(ring);
    }
    return group;
}

template <BoardBubble TBubble, BoardChain TChain>
std::vector<CellPoint> BubbleMapModel<TBubble, TChain>::GetEqualBubblePoints(
    CellPoint point) const {
    std::vector<CellPoint> points;
    const BubblePtr& b = m_bubbles.Get(point);
    if (!b)
        return points;
    points.push_back(point);
    GetEqualBubbles(point, *b, points);
    return points;
}

template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::GetEqualBubbles(CellPoint point, const TBubble& bubble,
                                                      std::vector<CellPoint>& points) const {
    for (const auto& n : GetNeighbours(point)) {
        const BubblePtr& b = m_bubbles.AtIndex(n.index);
        if (!b || detail::Contains(points, n.point) || !PassesChainTest(n.point) ||
            !IsEqual(*b, bubble))
            continue;
        points.push_back(n.point);
        GetEqualBubbles(n.point, *b, points);
    }
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::Rings
BubbleMapModel<TBubble, TChain>::CalculateSuspendBubbles() const {
    // Rows as bit masks (bit c: column c): a component grows a whole row at
    // a time, so a full board costs a few passes over 100 masks instead of a
    // visit to every cell and each of its neighbours. Which cells are held
    // does not depend on the order a component is flooded in.
    using Mask = uint16_t;
    using Rows = std::array<Mask, kGridRows>;
    Rows occupied{};
    for (int r = 0; r < kGridRows; ++r) {
        Mask m = 0;
        for (int c = 0; c <= LastColumn(r); ++c) {
            if (m_bubbles.AtIndex(r * kGridColumns + c))
                m = static_cast<Mask>(m | (1u << c));
        }
        occupied[r] = m;
    }
    // The cells of row `to` beside cells `m` of the row next to it: an odd
    // row's cell c touches cells c and c + 1 of the even rows around it.
    auto across = [&](Mask m, int to) {
        return static_cast<Mask>((to % 2 != 0 ? (m | m >> 1) : (m | m << 1)) & occupied[to]);
    };
    // The runs of row r's occupied cells that hold a cell of `m`: each
    // direction spreads over 1, 2, 4 and 8 cells at once through the cells
    // whose whole span is occupied, so no loop waits for a run's far end.
    auto alongRow = [&](Mask m, int r) {
        const unsigned occ = occupied[r];
        unsigned up = m & occ, down = up;
        unsigned upThrough = occ, downThrough = occ;
        for (int shift = 1; shift < 16; shift <<= 1) {
            up |= (up << shift) & upThrough;
            down |= (down >> shift) & downThrough;
            upThrough &= upThrough << shift;
            downThrough &= downThrough >> shift;
        }
        return static_cast<Mask>((up | down) & occ);
    };

    Rows visited{}, held{};
    // The component of one cell; held when it has a bubble other than a cloud.
    auto flood = [&](int row, int col) {
        Rows part{};
        part[row] = alongRow(static_cast<Mask>(1u << col), row);
        // A row grows from a neighbour only when that neighbour has changed
        // since the row last grew from it: anything else gives the same row.
        std::array<uint16_t, kGridRows> version{}, seenAbove{}, seenBelow{};
        version[row] = 1;
        int lo = row, hi = row;
        for (bool changed = true; changed;) {
            changed = false;
            auto grow = [&](int r, int from) {
                uint16_t& seen = from < r ? seenAbove[r] : seenBelow[r];
                if (seen == version[from])
                    return false;
                seen = version[from];
                const auto m = alongRow(static_cast<Mask>(part[r] | across(part[from], r)), r);
                if (m == part[r])
                    return false;
                part[r] = m;
                ++version[r];
                changed = true;
                return true;
            };
            for (int r = lo + 1; r <= hi + 1 && r < kGridRows; ++r) {
                if (grow(r, r - 1))
                    hi = std::max(hi, r);
            }
            for (int r = hi - 1; r >= lo - 1 && r >= 0; --r) {
                if (grow(r, r + 1))
                    lo = std::min(lo, r);
            }
        }
        bool allCloud = true;
        for (int r = lo; r <= hi && allCloud; ++r) {
            for (Mask m = part[r]; m != 0 && allCloud; m = static_cast<Mask>(m & (m - 1))) {
                const int c = std::countr_zero(m);
                if (m_bubbles.AtIndex(r * kGridColumns + c)->GetBubbleType() !=
                    BubbleType::BUBBLE_CLOUD)
                    allCloud = false;
            }
        }
        for (int r = lo; r <= hi; ++r) {
            visited[r] = static_cast<Mask>(visited[r] | part[r]);
            if (!allCloud)
                held[r] = static_cast<Mask>(held[r] | part[r]);
        }
    };

    // Row 0 holds what reaches it, and so does a cloud.
    for (int c = 0; c < kGridColumns; ++c) {
        if ((occupied[0] & ~visited[0]) & (1u << c))
            flood(0, c);
    }
    for (int r = std::min(m_currentMaxRow, kGridRows - 1); r >= 0; --r) {
        // A flood marks later cells of the row visited: re-read each time.
        for (int c = 0;; ++c) {
            const auto open = static_cast<Mask>((occupied[r] & ~visited[r]) >> c << c);
            if (open == 0)
                break;
            c = std::countr_zero(open);
            if (m_bubbles.AtIndex(r * kGridColumns + c)->GetBubbleType() ==
                BubbleType::BUBBLE_CLOUD)
                flood(r, c);
        }
    }

    Rings result(1);
    for (int r = 0; r <= std::min(m_currentMaxRow + 1, kGridRows - 1); ++r) {
        // An odd row's column 11 is never occupied here; a bubble put there
        // by hand is out of every walk but this one.
        const int last = LastColumn(r);
        for (auto m = static_cast<Mask>(occupied[r] & ~held[r]); m != 0;
             m = static_cast<Mask>(m & (m - 1)))
            result[0].push_back({r, std::countr_zero(m)});
        if (last < kGridColumns - 1 && m_bubbles.AtIndex(r * kGridColumns + kGridColumns - 1))
            result[0].push_back({r, kGridColumns - 1});
    }
    return result;
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::Rings
BubbleMapModel<TBubble, TChain>::GetSurroundPointsWithCircle(CellPoint point, int length) const {
    Rings rings;
    if (length <= 0)
        return rings;
    rings.push_back(GetSurroundPoints(point));
    for (int k = 1; k < length; ++k) {
        const std::vector<CellPoint>& previous = rings[k - 1];
        std::vector<CellPoint> ring;
        for (CellPoint p : previous) {
            for (const auto& n : GetNeighbours(p)) {
                if (!detail::Contains(ring, n.point) && !detail::Contains(previous, n.point))
                    ring.push_back(n.point);
            }
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

template <BoardBubble TBubble, BoardChain TChain>
typename BubbleMapModel<TBubble, TChain>::Rings
BubbleMapModel<TBubble, TChain>::GetSurroundPointsWithLength(CellPoint point, int length) const {
    Rings rings;
    if (length <= 0)
        return rings;
    auto counts = [&](CellPoint p) { return m_bubbles.Get(p) && !HasChain(p); };
    std::vector<CellPoint> first;
    for (const auto& n : GetNeighbours(point)) {
        if (counts(n.point))
            first.push_back(n.point);
    }
    rings.push_back(std::move(first));
    for (int k = 1; k < length; ++k) {
        const std::vector<CellPoint>& previous = rings[k - 1];
        std::vector<CellPoint> ring;
        for (CellPoint p : previous) {
            for (const auto& n : GetNeighbours(p)) {
                if (n.point != point && counts(n.point) && !detail::Contains(ring, n.point) &&
                    !detail::Contains(previous, n.point))
                    ring.push_back(n.point);
            }
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

template <BoardBubble TBubble, BoardChain TChain>
std::vector<int> BubbleMapModel<TBubble, TChain>::GetCanClearBubbleColors(int rowCount) const {
    std::vector<int> colors;
    const int low = std::max(0, m_currentMaxRow - rowCount);
    if (m_currentMaxRow < low)
        return colors;
    CellSet visited;
    std::vector<CellPoint> group;
    auto occupied = [&](int r, int c) { return m_bubbles.Get(r, c) != nullptr; };
    for (int b = std::min(m_currentMaxRow, kGridRows - 1); b >= low; --b) {
        int inRow = 0;
        for (int i = 0; i < kGridColumns; ++i)
            inRow += occupied(b, i) ? 1 : 0;
        for (int i = 0; i < kGridColumns; ++i) {
            if (visited.Contains({b, i}))
                continue;
            visited.Insert({b, i});
            const BubblePtr& seed = m_bubbles(b, i);
            if (!seed || !IsColorBubbleType(seed->GetBubbleType()))
                continue;
            // Open from below: a shot can come up to it. Row 100 reads as empty.
            bool open;
            if (b % 2 != 0)
                open = !(occupied(b + 1, i) && occupied(b + 1, i + 1));
            else if (i == 0)
                open = !occupied(b + 1, 0);
            else if (i == kGridColumns - 1)
                open = !occupied(b + 1, kGridColumns - 2);
            else
                open = !(occupied(b + 1, i) && occupied(b + 1, i - 1));
            if (!open)
                continue;
            CellSet inGroup;
            group.assign(1, {b, i});
            inGroup.Insert({b, i});
            for (size_t k = 0; k < group.size(); ++k) {
                for (const auto& n : NeighboursOf(group[k])) {
                    const BubblePtr& nb = m_bubbles.AtIndex(n.index);
                    if (!nb || inGroup.Contains(n.point) || !IsEqual(*nb, *seed))
                        continue;
                    inGroup.Insert(n.point);
                    visited.Insert(n.point);
                    group.push_back(n.point);
                }
            }
            if (group.size() >= 2)
                colors.insert(colors.end(), group.size(), seed->GetColor());
        }
        // Nothing above a full row is open from below.
        if (inRow == (b % 2 != 0 ? kGridColumns - 1 : kGridColumns))
            break;
    }
    return colors;
}

template <BoardBubble TBubble, BoardChain TChain>
std::vector<int> BubbleMapModel<TBubble, TChain>::GetVisibleBubbleColors(int rowCount) const {
    std::vector<int> colors;
    const int top = std::max(0, m_currentMaxRow - rowCount);
    for (int r = std::min(m_currentMaxRow, kGridRows - 1); r >= top; --r) {
        for (int c = 0; c < kGridColumns; ++c) {
            const BubblePtr& b = m_bubbles(r, c);
            if (b && IsColorBubbleType(b->GetBubbleType()))
                colors.push_back(b->GetColor());
        }
    }
    return colors;
}

}  // namespace RareDaros::Quillory::Game
