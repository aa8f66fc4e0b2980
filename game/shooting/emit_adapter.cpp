/*
 * Chooses the colour of the launcher's next bubble from the board's weighted colour lists. A
 * chooser gathers candidates, widening the search when there are too few, steers away from the
 * colours already waiting, draws one and bounds it to a valid colour. The easy and circle choosers
 * remove waiting colours before a single draw, while the advanced one draws first and retries on a
 * match. Preset openings come from a fixed table by level.
 */
#include "game/shooting/emit_adapter.h"

#include <algorithm>
#include <map>

#include "game/board/bubble.h"
#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

namespace {

const std::map<int, std::vector<int>>& PresetTable() {
    static const std::map<int, std::vector<int>> table = {
        {1, {1, 3, 5, 4}}, {2, {5, 1, 3, 1}}, {3, {1, 3, 1, 3, 5}},
        {4, {3, 5}},       {5, {3, 1, 3}},    {16, {5}},
        {21, {3}},         {41, {4}},         {56, {1}},
        {81, {1}},         {101, {4}},        {151, {3, 5}},
        {191, {2}},        {221, {1}},
    };
    return table;
}

// Erases the first match only; a colour that isn't in the list changes nothing.
void RemoveOne(std::vector<int>& colors, int color) {
    if (auto it = std::find(colors.begin(), colors.end(), color); it != colors.end())
        colors.erase(it);
}

}  // namespace

std::vector<int> EmitAdapter::GetPreSetBubbleTypes(int level) const {
    const auto& table = PresetTable();
    // Only exact levels match: level 3 gives five presets, level 6 an empty list.
    if (auto it = table.find(level); it != table.end())
        return it->second;
    return {};
}

std::vector<int> EmitAdapter::WithoutWaiting(const std::vector<int>& colors,
                                             const Bubble* currentBubble,
                                             const Bubble* prepareBubble) {
    std::vector<int> left = colors;
    // One entry each, so a colour present several times keeps the rest of its weight.
    if (currentBubble)
        RemoveOne(left, currentBubble->GetColor());
    if (prepareBubble)
        RemoveOne(left, prepareBubble->GetColor());
    // With {1, 1, 3} and waiting colours 1 and 3, {1} is left. With {1, 3} nothing would be, so
    // the full list returns and Pick still gets an entry.
    return left.empty() ? colors : left;
}

int EasyEmitAdapter::GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                                  const Bubble* prepareBubble) {
    std::vector<int> colors = bubbleMap.GetVisibleBubbleColors(2);
    if (colors.empty())
        colors = bubbleMap.GetVisibleBubbleColors(12);
    if (colors.empty())
        return RandomColor();
    return Bounded(Pick(WithoutWaiting(colors, currentBubble, prepareBubble)));
}

int AdvanceEmitAdapter::GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                                     const Bubble* prepareBubble) {
    std::vector<int> colors = bubbleMap.GetCanClearBubbleColors(6);
    // Counts entries, not distinct colours: {1, 1, 1} is enough, while {1, 3} is replaced by the
    // wider list.
    if (colors.size() <= 2)
        colors = bubbleMap.GetVisibleBubbleColors(6);
    if (colors.size() <= 2)
        colors = bubbleMap.GetVisibleBubbleColors(12);
    if (colors.empty()) {
        std::vector<int>& levelColors = bubbleMap.GetLevelAllColors();
        // The board keeps these for the rest of the level.
        if (levelColors.empty())
            levelColors.insert(levelColors.end(), {1, 5, 3, 4});
        colors = levelColors;
    }
    // With both slots filled, a match is redrawn once. From {1, 3, 4, 5} with 1 and 3 waiting, a
    // waiting colour still comes up one time in four.
    int color = Pick(colors);
    if (currentBubble && prepareBubble) {
        // One retry, whose result stands even if it matches again.
        if (color == currentBubble->GetColor() || color == prepareBubble->GetColor())
            color = Pick(colors);
    } else if (currentBubble) {
        // With only the first slot filled there are up to two redraws: from {1, 3} with 1 waiting,
        // 1 survives one time in eight. A bubble in the second slot alone causes none.
        if (color == currentBubble->GetColor())
            color = Pick(colors);
        if (color == currentBubble->GetColor())
            color = Pick(colors);
    }
    return Bounded(color);
}

// Ignores the board. With 1 waiting the answer is 3; with both waiting either may come.
int CircleEmitAdpater::GetNextColor(BubbleMap&, const Bubble* currentBubble,
                                    const Bubble* prepareBubble) {
    return Bounded(Pick(WithoutWaiting({1, 3}, currentBubble, prepareBubble)));
}

// Each chooser has its own generator, so a seed set through random() affects that object alone.
std::unique_ptr<EmitAdapter> EmitAdapterManager::GetAdapter(int level) const {
    if (level <= 9)
        return std::make_unique<EasyEmitAdapter>();
    return std::make_unique<AdvanceEmitAdapter>();
}

}  // namespace RareDaros::Quillory::Game
