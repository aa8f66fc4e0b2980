#pragma once
// EmitAdapter: a chooser of the launcher's next colour. Main thread only.

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class BubbleMap;

class EmitAdapter {
public:
    EmitAdapter() = default;
    virtual ~EmitAdapter() = default;
    // The colour (1-5) of the launcher's next bubble, given the loaded
    // (current) and waiting (prepared) bubbles, either of which may be null.
    virtual int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                             const Bubble* prepareBubble) = 0;
};

}  // namespace RareDaros::Quillory::Game
