/*
 * Takes chain pieces off the board and turns their nodes to suit their codes. Removal has two
 * halves: the cell is emptied inside the call, while the return to the factory, and for an opening
 * the effect, wait in the event's action. A connector opens its neighbours through OpenAt, so one
 * call can run along a whole chain and return its pieces as a tree of nested events. The caller
 * must hold its own ChainPtr, since the grid's may be the last one and shared_from_this needs a
 * living owner.
 */
#include "game/board/chain.h"

#include <array>

#include "game/board/bubble_map.h"
#include "game/board/chain_factory.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

// The name must match a row of the factory's pool table, which is how the kind gets its codes.
QL_CHAIN_KIND(ConnectChain, "ChainConnect");
QL_CHAIN_KIND(EndChain, "ChainEnd");

namespace {
struct Turn {
    int code;
    ge::Vector3 euler;
};
// The angles are absolute, so the zero row matters: a pooled piece last used as a right-up
// connector must lose its 60 degrees when it comes back as left-right.
constexpr std::array<Turn, 3> kConnectTurns{{
    {ChainType::CHAIN_MID_LEFT_RIGHT, {0, 0, 0}},
    {ChainType::CHAIN_MID_LEFTUP, {180, 0, -120}},
    {ChainType::CHAIN_MID_RIGHTUP, {0, 0, 60}},
}};
constexpr std::array<Turn, 6> kEndTurns{{
    {ChainType::CHAIN_END_RIGHT, {0, 0, 0}},
    {ChainType::CHAIN_END_LEFT, {180, 0, 180}},
    {ChainType::CHAIN_END_LEFT_UP, {180, 0, -120}},
    {ChainType::CHAIN_END_RIGHT_UP, {0, 0, 60}},
    {ChainType::CHAIN_END_LEFT_DOWN, {180, 0, 120}},
    {ChainType::CHAIN_END_RIGHT_DOWN, {0, 0, -60}},
}};

template <size_t N>
void ApplyTurn(ge::Transform* node, const std::array<Turn, N>& turns, int code) {
    if (!node)
        return;
    // A code without a row leaves the node turned as it was.
    for (const Turn& turn : turns) {
        if (turn.code == code) {
            node->SetLocalEulerAngles(turn.euler);
            return;
        }
    }
}
}  // namespace

void Chain::TakeOutOfGrid(BubbleMap& map) {
    if (!Grid<ChainPtr>::InStorage(m_point.x, m_point.y))
        return;
    ChainPtr& cell = map.chains()[m_point];
    // A pooled piece remembers its last cell, which may by now hold another piece; the comparison
    // keeps that one in place.
    if (cell.get() == this)
        cell = nullptr;
}

BubbleEventPtr Chain::OnDrop(BubbleMap& map) {
    TakeOutOfGrid(map);
    auto event = std::make_shared<BubbleEvent>();
    // The event keeps the piece alive but not the map; if the map is gone when the action runs,
    // nothing is released.
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = shared_from_this(), weakMap] {
        auto map = weakMap.lock();
        if (map && map->chainFactory)
            map->chainFactory->ReleaseChain(self);
    };
    return event;
}

BubbleEventPtr Chain::OnUnLock(BubbleMap& map) {
    TakeOutOfGrid(map);
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = shared_from_this(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        if (map->chainFactory)
            map->chainFactory->ReleaseChain(self);
        // Still readable after the release, which switches the node off without moving it.
        ge::Transform* t = self->transform();
        if (t && map->bubbleEffectController)
            map->bubbleEffectController->PlayEffect(true, EffectType::SLBZ_W, t->position(),
                                                    t->localRotation());
    };
    return event;
}

BubbleEventPtr Chain::OpenAt(BubbleMap& map, CellPoint cell) {
    if (!Grid<ChainPtr>::InStorage(cell.x, cell.y))
        return nullptr;
    // A copy: opening the piece empties the cell that holds it.
    ChainPtr chain = map.chains()[cell];
    return chain ? chain->OnUnLock(map) : nullptr;
}

BubbleEventPtr Chain::OnUnLockChainLeft(BubbleMap& map) {
    return OpenAt(map, {m_point.x, m_point.y - 1});
}

BubbleEventPtr Chain::OnUnLockChainRight(BubbleMap& map) {
    return OpenAt(map, {m_point.x, m_point.y + 1});
}

BubbleEventPtr Chain::OnUnLockChainLeftUp(BubbleMap& map) {
    // The row's parity shifts the diagonals: from (3, 4) d is 5, giving (2, 4); from (4, 4) d is
    // 4, giving (3, 3).
    const int d = m_point.y + (m_point.x % 2 != 0 ? 1 : 0);
    return OpenAt(map, {m_point.x - 1, d - 1});
}

BubbleEventPtr Chain::OnUnLockChainRightUp(BubbleMap& map) {
    const int d = m_point.y + (m_point.x % 2 != 0 ? 1 : 0);
    return OpenAt(map, {m_point.x - 1, d});
}

BubbleEventPtr Chain::OnUnLockChainLeftDown(BubbleMap& map) {
    const int d = m_point.y + (m_point.x % 2 != 0 ? 1 : 0);
    return OpenAt(map, {m_point.x + 1, d - 1});
}

BubbleEventPtr Chain::OnUnLockChainRightDown(BubbleMap& map) {
    const int d = m_point.y + (m_point.x % 2 != 0 ? 1 : 0);
    return OpenAt(map, {m_point.x + 1, d});
}

// ---- connectors and ends

void ConnectChain::SetChainType(int chainType) {
    Chain::SetChainType(chainType);
    ApplyTurn(transform(), kConnectTurns, chainType);
}

BubbleEventPtr ConnectChain::OnUnLock(BubbleMap& map) {
    BubbleEventPtr event = Chain::OnUnLock(map);
    auto add = [&event](BubbleEventPtr next) {
        if (next)
            event->nextEvents.push_back(std::move(next));
    };
    // With connectors 2100 at (4, 3) and (4, 4) between ends at (4, 2) and (4, 5), opening (4, 3)
    // opens (4, 2), then (4, 4), which finds (4, 3) already empty and opens (4, 5).
    switch (m_chainType) {
        case ChainType::CHAIN_MID_LEFT_RIGHT:
            add(OnUnLockChainLeft(map));
            add(OnUnLockChainRight(map));
            break;
        case ChainType::CHAIN_MID_LEFTUP:
            add(OnUnLockChainLeftUp(map));
            add(OnUnLockChainRightDown(map));
            break;
        case ChainType::CHAIN_MID_RIGHTUP:
            add(OnUnLockChainRightUp(map));
            add(OnUnLockChainLeftDown(map));
            break;
        default:
            break;
    }
    return event;
}

void EndChain::SetChainType(int chainType) {
    Chain::SetChainType(chainType);
    ApplyTurn(transform(), kEndTurns, chainType);
}

}  // namespace RareDaros::Quillory::Game
