#pragma once
// FireBubbleEmitHandler: the fire booster shot (code 25). The fire bubble
// does not land: every occupied cell its fire path touches burns, nearest
// first (a cell emptied by an earlier burn, or a bubble that resists fire,
// is skipped; the combo still counted it), loose bubbles fall, and the fire
// bubble bursts at the end of its path. The combo and drop banners play as
// it leaves; burns play as it passes their cells. Bonus shots fly exactly
// 1242 units. The data callback runs at once.
//
// See BubbleEmitHandler for the turn's guarantees. Main thread only.

#include <memory>

#include "game/shooting/bubble_emit_handler.h"

namespace RareDaros::Quillory::Game {

class FireBubbleEmitHandler : public BubbleEmitHandler {
public:
    FireBubbleEmitHandler() = default;

    void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                const std::shared_ptr<Bubble>& emitBubble, ge::Action<> handleDataCallback,
                ge::Action<> handleCallback) override;

private:
    ge::Routine OnBeginHandle(std::weak_ptr<BubbleMap> bubbleMap,
                              std::shared_ptr<Bubble> emitBubble, Path pathPositions);
};

}  // namespace RareDaros::Quillory::Game
