// Every code of the code tables has its kind and its pool, and every kind
// reacts once: a bubble that has left the grid ignores every later
// reaction, so one reached twice in a shot scores and posts once.

#include <gtest/gtest.h>

#include "game/board/bubble_factory.h"
#include "game/board/chain_factory.h"
#include "game/board/lock_chains.h"
#include "kind_fixture.h"

namespace {

using namespace kindtest;
using Reaction = BubbleEventPtr (Bubble::*)(BubbleMap&);

class Kinds : public KindScene {};

TEST_F(Kinds, EveryCodeOfTheTablesHasItsClassAndItsPool) {
    for (const BubbleKindEntry& entry : BubbleFactory::KindTable()) {
        SCOPED_TRACE(entry.code);
        EXPECT_NE(BubbleKinds::Find(entry.code), nullptr);
        BubblePtr b = bubbleFactory->GenerateBubble(entry.code);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetBubbleType(), entry.code);
        EXPECT_EQ(b->GetActive(), IsActiveBubbleType(entry.code));
        if (entry.code != BubbleType::BUBBLE_RANDOM)
            EXPECT_EQ(b->GetColor(), IsColorBubbleType(entry.code) ? (entry.code - 1) % 5 + 1 : 0);
        ge::GameObject* node = bubbleFactory->GenerateBubbleEntity(entry.code);
        ASSERT_NE(node, nullptr) << "no template " << entry.prefabName;
        bubbleFactory->ReleasePubbleEntity(entry.code, node);
        // The end-of-turn walk asks only the kinds that turn, throw or
        // recolour at the end of a shot; the others answer nothing.
        const bool turnEnd = (entry.code >= BubbleType::BUBBLE_JIANTOU_RIGHT &&
                              entry.code <= BubbleType::BUBBLE_JIANTOU_LEFTUP) ||
                             entry.code == BubbleType::BUBBLE_BOSS ||
                             entry.code == BubbleType::BUBBLE_RANDOM;
        EXPECT_EQ(b->HasFireEnd(), turnEnd);
        if (!b->HasFireEnd()) {
            Reset();
            std::vector<int> row = Row(0, 3);
            row[5] = entry.code;
            Fill({row, Row(1)});
            EXPECT_EQ(At(0, 5)->OnFireEnd(*map), nullptr);
        }
    }
    for (const ChainPoolEntry& pool : ChainFactory::PoolTable()) {
        SCOPED_TRACE(std::string(pool.prefabName));
        EXPECT_NE(ChainKinds::Find(pool.prefabName), nullptr);
        for (int code : pool.codes) {
            if (code == 0)
                continue;
            ChainPtr chain = chainFactory->GenerateChain(code);
            ASSERT_NE(chain, nullptr) << code;
            EXPECT_EQ(chain->GetIsLock(), IsLockChainType(code)) << code;
            EXPECT_EQ(chain->GetIsLock(), dynamic_cast<LockChain*>(chain.get()) != nullptr);
            chainFactory->ReleaseChain(chain);
        }
    }
    // The two angle locks share a kind but keep a pool each.
    EXPECT_NE(chainFactory->GetPool(1900), chainFactory->GetPool(2000));
    EXPECT_EQ(chainFactory->GetPool(1300), chainFactory->GetPool(1800));
}

TEST_F(Kinds, ALevelCellWhoseCodeGivesNoPieceIsALoggedErrorNamingLevelAndCell) {
    Fill({{1, 23, 2}, {0, 0, 0, 3000 + 4}}, 7);
    EXPECT_EQ(At(0, 1), nullptr);
    EXPECT_TRUE(world.log().Contains("level 7 cell (0, 1): no bubble for code 23"));
    EXPECT_TRUE(world.log().Contains("level 7 cell (1, 3): no chain for code 3000"));
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 2u);
}

TEST_F(Kinds, EveryKindReactsOnceEvenWhenReachedTwiceInAShot) {
    const Reaction takeOuts[] = {&Bubble::OnBroken,    &Bubble::OnDrop,      &Bubble::OnCollide,
                                 &Bubble::OnSameColor, &Bubble::OnLightning, &Bubble::OnBurn,
                                 &Bubble::OnBomb,      &Bubble::OnStab,      &Bubble::OnFireEnd};
    auto sameColorEffect = [](Bubble& b, BubbleMap& m) { return b.OnSameColorEffect(m, 3); };
    for (const BubbleKindEntry& entry : BubbleFactory::KindTable()) {
        for (size_t first = 0; first <= std::size(takeOuts); ++first) {
            SCOPED_TRACE(std::to_string(entry.code) + " first reaction " + std::to_string(first));
            Reset();
            // The kind in the middle of a row of reds, as a level lays it.
            std::vector<int> row = Row(0, 3);
            row[5] = entry.code;
            Fill({row, Row(1)});
            BubblePtr b = At(0, 5);
            ASSERT_NE(b, nullptr);
            if (entry.code == BubbleType::BUBBLE_FIRE)
                map->bubbles()[{0, 5}] = nullptr;  // the fire shot never sits in the grid
            const int dragons = map->GetLeftDragonPubbleCount();
            BubbleEventPtr e = first < std::size(takeOuts) ? (b.get()->*takeOuts[first])(*map)
                                                           : sameColorEffect(*b, *map);
            if (!e || !b->HasLeftGrid())
                continue;  // the kind stays for this reaction
            RunLogic(e);
            Play(e);
            world.StepSeconds(0.5);
            const auto afterFirst = posted;
            const size_t sounds = audio.sounds.size();
            // Reached again: nothing, whatever the reaction.
            for (Reaction again : takeOuts)
                EXPECT_EQ((b.get()->*again)(*map), nullptr);
            EXPECT_EQ(sameColorEffect(*b, *map), nullptr);
            EXPECT_EQ(posted, afterFirst);
            EXPECT_EQ(audio.sounds.size(), sounds);
            EXPECT_GE(map->GetLeftDragonPubbleCount(), dragons - 1);
            EXPECT_GE(map->GetLeftDragonPubbleCount(), 0);
            EXPECT_LE(Count(MapEventType::ACTIVE_CLEAR),
                      12);  // each bubble of the row once at most
        }
    }
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
}

}  // namespace
