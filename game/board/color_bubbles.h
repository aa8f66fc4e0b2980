#pragma once
// The colour bubbles and the dragons. Two bubbles match when their colours
// (1 blue, 2 purple, 3 red, 4 green, 5 yellow) are equal, whatever their
// kinds, so plain colours, dragons and landed shots join one group.
//
// Plain colours use every reaction of the base. A dragon counts for the
// rescue goal: every way of leaving the board rescues it instead of
// bursting or falling. The rescue lowers the board's dragon count inside
// the call (the same turn's goal test sees it), and its action plays the
// sound "xiaochu", returns the node, plays CWCX_texiao and lizi0, shows and
// posts the score (the burst score after a match, the fall score otherwise,
// with the combo count current when it plays) and flies DragonFly to the
// board's dragon target; DRAGON_SAVE is posted when the flight ends (at
// once when there is no effect player or target). A dragon posts no
// ACTIVE_CLEAR, and a connector or end chain over it does not keep it.
//
// Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class BlueBubble final : public ColorBubble {
public:
    BlueBubble();
};
class PurpleBubble final : public ColorBubble {
public:
    PurpleBubble();
};
class RedBubble final : public ColorBubble {
public:
    RedBubble();
};
class GreenBubble final : public ColorBubble {
public:
    GreenBubble();
};
class YellowBubble final : public ColorBubble {
public:
    YellowBubble();
};

class DragonBubble : public ColorBubble {
public:
    // The rescue with the fall score; nextAction drops the cell's chain.
    BubbleEventPtr OnBroken(BubbleMap& map) override;
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    // The rescue with the burst score; a lock in the cell opens at once.
    BubbleEventPtr OnSameColor(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap& map) override;
    BubbleEventPtr OnBurn(BubbleMap& map) override;
    BubbleEventPtr OnBomb(BubbleMap& map) override;

protected:
    DragonBubble(int bubbleType, int color);

private:
    ge::Action<> RescueStep(BubbleMap& map, bool burst);
};

class DragonBlueBubble final : public DragonBubble {
public:
    DragonBlueBubble();
};
class DragonPurpleBubble final : public DragonBubble {
public:
    DragonPurpleBubble();
};
class DragonRedBubble final : public DragonBubble {
public:
    DragonRedBubble();
};
class DragonGreenBubble final : public DragonBubble {
public:
    DragonGreenBubble();
};
class DragonYellowBubble final : public DragonBubble {
public:
    DragonYellowBubble();
};

}  // namespace RareDaros::Quillory::Game
