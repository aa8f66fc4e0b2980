/*
 * Turns each padlock to fit its code and opens it together with its strands. SetChainType stores
 * the code and rotates the node from the kind's table; later OnUnLock reads the stored code, takes
 * the lock out of the grid and calls the strand methods that StrandsOf picks. Grid changes happen
 * inside that call, while the sound and the return to the factory wait in the event's action.
 */
#include "game/board/lock_chains.h"

#include <cmath>

#include "game/board/bubble_map.h"
#include "game/board/chain_factory.h"
#include "game/common/game_types.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

QL_CHAIN_KIND(LockTwoChain, "ChainLockTwo");
QL_CHAIN_KIND(LockOneChain, "ChainLockOne");
QL_CHAIN_KIND(LockAngleChain, "ChainLockAngleUp");
// Both angle names build the same class, because neither needs a turn and StrandsOf tells them
// apart by code.
QL_CHAIN_KIND(LockAngleChain, "ChainLockAngleDown");

namespace {
using Strand = BubbleEventPtr (Chain::*)(BubbleMap&);

struct LockTurn {
    int code;
    ge::Vector3 euler;
    int ySign;  // -1 mirrored, +1 upright, 0 left as it is
};

// For LOCK_LEFT_ONE the half turn and the negative y scale together send a point (x, y) to (-x,
// y), a left-right mirror image that stays upright.
constexpr LockTurn kOneTurns[] = {
    {ChainType::LOCK_LEFT_ONE, {0, 0, 180}, -1},
    {ChainType::LOCK_RIGHT_ONE, {0, 0, 0}, 1},
    {ChainType::LOCK_LEFT_UP_ONE, {0, 0, 120}, -1},
    {ChainType::LOCK_RIGHT_UP_ONE, {0, 0, 60}, 1},
    {ChainType::LOCK_LEFT_DOWN_ONE, {180, 0, 120}, 1},
    {ChainType::LOCK_RIGHT_DOWN_ONE, {0, 0, -60}, 1},
};
constexpr LockTurn kTwoTurns[] = {
    {ChainType::LOCK_LEFT_RIGHT_TWO, {0, 0, 0}, 0},
    {ChainType::LOCK_LEFTUP_RIGHTDOWN_TWO, {0, 0, -60}, 0},
    {ChainType::LOCK_LEFTDOWN_RIGHTUP_TWO, {0, 0, 60}, 0},
};
constexpr LockTurn kAngleTurns[] = {
    {ChainType::LOCK_LEFTUP_RIGHTUP_TWO, {0, 0, 0}, 0},
    {ChainType::LOCK_LEFTDOWN_RIGHTDOWN_TWO, {0, 0, 0}, 0},
};

// Does nothing without a node, so the node must be bound before SetChainType for the turn to show.
template <size_t N>
void Turn(Chain& chain, const LockTurn (&turns)[N], int code) {
    ge::Transform* node = chain.transform();
    if (!node)
        return;
    for (const LockTurn& turn : turns) {
        if (turn.code != code)
            continue;
        node->SetLocalEulerAngles(turn.euler);
        if (turn.ySign != 0) {
            ge::Vector3 scale = node->localScale();
            // The old sign is dropped first, so repeated calls do not flip the node back and
            // forth: a y scale of -0.8 becomes 0.8 with +1 and stays -0.8 with -1.
            scale.y = std::fabs(scale.y) * static_cast<float>(turn.ySign);
            node->SetLocalScale(scale);
        }
        return;
    }
}

// A one-strand lock leaves second null, and an unknown code leaves both null; OnUnLock skips the
// nulls.
struct Strands {
    Strand first = nullptr;
    Strand second = nullptr;
};

// The order inside a pair is the order in which OnUnLock opens the pieces.
Strands StrandsOf(int code) {
    switch (code) {
        case ChainType::LOCK_LEFT_RIGHT_TWO:
            return {&Chain::OnUnLockChainLeft, &Chain::OnUnLockChainRight};
        case ChainType::LOCK_LEFTUP_RIGHTDOWN_TWO:
            return {&Chain::OnUnLockChainLeftUp, &Chain::OnUnLockChainRightDown};
        case ChainType::LOCK_LEFTDOWN_RIGHTUP_TWO:
            return {&Chain::OnUnLockChainLeftDown, &Chain::OnUnLockChainRightUp};
        case ChainType::LOCK_LEFT_ONE:
            return {&Chain::OnUnLockChainLeft};
        case ChainType::LOCK_RIGHT_ONE:
            return {&Chain::OnUnLockChainRight};
        case ChainType::LOCK_LEFT_UP_ONE:
            return {&Chain::OnUnLockChainLeftUp};
        case ChainType::LOCK_RIGHT_UP_ONE:
            return {&Chain::OnUnLockChainRightUp};
        case ChainType::LOCK_LEFT_DOWN_ONE:
            return {&Chain::OnUnLockChainLeftDown};
        case ChainType::LOCK_RIGHT_DOWN_ONE:
            return {&Chain::OnUnLockChainRightDown};
        case ChainType::LOCK_LEFTUP_RIGHTUP_TWO:
            return {&Chain::OnUnLockChainLeftUp, &Chain::OnUnLockChainRightUp};
        case ChainType::LOCK_LEFTDOWN_RIGHTDOWN_TWO:
            return {&Chain::OnUnLockChainLeftDown, &Chain::OnUnLockChainRightDown};
        default:
            return {};
    }
}
}  // namespace

// Always returns an event, even when no strand has a piece to open. The lock leaves its cell
// before the strand methods run.
BubbleEventPtr LockChain::OnUnLock(BubbleMap& map) {
    auto event = std::make_shared<BubbleEvent>();
    TakeOutOfGrid(map);
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = shared_from_this(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        // The sound is guarded on its own so that a failure cannot keep the lock from going back
        // to the factory below.
        try {
            PlaySfx("chain_unlock");
        } catch (const ge::Exception& e) {
            ge::Log::Warning(std::string("chain sound not played: ") + e.what());
        }
        if (map->chainFactory)
            map->chainFactory->ReleaseChain(self);
    };
    const Strands strands = StrandsOf(m_chainType);
    for (Strand strand : {strands.first, strands.second}) {
        if (!strand)
            continue;
        if (BubbleEventPtr next = (this->*strand)(map))
            event->nextEvents.push_back(std::move(next));
    }
    return event;
}

// A code from another kind's table turns nothing here, yet OnUnLock still opens that code's
// strands, since StrandsOf looks only at the stored code.
void LockOneChain::SetChainType(int chainType) {
    Chain::SetChainType(chainType);
    Turn(*this, kOneTurns, chainType);
}

void LockTwoChain::SetChainType(int chainType) {
    Chain::SetChainType(chainType);
    Turn(*this, kTwoTurns, chainType);
}

void LockAngleChain::SetChainType(int chainType) {
    Chain::SetChainType(chainType);
    Turn(*this, kAngleTurns, chainType);
}

}  // namespace RareDaros::Quillory::Game
