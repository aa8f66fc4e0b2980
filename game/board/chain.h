#pragma once
// Chain pieces over the board's cells (the chain grid, parallel to the
// bubble grid). A lock piece (codes 1000-2000) sits on a bubble that can
// still be matched or struck and opens when it bursts; connectors
// (2100-2300) carry an opening on in a straight line; end pieces
// (2400-2900) close a chain. A bubble under a connector or end piece is
// sealed until the piece is gone.
//
// Reactions follow the bubbles' protocol (bubble.h): the piece empties its
// own cell at once (only while the cell still holds this piece) and, for a
// connector, opens its neighbours inside the same call; the event's action
// hands the piece back to the chain factory (and plays the opening's
// effect). Because every piece empties its cell before opening the next,
// an opening never returns through a piece already opened.
//
// Chain objects are pooled whole with their node: a piece keeps its fields
// until the factory sets its code (SetChainType) and the board its cell.
// Main thread only.

#include <memory>

#include "game/board/bubble_event.h"
#include "game/board/cell_point.h"
#include "game/common/tf_object.h"

namespace RareDaros::Quillory::Game {

class BubbleMap;

class Chain : public Common::TfObject, public std::enable_shared_from_this<Chain> {
public:
    ~Chain() override = default;

    // Sets the code; the connector and end kinds also turn the node for it.
    virtual void SetChainType(int chainType) { m_chainType = chainType; }
    int GetChainType() const { return m_chainType; }
    void SetIsLock(bool isLock) { m_isLock = isLock; }
    bool GetIsLock() const { return m_isLock; }
    void SetPoint(CellPoint point) { m_point = point; }
    CellPoint GetPoint() const { return m_point; }

    // The piece goes with the bubble of its cell: no sound, no effect.
    virtual BubbleEventPtr OnDrop(BubbleMap& map);
    // The piece opens: back to the factory with the effect SLBZ_W at the
    // node, turned like the node.
    virtual BubbleEventPtr OnUnLock(BubbleMap& map);

    // Open the piece of one neighbouring cell (its OnUnLock), or null when
    // that cell holds none or lies outside the grid. d = c + (r mod 2):
    // left (r, c-1), right (r, c+1), left-up (r-1, d-1), right-up (r-1, d),
    // left-down (r+1, d-1), right-down (r+1, d).
    BubbleEventPtr OnUnLockChainLeft(BubbleMap& map);
    BubbleEventPtr OnUnLockChainRight(BubbleMap& map);
    BubbleEventPtr OnUnLockChainLeftUp(BubbleMap& map);
    BubbleEventPtr OnUnLockChainLeftDown(BubbleMap& map);
    BubbleEventPtr OnUnLockChainRightUp(BubbleMap& map);
    BubbleEventPtr OnUnLockChainRightDown(BubbleMap& map);

protected:
    Chain() = default;
    // Empties the piece's cell when it still holds this piece.
    void TakeOutOfGrid(BubbleMap& map);

    int m_chainType = 0;
    bool m_isLock = false;
    CellPoint m_point;

private:
    BubbleEventPtr OpenAt(BubbleMap& map, CellPoint cell);
};

using ChainPtr = std::shared_ptr<Chain>;

// Connectors: 2100 left-right, 2200 left-up to right-down, 2300 right-up to
// left-down. Opening one opens both ends, in that order.
class ConnectChain : public Chain {
public:
    ConnectChain() = default;
    void SetChainType(int chainType) override;
    BubbleEventPtr OnUnLock(BubbleMap& map) override;
};

// End pieces, 2400-2900.
class EndChain : public Chain {
public:
    EndChain() = default;
    void SetChainType(int chainType) override;
};

}  // namespace RareDaros::Quillory::Game
