#pragma once
// The small kinds that follow the base bubble closely, none with a colour:
//
//   StoneBubble (20)        never matches; its fall breaks on the ground
//   SpineBubble (21)        the same, and a shot that lands beside it
//                           without bursting is stabbed (the resolver's rule)
//   RainbowBubble (24)      the rainbow booster's shot; base reactions
//   TransparentBubble (32)  a shot passes through it and bursts it (its
//                           base OnBurn) on the way
//
// A stone or spiky bubble cut loose falls without posting ACTIVE_CLEAR; it
// lands once, at its first touch of "Ground": "ground_broken", its node
// back to the pool, ZAQ_dh (stone) or CQ_dh (spiky) and DL_yan where it
// landed, physics off, and the fall score at the board's combo count. A
// falling stone writes "onCollisionEnter" to the engine log at every
// contact. Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

// The stone and the spiky bubble: a fall that breaks on the ground at once.
class GroundBreakingBubble : public Bubble {
public:
    BubbleEventPtr OnDrop(BubbleMap& map) override;

protected:
    GroundBreakingBubble(int bubbleType, int landingEffect, bool logCollisions);
    void OnLand(BubbleMap& map) override;

private:
    int landingEffect_;
    bool logCollisions_;
};

class StoneBubble final : public GroundBreakingBubble {
public:
    StoneBubble();
};

class SpineBubble final : public GroundBreakingBubble {
public:
    SpineBubble();
};

class RainbowBubble final : public Bubble {
public:
    RainbowBubble();
};

class TransparentBubble final : public Bubble {
public:
    TransparentBubble();
};

}  // namespace RareDaros::Quillory::Game
