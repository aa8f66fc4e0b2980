#pragma once
// The boss (27) and its body (28), neither with a colour nor active. The
// board wraps every boss in body bubbles when it fills. Neither is harmed
// by lightning, fire or bombs; a boss is beaten only by cutting it loose.
//
// The boss, cut loose, bursts in place: "xiaochu", BOSS_KILL, Baokai and
// lizi0, the burst score. At the end of each of its sixth, twelfth, ...
// turns (counted per boss from its placing, never reset) it puts two new
// colour bubbles, hidden, into free cells at the lower edge of the bubbles
// (GetRandomDownPoint, the second searched with the first already placed),
// in colours drawn from the level's colours, or from 1, 5, 3, 4 on a level
// that placed none; each shows at the middle of its WHYW effect on the
// bubble layer. A bubble with no free cell, or whose kind has no template,
// is skipped.
//
// A body bubble cut loose only gives its node back.
//
// Draws come from the board's ge::Random. Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class BossBubble final : public Bubble {
public:
    // How many turns between two throws, and bubbles per throw.
    static constexpr int kTurnsPerThrow = 6;
    static constexpr int kBubblesPerThrow = 2;

    BossBubble();
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBurn(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBomb(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnFireEnd(BubbleMap& map) override;

    int GetEndCount() const { return m_endCount; }

private:
    int m_endCount = 0;
};

class BossBodyBubble final : public Bubble {
public:
    BossBodyBubble();
    BubbleEventPtr OnDrop(BubbleMap& map) override;
    BubbleEventPtr OnLightning(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBurn(BubbleMap&) override { return nullptr; }
    BubbleEventPtr OnBomb(BubbleMap&) override { return nullptr; }
};

}  // namespace RareDaros::Quillory::Game
