#pragma once
// The arrow bubbles (active, no colour). Touched by the landed shot, or
// reached by lightning, fire or a bomb, an arrow fires along its line: it
// leaves its cell (whatever chain the cell holds; the chain stays) and its
// logic asks every occupied cell of the line, nearest first, for its
// OnLightning, passing over empty cells. Its action plays "shandian",
// posts ACTIVE_CLEAR, returns the node and plays JTAnim at the arrow on the
// effect layer, turned about z.
//
//   kind                code  direction  line                       turn  next
//   RightArrowBubble     14       1      its row, to the right      -90   15
//   LeftArrowBubble      15       0      its row, to the left        90   17
//   LeftUpArrowBubble    17       2      up-left diagonal, <= 12     30   16
//   RightUpArrowBubble   16       3      up-right diagonal, <= 12   -30   14
//
// Up-left from (r, c) is (r-1, c-1) on even rows and (r-1, c) on odd rows;
// up-right is (r-1, c) on even rows and (r-1, c+1) on odd rows; a diagonal
// stops at the grid's edge.
//
// At the end of every shot (OnFireEnd) an arrow still on the board turns:
// a new bubble of the next kind, on a node of that kind's pool, takes its
// cell at once, hidden at the old arrow's place; the action returns the old
// node and shows the new one. When the next kind has no template the arrow
// stays as it is (logged). Main thread only.

#include <vector>

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

class ArrowKindBubble : public ArrowBubble {
public:
    BubbleEventPtr OnBroken(BubbleMap& map) override;
    BubbleEventPtr OnCollide(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnLightning(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBurn(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnBomb(BubbleMap& map) override { return OnBroken(map); }
    BubbleEventPtr OnFireEnd(BubbleMap& map) override;

    // The cells the arrow fires along from `from`, nearest first.
    std::vector<CellPoint> GetLine(CellPoint from) const;
    int GetNextBubbleType() const { return nextType_; }
    float GetEffectRotation() const { return effectRotation_; }

protected:
    ArrowKindBubble(int bubbleType, int arrowDirection, float effectRotation, int nextType);

private:
    float effectRotation_;
    int nextType_;
};

class RightArrowBubble final : public ArrowKindBubble {
public:
    RightArrowBubble();
};
class LeftArrowBubble final : public ArrowKindBubble {
public:
    LeftArrowBubble();
};
class LeftUpArrowBubble final : public ArrowKindBubble {
public:
    LeftUpArrowBubble();
};
class RightUpArrowBubble final : public ArrowKindBubble {
public:
    RightUpArrowBubble();
};

}  // namespace RareDaros::Quillory::Game
