#pragma once
// GameInfo: the running state of one level, read and written by the level
// module, with the star rules derived from the level's table.
//
// Stars are earned strictly above each threshold; the bar and the marks are
// shares of the three-star threshold. Without a table, or with a three-star
// threshold of 0, every threshold reads as 0: no share is computed then and
// the shares read 0 (a score above 0 still earns three stars, since it is
// above every threshold). Computed on every read.

#include <memory>

#include "game/common/level_data.h"

namespace RareDaros::Quillory::Game {

struct GameInfo {
    bool hasEmited = false;
    bool isChooseAdd5 = false;
    bool isChooseSuperEmit = false;
    int currentLevel = 0;
    int score = 0;
    int levelProcessCount = 0;
    int allLevelProcessCount = 0;
    std::shared_ptr<Common::LevelData> levelData;

    // 3 above scoreLevel3, 2 above scoreLevel2, 1 above scoreLevel1, else 0.
    int starCount() const;
    // min(1, score / scoreLevel3); 0 when scoreLevel3 is 0.
    float starProcess() const;
    // scoreLevel1 / scoreLevel3 and scoreLevel2 / scoreLevel3; 0 when
    // scoreLevel3 is 0.
    float star1Process() const;
    float star2Process() const;
};

}  // namespace RareDaros::Quillory::Game
