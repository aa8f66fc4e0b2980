#pragma once
// The padlocks (codes 1000-2000): a lock sits on a bubble that can still be
// matched or struck and holds one or two strands running to neighbouring
// cells. When its bubble bursts or breaks the lock opens: it leaves its
// cell, and inside the same call opens the piece in each strand's
// direction, in the code's order (a direction without a piece adds
// nothing); its action plays "chain_unlock" and returns it to the chain
// factory. When its bubble falls the lock goes with it and its strands stay.
//
//   code  kind           strands              node turn (x, y, z)
//   1000  LockTwoChain   left, right          (0, 0, 0)
//   1100  LockTwoChain   left-up, right-down  (0, 0, -60)
//   1200  LockTwoChain   left-down, right-up  (0, 0, 60)
//   1300  LockOneChain   left                 (0, 0, 180), mirrored
//   1400  LockOneChain   right                (0, 0, 0)
//   1500  LockOneChain   left-up              (0, 0, 120), mirrored
//   1600  LockOneChain   right-up             (0, 0, 60)
//   1700  LockOneChain   left-down            (180, 0, 120)
//   1800  LockOneChain   right-down           (0, 0, -60)
//   1900  LockAngleChain left-up, right-up    (0, 0, 0)  "ChainLockAngleUp"
//   2000  LockAngleChain left-down, right-down (0, 0, 0) "ChainLockAngleDown"
//
// Mirrored: the node's local y scale is made negative; the other one-strand
// codes make it positive, the magnitude kept. A code not in its kind's
// table only stores the code. Main thread only.

#include "game/board/chain.h"

namespace RareDaros::Quillory::Game {

class LockChain : public Chain {
public:
    BubbleEventPtr OnUnLock(BubbleMap& map) override;

protected:
    LockChain() { m_isLock = true; }
};

class LockOneChain final : public LockChain {
public:
    LockOneChain() = default;
    void SetChainType(int chainType) override;
};

class LockTwoChain final : public LockChain {
public:
    LockTwoChain() = default;
    void SetChainType(int chainType) override;
};

class LockAngleChain final : public LockChain {
public:
    LockAngleChain() = default;
    void SetChainType(int chainType) override;
};

}  // namespace RareDaros::Quillory::Game
