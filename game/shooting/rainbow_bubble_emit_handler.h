#pragma once
// RainbowBubbleEmitHandler: the rainbow booster shot (code 24). Where it
// lands it bursts, and with it every bubble of each of the five colours
// connected to the landing cell through that colour, whatever the group's
// size; the colours play side by side, each colour's rings 0.05 s apart.
// No stab rule. The shake distances are 1, 1, 2, 3; the collision wait
// always runs (at least 0.4 s). The data callback runs at once.
//
// See BubbleEmitHandler for the turn's guarantees. Main thread only.

#include <memory>

#include "game/shooting/bubble_emit_handler.h"

namespace RareDaros::Quillory::Game {

class RainbowBubbleEmitHandler : public BubbleEmitHandler {
public:
    static constexpr float kRingWaitTime = 0.05f;

    RainbowBubbleEmitHandler() = default;

    void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                const std::shared_ptr<Bubble>& emitBubble, ge::Action<> handleDataCallback,
                ge::Action<> handleEndCallback) override;

private:
    ge::Routine OnBeginHandle(Path pathPositions, std::weak_ptr<BubbleMap> bubbleMap,
                              std::shared_ptr<Bubble> emitBubble);
};

}  // namespace RareDaros::Quillory::Game
