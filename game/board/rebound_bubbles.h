#pragma once
// The mirror bubbles (no colour, not active): the aim reflects off their
// two faces, the lower and upper edges of a square of side 2W centred on
// the bubble and turned with the kind (ReboundBubbleH 29: 0 degrees, LU 30:
// +60, RU 31: -60, counter-clockwise). The three kinds share the template
// "ReboundBubble", whose child "Body" each turns to its direction.
//
// Lightning, fire and bombs leave a mirror in place; it leaves the board
// only by falling. Its fall posts ACTIVE_CLEAR unless it is the shot (a
// mirror counts for the cleared counter though it is not active), writes
// "onCollisionEnter" to the engine log at every contact, and lands once,
// at its first touch of "Ground": "ground_broken", the node back to its
// pool, the Rebound break effect where it landed, physics off, and the fall
// score at the board's combo count.
//
// Face points are local positions in the bubble container, computed from
// the node's current local position with the board's own face geometry, so
// the aim and the bubble never disagree. Main thread only.

#include "game/board/board_geometry.h"
#include "game/board/bubble.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

class ReboundBubble : public Bubble {
public:
    using Bubble::Init;
    // Finds "Body" and turns it to the kind's direction.
    void Init(ge::Transform* transform) override;
    float collideWidth() const override { return Width * COLLIDE_WITH_PERCENT; }
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBurn(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBomb(BubbleMap&) override { return nullptr; }

    // The faces' end points: face 1 (1P1 to 1P2) and face 2 (2P1 to 2P2),
    // the board's faces of the kind (GetReboundLines) at the node's position.
    ge::Vector3 ReboundLine1P1() const { return FaceEnd(&ReboundLines::line1P1); }
    ge::Vector3 ReboundLine1P2() const { return FaceEnd(&ReboundLines::line1P2); }
    ge::Vector3 ReboundLine2P1() const { return FaceEnd(&ReboundLines::line2P1); }
    ge::Vector3 ReboundLine2P2() const { return FaceEnd(&ReboundLines::line2P2); }

    ge::Transform* body() const { return m_body.get(); }

protected:
    ReboundBubble(int bubbleType, float bodyTurn);
    void OnLand(BubbleMap& map) override;

private:
    ge::Vector3 FaceEnd(ge::Vector2 ReboundLines::*end) const;

    ge::Handle<ge::Transform> m_body;
    float bodyTurn_;
};

// A mirror kind: its code and the turn of its body, in degrees.
template <int Code, int BodyTurn>
class ReboundBubbleKind final : public ReboundBubble {
public:
    ReboundBubbleKind() : ReboundBubble(Code, static_cast<float>(BodyTurn)) {}
};

using ReboundBubbleH = ReboundBubbleKind<BubbleType::BUBBLE_REBOUND_H, 0>;
using ReboundBubbleLU = ReboundBubbleKind<BubbleType::BUBBLE_REBOUND_LU, 60>;
using ReboundBubbleRU = ReboundBubbleKind<BubbleType::BUBBLE_REBOUND_RU, -60>;

}  // namespace RareDaros::Quillory::Game
