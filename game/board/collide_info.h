#pragma once
// CollideInfo: one cell that a computed shot path passes, for the shot
// resolvers that burn what a fire or see-through shot flies through.

#include <memory>

#include "game/board/cell_point.h"

namespace RareDaros::Quillory::Game {

class BubbleEvent;

struct CollideInfo {
    // Length along the path from its start to where the shot first touches the cell.
    float distance = 0.0f;
    CellPoint point;
    // The reaction a resolver attaches later; none when the list is made.
    std::shared_ptr<BubbleEvent> bubbleEvent;
};

}  // namespace RareDaros::Quillory::Game
