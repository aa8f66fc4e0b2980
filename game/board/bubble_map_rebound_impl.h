#pragma once
// BubbleMapModel: mirror faces over a run of mirrors and the reflection off
// them. Included by bubble_map_model.h only.

#include <cmath>

namespace RareDaros::Quillory::Game {

template <BoardBubble TBubble, BoardChain TChain>
ReboundLines BubbleMapModel<TBubble, TChain>::GetReboundLine(const TBubble& m) const {
    const int type = m.GetBubbleType();
    const CellPoint p = m.GetPoint();
    ReboundLines lines{};
    if (auto own = GetReboundLines(type, GetBubblePosition(p)))
        lines = *own;
    else
        return lines;

    // The farthest mirror of the same kind within 12 cells each way sets
    // each end: a run reflects as one long mirror, across gaps.
    auto faces = [&](CellPoint q) -> std::optional<ReboundLines> {
        const BubblePtr& b = m_bubbles.Get(q);
        if (!b || b->GetBubbleType() != type)
            return std::nullopt;
        return GetReboundLines(type, GetBubblePosition(q));
    };
    auto takeP1 = [&](const ReboundLines& o) {
        lines.line1P1 = o.line1P1;
        lines.line2P1 = o.line2P1;
    };
    auto takeP2 = [&](const ReboundLines& o) {
        lines.line1P2 = o.line1P2;
        lines.line2P2 = o.line2P2;
    };
    auto odd = [](int r) { return r % 2 != 0 ? 1 : 0; };

    if (type == BubbleType::BUBBLE_REBOUND_H) {
        for (int c = p.y - 1, step = 0; c >= 0 && step < 12; --c, ++step)
            if (auto o = faces({p.x, c}))
                takeP1(*o);
        for (int c = p.y + 1, step = 0; c < kGridColumns && step < 12; ++c, ++step)
            if (auto o = faces({p.x, c}))
                takeP2(*o);
    } else if (type == BubbleType::BUBBLE_REBOUND_LU) {
        // Up to the upper right, down to the lower left; the walk down stops
        // at the grid's last row.
        CellPoint q = p;
        for (int step = 0; step < 12; ++step) {
            q = {q.x - 1, q.y + odd(q.x)};
            if (q.x < 0 || q.y >= kGridColumns)
                break;
            if (auto o = faces(q))
                takeP2(*o);
        }
        q = p;
        for (int step = 0; step < 12; ++step) {
            q = {q.x + 1, q.y + odd(q.x) - 1};
            if (q.y < 0 || q.x >= kGridRows)
                break;
            if (auto o = faces(q))
                takeP1(*o);
        }
    } else {
        // Right-up mirrors: up to the upper left, down to the lower right.
        CellPoint q = p;
        for (int step = 0; step < 12; ++step) {
            q = {q.x - 1, q.y + odd(q.x) - 1};
            if (q.x < 0 || q.y < 0)
                break;
            if (auto o = faces(q))
                takeP1(*o);
        }
        q = p;
        for (int step = 0; step < 12; ++step) {
            q = {q.x + 1, q.y + odd(q.x)};
            if (q.y >= kGridColumns || q.x >= kGridRows)
                break;
            if (auto o = faces(q))
                takeP2(*o);
        }
    }
    return lines;
}

template <BoardBubble TBubble, BoardChain TChain>
bool BubbleMapModel<TBubble, TChain>::CheckReboundBubble(const BubblePtr& b, ge::Vector3 e3,
                                                         ge::Vector3 d3, Path& path) {
    if (!b || !IsReboundBubbleType(b->GetBubbleType()))
        return false;
    constexpr float W = kBubbleWidth;
    const ge::Vector2 e = e3, d = d3;
    const ReboundLines f = GetReboundLine(*b);
    const float d1 = GetDistance(e, f.line1P1, f.line1P2);
    const float d2 = GetDistance(e, f.line2P1, f.line2P2);
    const float d3p1 = GetDistance(e, f.line1P1, f.line2P1);
    const float d4p2 = GetDistance(e, f.line1P2, f.line2P2);

    const bool nearIsFace2 = d1 > d2;
    const ge::Vector2 nearA = nearIsFace2 ? f.line2P1 : f.line1P1;
    const ge::Vector2 nearB = nearIsFace2 ? f.line2P2 : f.line1P2;
    const std::optional<ge::Vector2> s = GetIntersection(e, d, nearA, nearB);
    const float len = ge::Vector2::Distance(nearA, nearB);
    const bool betweenFaces = d1 < 2.0f * W && d2 < 2.0f * W;
    const bool inside = betweenFaces && d3p1 < len && d4p2 < len;

    ge::Vector2 a, bEnd;
    std::optional<ge::Vector2> contact;
    const bool onFace =
        s && ge::Vector2::Distance(*s, nearA) <= len && ge::Vector2::Distance(*s, nearB) <= len;
    bool useFace = onFace && !betweenFaces;
    if (!useFace && b->GetBubbleType() == BubbleType::BUBBLE_REBOUND_H) {
        // Beside a wall a cap would send the shot out of the field.
        const CellPoint p = b->GetPoint();
        const bool oddRow = p.x % 2 != 0;
        const bool leftEdge = oddRow ? p.y == 0 : p.y <= 1;
        const bool rightEdge = oddRow ? p.y == 10 : p.y >= 10;
        useFace = (leftEdge && d3p1 <= d4p2) || (rightEdge && d3p1 > d4p2);
    }
    if (useFace) {
        a = nearA;
        bEnd = nearB;
        contact = s;
    } else {
        if (d3p1 > d4p2) {
            a = f.line1P2;
            bEnd = f.line2P2;
        } else {
            a = f.line1P1;
            bEnd = f.line2P1;
        }
        contact = GetIntersection(e, d, a, bEnd);
    }
    // A ray parallel to the line it should reflect off has no contact: the
    // path is given up, as after too many segments.
    if (!contact) {
        GiveUp(e3, path);
        return true;
    }

    const float w = GetLayout().containerWidth;
    const float right = w * 0.5f - W * 0.5f;
    const float left = W * 0.5f - w * 0.5f;
    if (contact->x >= right)
        contact->x = right - 0.001f;
    else if (contact->x <= left)
        contact->x = left + 0.001f;

    const ge::Vector2 v = d - e;
    const ge::Vector2 mid = (a + bEnd) * 0.5f;
    const ge::Vector2 y = mid - v;
    const ge::Vector2 z =
        ge::Vector2::Distance(a, y) > ge::Vector2::Distance(bEnd, y) ? a - bEnd : bEnd - a;
    ge::Vector2 r = z * (2.0f * (ge::Vector2::Dot(v, z) / z.sqrMagnitude())) - v;
    // A reflection straight up or down has no slope; lean it by the same
    // 0.0001 the aim gives a touch straight above the emit point.
    if (std::fabs(r.x) < 0.0001f)
        r.x = r.x < 0.0f ? -0.0001f : 0.0001f;

    const ge::Vector3 start = inside ? e3 : detail::Point3(*contact);
    // Faces reach a whole cell beyond their mirror, so a gap beside two
    // mirrors may lie on one's face and inside the other's. A segment that
    // leaves a reflection and meets a mirror where it starts would only be
    // turned again on the spot, back and forth: the shot is wedged and
    // settles beside this mirror.
    constexpr float kSamePoint = 0.01f;
    if (m_reflectedAt && ge::Vector2::Distance(*m_reflectedAt, e) < kSamePoint &&
        ge::Vector2::Distance(start, e) < kSamePoint) {
        FinishHit(b->GetPoint(), e3, d3, path);
        return true;
    }
    m_reflectedAt = start;
    path.push_back(e3);
    OnTouchCaculate(false, start, start + detail::Point3(r), r.y / r.x, path);
    return true;
}

}  // namespace RareDaros::Quillory::Game
