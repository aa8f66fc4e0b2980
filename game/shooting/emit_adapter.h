#pragma once
// The colour choosers of the launcher: given the board and the bubbles
// already waiting in the launcher's first two slots, the colour (1 blue,
// 2 purple, 3 red, 4 green, 5 yellow) of the next bubble to make; and the
// preset opening bubbles of a level, which the launcher uses, in order,
// before it asks for any colour.
//
// The board's colour lists are weighted (one entry per bubble or per
// clearable cell), so a colour with more bubbles is drawn more often. Every
// draw is uniform, through the chooser's ge::Random, which a test seeds
// (random()). Whatever the board's lists hold, GetNextColor answers a colour
// from 1 to 5: an entry outside that range (content the game does not
// expect) is replaced by a random colour.
//
// The choosers hold no state but their generator. Main thread only.

#include <memory>
#include <vector>

#include "gameengine/core/random.h"

namespace RareDaros::Quillory::Game {

class BubbleMap;
class Bubble;

class EmitAdapter {
public:
    EmitAdapter() = default;
    virtual ~EmitAdapter() = default;
    EmitAdapter(const EmitAdapter&) = delete;
    EmitAdapter& operator=(const EmitAdapter&) = delete;

    // The colour of a new bubble. `currentBubble` is the launcher's first
    // slot and `prepareBubble` its second; either may be null.
    virtual int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                             const Bubble* prepareBubble) = 0;

    // The preset opening bubbles of a level, first used first; a new list,
    // empty for a level without presets.
    std::vector<int> GetPreSetBubbleTypes(int level) const;

    // The generator of every draw.
    ge::Random& random() { return random_; }

protected:
    // A random colour from 1 to 5.
    int RandomColor() { return random_.Range(1, 6); }
    // The entry at a random index of a non-empty list.
    int Pick(const std::vector<int>& colors) {
        return colors[static_cast<size_t>(random_.Range(0, static_cast<int>(colors.size())))];
    }
    // `color` when it is a colour from 1 to 5, else a random one.
    int Bounded(int color) { return color >= 1 && color <= 5 ? color : RandomColor(); }
    // Removes one entry of each given bubble's colour from `colors`; an
    // emptied list falls back to `colors` as given.
    static std::vector<int> WithoutWaiting(const std::vector<int>& colors,
                                           const Bubble* currentBubble,
                                           const Bubble* prepareBubble);

private:
    ge::Random random_;
};

// Levels up to 9: the colours of the lowest 2 rows, else of the lowest 12,
// without one entry of each waiting colour; a random colour when the lowest
// 12 rows hold no colour bubble.
class EasyEmitAdapter final : public EmitAdapter {
public:
    int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                     const Bubble* prepareBubble) override;
};

// Levels from 10: the clearable colours of the lowest 6 rows (more than 2
// entries), else the colours of the lowest 6 (more than 2 entries), else of
// the lowest 12 rows, else the level's colours; retries against the waiting
// colours (see the source).
class AdvanceEmitAdapter final : public EmitAdapter {
public:
    int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                     const Bubble* prepareBubble) override;
};

// The fixed colours 1 and 3, without the waiting ones. The picker never
// selects it.
class CircleEmitAdpater final : public EmitAdapter {
public:
    int GetNextColor(BubbleMap& bubbleMap, const Bubble* currentBubble,
                     const Bubble* prepareBubble) override;
};

class EmitAdapterManager {
public:
    // A new easy chooser for levels up to 9 (0 and below included), else a
    // new advanced one.
    std::unique_ptr<EmitAdapter> GetAdapter(int level) const;
};

}  // namespace RareDaros::Quillory::Game
