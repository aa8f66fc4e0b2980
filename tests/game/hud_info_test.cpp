// The level's running record and the hint cells: stars are earned strictly
// above each threshold, the bar and the marks are shares of the three-star
// threshold (none without one), and each hint level lists its own cells.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/common/level_data.h"
#include "game/level/game_info.h"
#include "game/level/guide_manager.h"

namespace hudtest {
namespace {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;

// Each call makes its own LevelData, so one record's thresholds cannot reach another's.
GameInfo WithThresholds(int one, int two, int three, int score) {
    GameInfo info;
    info.levelData = std::make_shared<LevelData>();
    info.levelData->scoreLevel1 = one;
    info.levelData->scoreLevel2 = two;
    info.levelData->scoreLevel3 = three;
    info.score = score;
    return info;
}

// The rows sit on both sides of the boundaries: a score equal to a threshold earns nothing, one
// point more earns the star. The bar is the score divided by the third threshold and stops at 1.
TEST(HudGameInfo, StarsAndSharesFollowTheThresholds) {
    struct Case {
        int one, two, three, score;
        int stars;
        float bar, mark1, mark2;
    };
    // With 100/200/300, a score of 200 ties the second threshold, so it keeps one star and fills
    // 200 / 300 of the bar. With zero thresholds, 450 beats all three and gives three stars, yet
    // the shares stay 0 instead of dividing by zero.
    const Case cases[] = {
        {100, 200, 300, 0, 0, 0.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 100, 0, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 101, 1, 101 / 300.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 150, 1, 0.5f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 200, 1, 2 / 3.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 300, 2, 1.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 301, 3, 1.0f, 1 / 3.0f, 2 / 3.0f},
        {100, 200, 300, 450, 3, 1.0f, 1 / 3.0f, 2 / 3.0f},
        // No three-star threshold: no share, whatever the score.
        {0, 0, 0, 450, 3, 0.0f, 0.0f, 0.0f},
        {0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.one << "/" << c.two << "/" << c.three << " score " << c.score);
        const GameInfo info = WithThresholds(c.one, c.two, c.three, c.score);
        EXPECT_EQ(info.starCount(), c.stars);
        EXPECT_FLOAT_EQ(info.starProcess(), c.bar);
        EXPECT_FLOAT_EQ(info.star1Process(), c.mark1);
        EXPECT_FLOAT_EQ(info.star2Process(), c.mark2);
    }
}

// Score 5 is above three thresholds of zero, hence three stars; score 0 only equals them, hence
// none.
TEST(HudGameInfo, ARecordWithoutATableReadsLikeZeroThresholds) {
    GameInfo info;
    info.score = 5;
    EXPECT_EQ(info.starCount(), 3);
    EXPECT_EQ(info.starProcess(), 0.0f);
    EXPECT_EQ(info.star1Process(), 0.0f);
    info.score = 0;
    EXPECT_EQ(info.starCount(), 0);
}

TEST(HudGuideManager, EachHintLevelListsItsCellsInOrder) {
    using Cells = std::vector<CellPoint>;
    struct Case {
        int level;
        Cells cells;
    };
    // Whole vectors are compared, so the right cells in another order fail. The rows from level 1
    // down have no hint and must give an empty list, including 7, next to a hint level, and -6,
    // the negative of one.
    const Case cases[] = {
        {6, {{25, 5}}},
        {11, {{23, 5}}},
        {16, {{10, 5}, {10, 6}, {11, 4}, {11, 6}}},
        {21, {{17, 6}, {17, 7}, {17, 8}}},
        {31, {{25, 4}, {25, 6}, {24, 5}, {24, 6}}},
        {41, {{14, 4}, {14, 7}}},
        {56, {{13, 5}}},
        {66, {{25, 5}}},
        {81, {{15, 1}, {15, 9}, {14, 3}, {14, 8}, {13, 4}, {13, 6}}},
        {101, {{12, 5}, {12, 6}, {11, 6}, {10, 6}}},
        {121, {{33, 5}}},
        {151, {{23, 9}, {22, 9}, {21, 8}, {20, 8}}},
        {221, {{22, 5}, {22, 6}}},
        {1, {}},
        {2, {}},
        {7, {}},
        {260, {}},
        {0, {}},
        {-6, {}},
    };
    const GuideManager guides;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(guides.GetGuideBubblePoints(c.level), c.cells);
    }
}

TEST(HudGuideManager, EachCallHandsOutItsOwnList) {
    const GuideManager guides;
    std::vector<CellPoint> first = guides.GetGuideBubblePoints(81);
    first.clear();
    first.push_back({0, 0});
    const std::vector<CellPoint> second = guides.GetGuideBubblePoints(81);
    // Stops here if the list came back short, because front() on an empty vector is undefined. The
    // first cell must again be {15, 1}, not the {0, 0} pushed into the other list.
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second.front(), (CellPoint{15, 1}));
}

}  // namespace
}  // namespace hudtest
