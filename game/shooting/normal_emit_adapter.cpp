/*
 * Draws the next launcher colour by index from a list in which repeated entries act as weights,
 * then redraws a limited number of times against the waiting bubbles.
 */
#include "game/shooting/normal_emit_adapter.h"

#include <vector>

#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

int NormalEmitAdapter::GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                                    const Bubble* prepareBubble) {
    std::vector<int> candidates = bubbleMap.GetVisibleBubbleColors(6);
    if (candidates.size() <= 2)
        candidates = bubbleMap.GetVisibleBubbleColors(12);
    if (candidates.empty()) {
        std::vector<int>& levelColors = bubbleMap.GetLevelAllColors();
        if (levelColors.empty())
            levelColors.insert(levelColors.end(), {1, 5, 3, 4});
        candidates = levelColors;
    }
    auto draw = [&] { return candidates[random().Range(0, static_cast<int>(candidates.size()))]; };
    // The redraws are bounded because a loop might never end: if all candidates are 2 and the
    // current bubble is 2, no draw differs. With only a prepared bubble, the first draw stands.
    int color = draw();
    if (currentBubble && prepareBubble) {
        if (color == currentBubble->GetColor() || color == prepareBubble->GetColor())
            color = draw();
    } else if (currentBubble && color == currentBubble->GetColor()) {
        color = draw();
        if (color == currentBubble->GetColor())
            color = draw();
    }
    return color;
}

}  // namespace RareDaros::Quillory::Game
