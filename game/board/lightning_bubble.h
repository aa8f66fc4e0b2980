#pragma once
// The lightning bubble (13, active, no colour): touched by the landed shot,
// or reached by lightning, fire, a bomb or an arrow, it clears its row. It
// leaves its cell whatever chain the cell holds (the chain stays there) and
// its logic asks every bubble of the row, outward from it, the right-hand
// cell before the left-hand one at each distance, for its OnLightning; a
// lightning or arrow bubble reached goes off in turn. Since every bubble
// leaves its cell when it reacts, two lightning bubbles in one row each go
// off once.
//
// Its action plays "shandian", posts ACTIVE_CLEAR unless it is the shot,
// returns its node and plays HPXXS across the row and QBZ at the bubble.
// The same bubble is the lightning booster's shot. Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class LightningBubble final : public Bubble {
public:
    LightningBubble();
    BubbleEventPtr OnBroken(BubbleMap& map) override;
    BubbleEventPtr OnCollide(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnLightning(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBurn(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBomb(BubbleMap& map) override { return OnBroken(map); }
};

}  // namespace RareDaros::Quillory::Game
