/*
 * Turns a mirror's body to its kind, reports the end points of its two faces from where its node
 * stands now, and plays out its fall and landing.
 */
#include "game/board/rebound_bubbles.h"

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(ReboundBubbleH, BubbleType::BUBBLE_REBOUND_H);
QL_BUBBLE_KIND(ReboundBubbleLU, BubbleType::BUBBLE_REBOUND_LU);
QL_BUBBLE_KIND(ReboundBubbleRU, BubbleType::BUBBLE_REBOUND_RU);

ReboundBubble::ReboundBubble(int bubbleType, float bodyTurn) : bodyTurn_(bodyTurn) {
    m_bubbleType = bubbleType;
}

void ReboundBubble::Init(ge::Transform* transform) {
    Bubble::Init(transform);
    // With a null transform, or when Find returns nothing, m_body ends up empty and the turn is
    // skipped.
    m_body = transform ? transform->Find("Body") : nullptr;
    if (ge::Transform* b = m_body.get())
        b->SetLocalEulerAngles({0, 0, bodyTurn_});
}

ge::Vector3 ReboundBubble::FaceEnd(ge::Vector2 ReboundLines::*end) const {
    const ge::Vector3 at = localPosition();
    // The member pointer picks one of the four end points, so one function serves all the
    // accessors; when GetReboundLines has no value, the point comes from a default ReboundLines.
    const ge::Vector2 p = GetReboundLines(m_bubbleType, at).value_or(ReboundLines{}).*end;
    return {p.x, p.y, at.z};
}

BubbleEventPtr ReboundBubble::OnDrop(BubbleMap& map) {
    return FallEvent(map, FallStyle{.postActiveClear = true, .logCollisions = true});
}

void ReboundBubble::OnLand(BubbleMap& map) {
    PlaySound("ground_broken");
    const ge::Vector3 at = NodeWorldPosition();
    ReleaseNode(map);
    PlayStaticEffect(map, EffectType::Rebound, at);
    EndFall();
    ShowScore(map, GetDropScore(map.comboCount), at);
}

}  // namespace RareDaros::Quillory::Game
