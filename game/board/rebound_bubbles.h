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
// the node's current local position. Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class ReboundBubble : public Bubble {
public:
    using Bubble::Init;
    void Init(ge::Transform* transform) override;
    float collideWidth() const override { return Width * COLLIDE_WITH_PERCENT; }
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBurn(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBomb(BubbleMap&) override { return nullptr; }

    // The faces' end points: face 1 (1P1 to 1P2) and face 2 (2P1 to 2P2).
    virtual ge::Vector3 ReboundLine1P1() const = 0;
    virtual ge::Vector3 ReboundLine1P2() const = 0;
    virtual ge::Vector3 ReboundLine2P1() const = 0;
    virtual ge::Vector3 ReboundLine2P2() const = 0;

    ge::Transform* body() const { return m_body.get(); }

protected:
    ReboundBubble() = default;
    void OnLand(BubbleMap& map) override;
    // P + W sqrt 2 x the unit vector (x, y).
    ge::Vector3 FacePoint(float x, float y) const;
    // Turns "Body" by `zDegrees`.
    void TurnBody(float zDegrees);

private:
    ge::Handle<ge::Transform> m_body;
};

class ReboundBubbleH final : public ReboundBubble {
public:
    ReboundBubbleH();
    using ReboundBubble::Init;
    void Init(ge::Transform* transform) override;
    ge::Vector3 ReboundLine1P1() const override;
    ge::Vector3 ReboundLine1P2() const override;
    ge::Vector3 ReboundLine2P1() const override;
    ge::Vector3 ReboundLine2P2() const override;
};

class ReboundBubbleLU final : public ReboundBubble {
public:
    ReboundBubbleLU();
    using ReboundBubble::Init;
    void Init(ge::Transform* transform) override;
    ge::Vector3 ReboundLine1P1() const override;
    ge::Vector3 ReboundLine1P2() const override;
    ge::Vector3 ReboundLine2P1() const override;
    ge::Vector3 ReboundLine2P2() const override;
};

class ReboundBubbleRU final : public ReboundBubble {
public:
    ReboundBubbleRU();
    using ReboundBubble::Init;
    void Init(ge::Transform* transform) override;
    ge::Vector3 ReboundLine1P1() const override;
    ge::Vector3 ReboundLine1P2() const override;
    ge::Vector3 ReboundLine2P1() const override;
    ge::Vector3 ReboundLine2P2() const override;
};

}  // namespace RareDaros::Quillory::Game
