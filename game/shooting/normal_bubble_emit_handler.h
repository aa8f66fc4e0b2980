#pragma once
// NormalBubbleEmitHandler: the colour shot (codes 1-5). The shot lands in
// the board's landing cell; a same-colour group of three or more (the shot
// included) bursts ring by ring, the landing cell's neighbours react to the
// collision, a shot that burst nothing is stabbed by a spiky neighbour or
// pops in the no-hit cell (98, 6), loose bubbles fall, the group's
// bordering bubbles get the colour effect (once per member they touch), a
// shot that stays shakes itself and three rings around it (distances 1-4; a
// cell in two rings shakes twice), every bubble gets its end of turn, and
// when the goal is met everything left falls and the bonus shots fly.
//
// The data callback goes through the event bus (the level prepares the next
// shot one update later). Scores read the combo count when they play. See
// BubbleEmitHandler for the turn's guarantees. Main thread only.

#include <memory>
#include <vector>

#include "game/shooting/bubble_emit_handler.h"

namespace RareDaros::Quillory::Game {

class NormalBubbleEmitHandler : public BubbleEmitHandler {
public:
    // Wait between two rings of the burst group.
    static constexpr float kRingWaitTime = 0.075f;

    NormalBubbleEmitHandler() = default;

    void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                const std::shared_ptr<Bubble>& emitBubble, ge::Action<> handleDataCallback,
                ge::Action<> handleCallback) override;

private:
    ge::Routine OnBeginHandle(Path pathPositions, std::weak_ptr<BubbleMap> bubbleMap,
                              std::shared_ptr<Bubble> emitBubble);
};

}  // namespace RareDaros::Quillory::Game
