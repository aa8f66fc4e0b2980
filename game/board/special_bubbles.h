#pragma once
// Bubble kinds with rules of their own, none with a colour (so none joins a
// matched group):
//
//   JiaBubble (11, active)   breaking it gives the launcher 3 shots
//   JianBubble (12, active)  breaking it takes 2 shots
//   IceBubble (18, active)   a group bursting beside it melts it into a
//                            colour bubble of the group's colour
//   BombBubble (22, active)  blasts every bubble within two rings
//   FireBubble (25)          the fire booster's shot: ends its flight
//   CloudBubble (26)         vanishes when touched or cut loose; holds up
//                            what joins it
//
// Plus and minus: the break raises the board's pending-effect count at once
// and its action flies the Add2 or Del2 token from the bubble to the
// launcher's container (both in the effect container's space); on arrival
// BUBBLE_ADD or BUBBLE_DEL is posted and the count goes down again, so the
// turn waits for every token. No sound, no score; the cell's chain is not
// looked at. Falling, they change no shots (the base fall).
//
// The bomb's break waits 0.1 s before its victims play; its logic posts
// ACTIVE_CLEAR (launched or not) and strikes the two rings around it, ring
// by ring in neighbour order, with OnBomb, keeping every answer (nulls
// too). A bubble already taken is no longer in its cell, so bombs in each
// other's blast go off once each. Its own cell's chain stays.
//
// The ice melt puts the new colour bubble, hidden, into the ice's cell at
// once; its action plays "bingBOB" (once a frame however many melt), bkbk,
// returns the ice's node and shows the new bubble. A colour whose kind has
// no template is logged and the nearest plain colour kind that has one is
// used instead (the ice stays only when no plain kind has a template), so
// the grid never holds a bubble without a node.
//
// The cloud's touch and fall vanish it with the burst score (no
// ACTIVE_CLEAR); lightning, fire and bombs break it as the base break does
// (a connector or end chain keeps it).
//
// Positions for effects are read before a node goes back to its pool.
// Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

// The plus and minus bubbles' common break.
class ShotChangeBubble : public Bubble {
public:
    BubbleEventPtr OnBroken(BubbleMap& map) override;
    BubbleEventPtr OnCollide(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnLightning(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBurn(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBomb(BubbleMap& map) override { return OnBroken(map); }

protected:
    ShotChangeBubble(int bubbleType, int tokenEffect, int arrivalEvent);

private:
    int tokenEffect_;
    int arrivalEvent_;
};

class JiaBubble final : public ShotChangeBubble {
public:
    JiaBubble();
};

class JianBubble final : public ShotChangeBubble {
public:
    JianBubble();
};

class IceBubble final : public Bubble {
public:
    IceBubble();
    BubbleEventPtr OnSameColorEffect(BubbleMap& map, int color) override;
};

class BombBubble final : public Bubble {
public:
    // The wait before the blast's victims play.
    static constexpr float kBlastWaitTime = 0.1f;
    BombBubble();
    BubbleEventPtr OnBroken(BubbleMap& map) override;
    BubbleEventPtr OnCollide(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnLightning(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBurn(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBomb(BubbleMap& map) override { return OnBroken(map); }
};

class FireBubble final : public Bubble {
public:
    FireBubble();
    // The shot bursts where its path ends; it never sits in the grid.
    BubbleEventPtr OnBurn(BubbleMap& map) override;
};

class CloudBubble final : public Bubble {
public:
    CloudBubble();
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    BubbleEventPtr OnCollide(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap& map) override;
    BubbleEventPtr OnBurn(BubbleMap& map) override;
    BubbleEventPtr OnBomb(BubbleMap& map) override;

private:
    ge::Action<> VanishStep(BubbleMap& map);
    BubbleEventPtr Strike(BubbleMap& map);
};

}  // namespace RareDaros::Quillory::Game
