/*
 * Maps a level number to the board cells that are highlighted when the level starts. GameModule
 * looks the level up twice, once to mark the bubbles and once to restore them after the hint
 * closes, so both lookups must give the same cells.
 */
#include "game/level/guide_manager.h"

#include <map>

#include "game/common/game_constant.h"

namespace RareDaros::Quillory::Game {

namespace {

using Common::GameConstant;

// Each level is where a bubble kind (or the chains) first appears; its
// cells are where the level's layout puts them.
const std::map<int, std::vector<CellPoint>>& Table() {
    // Built on the first call and constant afterwards. Keys are unique, so two kinds with the same
    // level number would keep only one cell list.
    static const std::map<int, std::vector<CellPoint>> table = {
        {GameConstant::BOMBUBBLE_UNLOCKLEVEL, {{25, 5}}},
        {GameConstant::LIGHTNINGBUBBLE_UNLOCKLEVEL, {{23, 5}}},
        {GameConstant::ICEBUBBLE_UNLOCKLEVEL, {{10, 5}, {10, 6}, {11, 4}, {11, 6}}},
        {GameConstant::STONEBUBBLE_UNLOCKLEVEL, {{17, 6}, {17, 7}, {17, 8}}},
        {GameConstant::ARROWBUBBLE_UNLOCKLEVEL, {{25, 4}, {25, 6}, {24, 5}, {24, 6}}},
        {GameConstant::SPINEBUBBLE_UNLOCKLEVEL, {{14, 4}, {14, 7}}},
        {GameConstant::JIABUBBLE_UNLOCKLEVEL, {{13, 5}}},
        {GameConstant::JIANBUBBLE_UNLOCKLEVEL, {{25, 5}}},
        {GameConstant::RANDOMBUBBLE_UNLOCKLEVEL,
         {{15, 1}, {15, 9}, {14, 3}, {14, 8}, {13, 4}, {13, 6}}},
        {GameConstant::CHAIN_UNLOCKLEVEL, {{12, 5}, {12, 6}, {11, 6}, {10, 6}}},
        {GameConstant::CLOUDBUBBLE_UNLOCKLEVEL, {{33, 5}}},
        {GameConstant::REBOUNDBUBBLE_UNLOCKLEVEL, {{23, 9}, {22, 9}, {21, 8}, {20, 8}}},
        {GameConstant::TRANSPARENTBUBBLE_UNLOCKLEVEL, {{22, 5}, {22, 6}}},
    };
    return table;
}

}  // namespace

std::vector<CellPoint> GuideManager::GetGuideBubblePoints(int level) const {
    // A level without an entry gives an empty list, and callers simply loop over nothing.
    auto it = Table().find(level);
    return it == Table().end() ? std::vector<CellPoint>{} : it->second;
}

}  // namespace RareDaros::Quillory::Game
