/*
 * Maps chain codes to pools and passes pieces out and back through them. InitFactoryChains takes a
 * maker for each table row from the registry, builds the pool and enters it under the row's codes.
 * GenerateChain and ReleaseChain look only at that map, so until the routine has filled it the
 * first returns null and the second does nothing.
 */
#include "game/board/chain_factory.h"

#include <vector>

namespace RareDaros::Quillory::Game {

namespace {
// Built on first use, since registrations run during the static initialisation of other source
// files, when a plain global here might not exist yet.
std::map<std::string, ChainKinds::Maker, std::less<>>& KindMakers() {
    static std::map<std::string, ChainKinds::Maker, std::less<>> makers;
    return makers;
}

// Built in this order; codes entered in the order listed.
constexpr std::array<ChainPoolEntry, 6> kPoolTable{{
    {"ChainLockTwo", {1000, 1200, 1100, 0, 0, 0}},
    {"ChainLockOne", {1300, 1400, 1600, 1500, 1700, 1800}},
    {"ChainLockAngleUp", {1900, 0, 0, 0, 0, 0}},
    {"ChainLockAngleDown", {2000, 0, 0, 0, 0, 0}},
    {"ChainConnect", {2100, 2200, 2300, 0, 0, 0}},
    {"ChainEnd", {2400, 2500, 2600, 2700, 2800, 2900}},
}};
}  // namespace

bool ChainKinds::Add(std::string_view prefabName, Maker maker) {
    if (!KindMakers().emplace(std::string(prefabName), std::move(maker)).second)
        throw ge::DuplicateKeyException("chain kind " + std::string(prefabName));
    return true;
}

const ChainKinds::Maker* ChainKinds::Find(std::string_view prefabName) {
    auto it = KindMakers().find(prefabName);
    return it == KindMakers().end() ? nullptr : &it->second;
}

std::span<const ChainPoolEntry> ChainFactory::PoolTable() {
    return kPoolTable;
}

ge::Routine ChainFactory::InitFactoryChains() {
    m_chainPoolDict.clear();
    std::vector<std::shared_ptr<ChainPool>> pools;
    for (const ChainPoolEntry& entry : kPoolTable) {
        const ChainKinds::Maker* make = ChainKinds::Find(entry.prefabName);
        // A missing kind still adds a null, so that index i means the same row in both lists
        // below.
        pools.push_back(make ? (*make)(m_chainContainer.get(), std::string(entry.prefabName))
                             : nullptr);
    }
    for (size_t i = 0; i < kPoolTable.size(); ++i) {
        if (!pools[i] || !pools[i]->HasTemplate())
            continue;
        for (int code : kPoolTable[i].codes) {
            // Zeros are padding; entering them would give a pool to code 0, which a piece has
            // before its first SetChainType.
            if (code != 0)
                m_chainPoolDict[code] = pools[i];
        }
    }
    co_await ge::NextFrame{};
}

ChainPool* ChainFactory::GetPool(int chainType) const {
    auto it = m_chainPoolDict.find(chainType);
    return it == m_chainPoolDict.end() ? nullptr : it->second.get();
}

ChainPtr ChainFactory::GenerateChain(int chainType) {
    ChainPool* pool = GetPool(chainType);
    if (!pool)
        return nullptr;
    ChainPtr chain = pool->GetChain();
    // The code must be set before the piece goes out: a reused one still carries its last code,
    // and ReleaseChain picks the pool by it.
    if (chain)
        chain->SetChainType(chainType);
    return chain;
}

void ChainFactory::ReleaseChain(const ChainPtr& chain) {
    if (!chain)
        return;
    if (ChainPool* pool = GetPool(chain->GetChainType()))
        pool->ReleaseChain(chain);
}

}  // namespace RareDaros::Quillory::Game
