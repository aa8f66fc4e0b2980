#pragma once
// LightningBubbleEmitHandler: the lightning booster shot (code 13). The shot
// lands and goes off at once (its own collision reaction): the sweep of its
// row and everything that sets off is decided with the outcome. The
// landing cell's neighbours react to the collision; the shake, only when a
// reaction has put a bubble in the landing cell, has distances 1, 1, 2, 3.
// Both the break's and the collision's wait always run (at least 0.4 s each);
// bonus shots fly exactly 1242 units. The data callback runs at once.
//
// See BubbleEmitHandler for the turn's guarantees. Main thread only.

#include <memory>

#include "game/shooting/bubble_emit_handler.h"

namespace RareDaros::Quillory::Game {

class LightningBubbleEmitHandler : public BubbleEmitHandler {
public:
    LightningBubbleEmitHandler() = default;

    void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                const std::shared_ptr<Bubble>& emitBubble, ge::Action<> handleDataCallback,
                ge::Action<> handleCallback) override;

private:
    ge::Routine OnBeginHandle(Path pathPositions, std::weak_ptr<BubbleMap> bubbleMap,
                              std::shared_ptr<Bubble> emitBubble);
};

}  // namespace RareDaros::Quillory::Game
