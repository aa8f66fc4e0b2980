#pragma once
// Plays one level headless with the game's own code: the whole program from
// its first scene in-process (ge::testing::World at a fixed frame time), the
// level module "Game" woken at the level as the pre-level popup does, then
// turn after turn an aim chosen by asking the board where each candidate
// angle lands and what the shot would clear, fired through the real launcher
// by a pointer drag. It never takes a continue and never loads a booster.
//
// The game keeps its state in process-wide singletons, so one process plays
// one level; main.cpp runs many such processes side by side.

#include <cstdint>
#include <filesystem>
#include <string>

namespace levelplay {

struct LevelResult {
    int level = 0;
    int goal = -1;  // the level's pass type
    bool won = false;
    int shotsUsed = 0;
    int shotsGiven = 0;  // the level file's shots
    int score = 0;
    int stars = 0;
    double seconds = 0;  // game time played
    // Why the level could not be played to its end (empty when it was).
    std::string fault;
};

struct PlayOptions {
    std::filesystem::path contentDir;
    double frameTime = 1.0 / 30.0;
    // Game seconds a turn may last before it counts as one that never ends.
    double turnLimit = 60.0;
    // Seeds the board's and the launcher's draws (with the level number).
    uint32_t seed = 1;
};

LevelResult PlayLevel(int level, const PlayOptions& options);

// One line of text for a result and back, for the pipe between processes.
std::string Encode(const LevelResult& result);
bool Decode(const std::string& line, LevelResult& result);

}  // namespace levelplay
