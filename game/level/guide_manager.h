#pragma once
// GuideManager: the board cells a level's first hint is about - the cells of
// the bubble kind (or the chains) met first at that level, lifted above the
// hint overlay while it shows. A cell without a bubble is the caller's to
// skip.

#include <vector>

#include "game/board/cell_point.h"

namespace RareDaros::Quillory::Game {

class GuideManager {
public:
    // A new list of the level's cells (x row, y column) in the table's
    // order; empty for a level without a hint about bubbles.
    std::vector<CellPoint> GetGuideBubblePoints(int level) const;
};

}  // namespace RareDaros::Quillory::Game
