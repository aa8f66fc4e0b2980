/*
 * Derives stars and bar shares from the current score and one snapshot of the level's three
 * thresholds, with a missing table read as zeros.
 */
#include "game/level/game_info.h"

#include <algorithm>

namespace RareDaros::Quillory::Game {

namespace {

struct Thresholds {
    int one = 0, two = 0, three = 0;
};

Thresholds Of(const GameInfo& info) {
    if (!info.levelData)
        return {};
    return {info.levelData->scoreLevel1, info.levelData->scoreLevel2, info.levelData->scoreLevel3};
}

// The cast avoids integer division: 300 of 1200 gives 0.25, not 0.
float Share(int part, int whole) {
    return whole == 0 ? 0.0f : static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace

int GameInfo::starCount() const {
    const Thresholds t = Of(*this);
    // The highest threshold is tested first. With thresholds 100, 200 and 300, a score of 300
    // gives two stars and 301 gives three.
    if (score > t.three)
        return 3;
    if (score > t.two)
        return 2;
    if (score > t.one)
        return 1;
    return 0;
}

float GameInfo::starProcess() const {
    const Thresholds t = Of(*this);
    return t.three == 0 ? 0.0f : std::min(1.0f, Share(score, t.three));
}

float GameInfo::star1Process() const {
    const Thresholds t = Of(*this);
    return Share(t.one, t.three);
}

float GameInfo::star2Process() const {
    const Thresholds t = Of(*this);
    return Share(t.two, t.three);
}

}  // namespace RareDaros::Quillory::Game
