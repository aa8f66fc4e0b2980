// The shipped level files, read by the real reader and laid on a board.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "board_fixture.h"
#include "game/common/game_constant.h"
#include "game/common/level_data.h"
#include "gameengine/assets/resources.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace boardtest;
using RareDaros::Quillory::Common::GameConstant;
using RareDaros::Quillory::Common::PassType;

class ShippedLevels : public ::testing::Test {
protected:
    // Static because it runs in the initialiser of world, before the fixture is fully built.
    static ge::testing::WorldOptions Content() {
        ge::testing::WorldOptions o;
        o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
        return o;
    }
    // The pass type table is static and would otherwise carry over between tests. Dropping it
    // before and after makes each test read it through its own world.
    void SetUp() override { LevelData::ResetAllPassTypes(); }
    void TearDown() override { LevelData::ResetAllPassTypes(); }
    ge::testing::World world{Content()};
};

// The kinds that levels introduce, by the code families of the game's tables.
std::string KindOf(int code) {
    // Some kinds span several codes: 14 to 17 are all arrows and 29 to 31 all rebounds. Any other
    // code, including the 0 of an empty cell, gives an empty string, which the first test skips.
    switch (code) {
        case 22:
            return "bomb";
        case 13:
            return "lightning";
        case 18:
            return "ice";
        case 20:
            return "stone";
        case 14:
        case 15:
        case 16:
        case 17:
            return "arrow";
        case 21:
            return "spine";
        case 11:
            return "jia";
        case 12:
            return "jian";
        case 19:
            return "random";
        case 26:
            return "cloud";
        case 29:
        case 30:
        case 31:
            return "rebound";
        case 32:
            return "transparent";
        default:
            return "";
    }
}

TEST_F(ShippedLevels, EveryLevelParsesFitsTheBoardAndHasItsGoal) {
    const auto& table = LevelData::GetAllPassTypes();
    // Stops the test on a wrong size, because begin() and rbegin() must not be dereferenced on an
    // empty table. The keys are distinct integers, so the right size with first key 1 and last key
    // LEVEL_COUNT also proves that no level is left out.
    ASSERT_EQ(table.size(), static_cast<size_t>(GameConstant::LEVEL_COUNT));
    EXPECT_EQ(table.begin()->first, 1);
    EXPECT_EQ(table.rbegin()->first, GameConstant::LEVEL_COUNT);

    std::map<std::string, int> firstLevel;
    std::vector<int> goals;
    for (int n = 1; n <= GameConstant::LEVEL_COUNT; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        std::shared_ptr<LevelData> d;
        // An ASSERT, since every check below dereferences d.
        ASSERT_NO_THROW(d = LevelData::GetLevelData(n));
        // The goal is held twice, in the table and in the level itself, and the two must agree.
        EXPECT_EQ(LevelData::GetPassType(n), d->passType);
        EXPECT_GE(d->passType, PassType::SaveDargon);
        EXPECT_LE(d->passType, PassType::KillBoss);
        goals.push_back(d->passType);
        EXPECT_GT(d->fireBubbleCount, 0);
        EXPECT_GT(d->scoreLevel1, 0);
        EXPECT_LT(d->scoreLevel1, d->scoreLevel2);
        EXPECT_LT(d->scoreLevel2, d->scoreLevel3);
        // The editor's writer gives the very text the generator wrote.
        auto text = ge::Resources::Load<ge::TextAsset>(LevelData::GetResourcePath(n));
        // Compares the whole text, so a value that the reader drops or the writer formats
        // differently shows up even if no other check looks at it.
        EXPECT_EQ(LevelData::ToXml(*d), text->text());

        // The chain grid is read with the bubble grid's indices, so it needs at least as many rows
        // and columns.
        for (size_t r = 0; r < d->bubbleInfos.size(); ++r) {
            for (size_t c = 0; c < d->bubbleInfos[r].size(); ++c) {
                const int b = d->bubbleInfos[r][c], ch = d->chainInfos[r][c];
                // No booster shots and no boss body: the board places bodies.
                if (b) {
                    EXPECT_TRUE(IsKnownBubbleType(b) && b != 24 && b != 25 && b != 28)
                        << "(" << r << ", " << c << ") holds " << b;
                }
                if (ch) {
                    EXPECT_TRUE(IsKnownChainType(ch)) << "(" << r << ", " << c << ") " << ch;
                }
                // A cell can introduce two kinds at once, the bubble and the chain on it, so both
                // are looked up.
                std::string kind = ch ? "chain" : "";
                for (const std::string& k : {KindOf(b), kind}) {
                    // Levels are visited in rising order, so the first entry for a kind is its
                    // lowest level and later ones must not replace it.
                    if (!k.empty() && !firstLevel.contains(k))
                        firstLevel[k] = n;
                }
            }
        }
    }

    // Each kind first appears at the level whose constant introduces it.
    const std::map<std::string, int> unlock = {
        {"bomb", GameConstant::BOMBUBBLE_UNLOCKLEVEL},
        {"lightning", GameConstant::LIGHTNINGBUBBLE_UNLOCKLEVEL},
        {"ice", GameConstant::ICEBUBBLE_UNLOCKLEVEL},
        {"stone", GameConstant::STONEBUBBLE_UNLOCKLEVEL},
        {"arrow", GameConstant::ARROWBUBBLE_UNLOCKLEVEL},
        {"spine", GameConstant::SPINEBUBBLE_UNLOCKLEVEL},
        {"jia", GameConstant::JIABUBBLE_UNLOCKLEVEL},
        {"jian", GameConstant::JIANBUBBLE_UNLOCKLEVEL},
        {"random", GameConstant::RANDOMBUBBLE_UNLOCKLEVEL},
        {"chain", GameConstant::CHAIN_UNLOCKLEVEL},
        {"cloud", GameConstant::CLOUDBUBBLE_UNLOCKLEVEL},
        {"rebound", GameConstant::REBOUNDBUBBLE_UNLOCKLEVEL},
        {"transparent", GameConstant::TRANSPARENTBUBBLE_UNLOCKLEVEL},
    };
    // Comparing whole maps fails in both directions: for a kind that appears too early, too late
    // or not at all, and for one that has no unlock constant.
    EXPECT_EQ(firstLevel, unlock);

    // The goals take turns: all three within the first five levels, and no
    // goal more than three levels in a row.
    EXPECT_EQ(std::set<int>(goals.begin(), goals.begin() + 5), (std::set<int>{0, 1, 2}));
    // Starts at 3 because each goal is compared with the three before it, so three in a row pass
    // and four fail. goals[i] belongs to level i + 1, so i = 3 reports levels 1 to 4.
    for (size_t i = 3; i < goals.size(); ++i) {
        EXPECT_FALSE(goals[i] == goals[i - 1] && goals[i] == goals[i - 2] &&
                     goals[i] == goals[i - 3])
            << "levels " << i - 2 << " to " << i + 1;
    }
}

TEST_F(ShippedLevels, EveryBoardHangsFromTheTopAndCanMeetItsGoal) {
    for (int n = 1; n <= GameConstant::LEVEL_COUNT; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        auto d = LevelData::GetLevelData(n);
        // A new board for each level, so bubbles and releases of one level cannot affect the next.
        TestBoard board;
        board.InitBubbles(d, d->bubbleInfos);
        board.InitChains(d->chainInfos);
        // Nothing falls before the first shot, and no boss body lands on a bubble.
        EXPECT_EQ(board.CalculateSuspendBubbles()[0], Cells{});
        EXPECT_TRUE(board.released.empty());
        EXPECT_FALSE(board.GetLevelAllColors().empty());
        // There is no default branch: a goal outside these three would pass unchecked here, and it
        // is the range check in the first test that rules it out.
        switch (d->passType) {
            case PassType::SaveDargon:
                EXPECT_GT(board.GetLeftDragonPubbleCount(), 0);
                EXPECT_FALSE(board.HasBossBubble());
                break;
            case PassType::ClearAllBubble:
                EXPECT_TRUE(board.HasActiveBubble());
                EXPECT_FALSE(board.HasBossBubble());
                break;
            case PassType::KillBoss:
                // Asked of the board and not of the file, because the boss body exists only once
                // the board has placed it.
                EXPECT_TRUE(board.HasBossBubble());
                break;
        }
    }
}

TEST_F(ShippedLevels, IntroducingLevelsHoldTheirKindWhereTheHintPoints) {
    struct Hint {
        int level;
        Cells cells;
        std::string kind;
    };
    // The levels are plain numbers here, not the GameConstant names used in the first test. Moving
    // a kind to another level means changing its row as well as its constant.
    const Hint hints[] = {
        {6, {{25, 5}}, "bomb"},
        {11, {{23, 5}}, "lightning"},
        {16, {{10, 5}, {10, 6}, {11, 4}, {11, 6}}, "ice"},
        {21, {{17, 6}, {17, 7}, {17, 8}}, "stone"},
        {31, {{25, 4}, {25, 6}, {24, 5}, {24, 6}}, "arrow"},
        {41, {{14, 4}, {14, 7}}, "spine"},
        {56, {{13, 5}}, "jia"},
        {66, {{25, 5}}, "jian"},
        {81, {{15, 1}, {15, 9}, {14, 3}, {14, 8}, {13, 4}, {13, 6}}, "random"},
        {101, {{12, 5}, {12, 6}, {11, 6}, {10, 6}}, "chain"},
        {121, {{33, 5}}, "cloud"},
        {151, {{23, 9}, {22, 9}, {21, 8}, {20, 8}}, "rebound"},
        {221, {{22, 5}, {22, 6}}, "transparent"},
    };
    for (const Hint& h : hints) {
        auto d = LevelData::GetLevelData(h.level);
        for (CellPoint p : h.cells) {
            // In a CellPoint x is the row and y the column. The row is checked before indexing
            // because it can be high: the cloud hint at row 33 needs a level with at least 34
            // rows.
            ASSERT_LT(p.x, static_cast<int>(d->bubbleInfos.size())) << h.level;
            const int b = d->bubbleInfos[p.x][p.y], ch = d->chainInfos[p.x][p.y];
            // Holds for chains too: a chained cell must also have a bubble under the chain.
            EXPECT_NE(b, 0) << h.level << " " << p;
            // A chain is not a bubble code, so that kind is read from the chain grid, while all
            // others go through KindOf.
            EXPECT_EQ(h.kind == "chain" ? (ch ? "chain" : "") : KindOf(b), h.kind)
                << h.level << " " << p;
        }
    }
}

}  // namespace
