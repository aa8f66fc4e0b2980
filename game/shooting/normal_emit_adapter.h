#pragma once
// NormalEmitAdapter: a colour chooser the launcher's picker never hands
// out, a complete alternative to the choosers in use. It draws uniformly
// from the colours of the colour bubbles in the seven deepest rows (one
// entry per bubble, so a colour comes as often as it lies there); with two
// entries or fewer from thirteen rows; with none from the level's colours,
// to which 1, 5, 3 and 4 are appended (the level keeps them) when it has
// none. Against the waiting bubbles: with a current and a prepared bubble,
// a colour equal to either is drawn once more; with only a current one, a
// colour equal to it is drawn again, and once more if it still is, the last
// draw kept. Draws come from random(), which a test seeds. Main thread only.

#include "game/shooting/emit_adapter.h"

namespace RareDaros::Quillory::Game {

class NormalEmitAdapter final : public EmitAdapter {
public:
    NormalEmitAdapter() = default;
    int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                     const Bubble* prepareBubble) override;
};

}  // namespace RareDaros::Quillory::Game
