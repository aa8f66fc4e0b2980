// A level across a killed program. A child process (this test binary
// started again with QL_LEVEL_CHILD set) boots the program, plays level 1
// and is killed with SIGKILL once its first shot has left, or once the
// level is won; then the program is started again on the same data folder.
// The life the shot borrowed is charged, the win's record, stars and the
// unlocked next level are all there, and the preference store's file
// passes SQLite's integrity check. A child killed by the store in the
// middle of the win's writes comes back with none of the win.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../app/kill_restart.h"
#include "gameengine/testing/testing.h"
#include "level_fixture.h"

namespace leveltest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildSuite = "LevelChild";
constexpr const char* kChildSwitch = "QL_LEVEL_CHILD";

// ---- the child

class LevelChild : public LevelWorld {
public:
    LevelChild(std::string mode, const fs::path& data)
        : LevelWorld({.persistentDataPath = data}), mode_(std::move(mode)) {}

    void TestBody() override {
        ASSERT_NO_FATAL_FAILURE(Boot());
        auto user = profile();
        if (mode_ == "restart") {
            const Common::LevelInfo& first = user->levelInfos.at(0);
            apptest::SayToParent(
                "profile life " + std::to_string(user->life()) + " borrowed " +
                std::to_string(user->hasBorrowLife()) + " level " +
                std::to_string(user->currentLevel()) + " pass " + std::to_string(first.isPass) +
                " score " + std::to_string(first.score) + " stars " +
                std::to_string(first.starCount) + " total " + std::to_string(user->starCount()));
            return;
        }
        apptest::SayToParent("start life " + std::to_string(user->life()));
        StartGame(mode_ == "lose" ? 3 : 1);
        ASSERT_TRUE(StepUntilPhase(Phase::Aiming));
        if (mode_ == "lose") {
            // Level 3's only shot cannot clear it; the offer to go on is declined.
            DragAndFire(1, 0);
            ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnClose", 1800));
            ASSERT_TRUE(StepUntilPhase(Phase::Lost));
            apptest::SayToParent("lost");
        } else if (mode_ == "shot") {
            // Far from the two blue bubbles: the level goes on.
            DragAndFire(0, 9);
            if (!user->hasBorrowLife())
                _exit(5);
            apptest::SayToParent("shot");
        } else {
            DragAndFire(0, 2);
            ASSERT_TRUE(world.StepUntil([&] { return game()->phase() == Phase::Won; }, 1200));
            apptest::SayToParent("won score " + std::to_string(game()->gameInfo().score));
        }
        apptest::WaitForTheKill();
    }

private:
    std::string mode_;
};

[[maybe_unused]] const bool childRegistered = apptest::RegisterChildMode(
    kChildSuite, kChildSwitch, [](const std::string& mode, const fs::path& data) {
        LevelChild child(mode, data);
        child.TestBody();
    });

// ---- the parent

// The profile a program started again on `data` reads back.
std::string Restarted(const fs::path& data) {
    apptest::KillableChild again(kChildSuite, kChildSwitch, "restart", data);
    std::string profile = again.AwaitLine("profile ");
    EXPECT_EQ(again.Wait(), 0) << "see " << (data / "child.log");
    return profile;
}

// Runs the child to its step, kills it, and returns the profile a restart
// reads back; `reported` gets the step's line.
std::string KillAtAndRestart(const std::string& mode, const fs::path& data, std::string& start,
                             std::string& reported) {
    {
        apptest::KillableChild child(kChildSuite, kChildSwitch, mode, data);
        start = child.AwaitLine("start ");
        if (start.empty())
            return "the child did not start; see " + (data / "child.log").string();
        reported = child.AwaitLine(mode == "shot" ? "shot" : "won ", 120);
        if (reported.empty())
            return "the child did not reach its step; see " + (data / "child.log").string();
        child.Kill();
    }
    return Restarted(data);
}

// Runs the child in `mode` with the store set to end it by SIGKILL right
// after a write of `key`: it must be gone before it says `step`. `start`,
// when given, gets the child's start line (a restart says none).
void KilledByTheStoreAfter(const char* key, const std::string& mode, const fs::path& data,
                           const std::string& step, std::string* start = nullptr) {
    // The child copies the environment when it starts.
    setenv("QL_PREFS_KILL_AFTER_KEY", key, 1);
    apptest::KillableChild child(kChildSuite, kChildSwitch, mode, data);
    unsetenv("QL_PREFS_KILL_AFTER_KEY");
    if (start)
        *start = child.AwaitLine("start ");
    EXPECT_EQ(child.AwaitLine(step, 120), "") << "the store did not end the child";
    EXPECT_EQ(child.Wait(), -1);
}

// Level 1 unwon, with the life borrowed since the child's start charged once.
std::string UnwonWithTheLifeChargedOnce(const std::string& start) {
    const int lives = std::stoi(start.substr(std::string("start life ").size()));
    return "profile life " + std::to_string(lives - 1) +
           " borrowed 0 level 1 pass 0 score 0 stars 0 total 0";
}

TEST(LevelRestart, KilledAfterTheFirstShotTheBorrowedLifeIsCharged) {
    ge::testing::TempFolder data;
    std::string start, reported;
    const std::string profile = KillAtAndRestart("shot", data.path(), start, reported);
    ASSERT_EQ(reported, "shot") << profile;
    EXPECT_EQ(profile, UnwonWithTheLifeChargedOnce(start));
    EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
}

TEST(LevelRestart, KilledAfterAWinTheRecordStarsAndNextLevelStay) {
    ge::testing::TempFolder data;
    std::string start, reported;
    const std::string profile = KillAtAndRestart("win", data.path(), start, reported);
    ASSERT_EQ(reported.rfind("won score ", 0), 0u) << profile;
    const int lives = std::stoi(start.substr(std::string("start life ").size()));
    const std::string score = reported.substr(std::string("won score ").size());
    EXPECT_EQ(profile, "profile life " + std::to_string(lives) +
                           " borrowed 0 level 2 pass 1 score " + score + " stars 3 total 3");
    EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
}

// The win's writes are one batch: a kill after any of them, before the
// batch commits, leaves the level unwon and the borrowed life charged,
// never a record without its stars or a level unlocked without its record.
TEST(LevelRestart, KilledInsideTheWinsWritesNoneOfTheWinStays) {
    const char* keys[] = {"KEY_USERINFO_CURRENTLEVEL", "KEY_USERINFO_STARCOUNT",
                          "KEY_USERINFO_LEVELINFOS"};
    for (const char* key : keys) {
        SCOPED_TRACE(std::string("killed after ") + key);
        ge::testing::TempFolder data;
        std::string start;
        KilledByTheStoreAfter(key, "win", data.path(), "won ", &start);
        ASSERT_FALSE(start.empty()) << "see " << (data.path() / "child.log");
        EXPECT_EQ(Restarted(data.path()), UnwonWithTheLifeChargedOnce(start));
        EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
    }
}

// A loss charges the borrowed life and clears its flag together: killed in
// between, the program charges that life once at its next start, not twice.
TEST(LevelRestart, ALossKilledWhileChargingTheLifeChargesItOnce) {
    ge::testing::TempFolder data;
    // A first run writes the new profile, so the loss is the next write of
    // the lives.
    ASSERT_FALSE(Restarted(data.path()).empty()) << "see " << (data.path() / "child.log");
    std::string start;
    KilledByTheStoreAfter("KEY_USERINFO_LIVE", "lose", data.path(), "lost", &start);
    ASSERT_FALSE(start.empty()) << "see " << (data.path() / "child.log");
    EXPECT_EQ(Restarted(data.path()), UnwonWithTheLifeChargedOnce(start));
    EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
}

// Charging a borrowed life at the start writes the lives and clears the
// flag together: a start killed in between charges it once, not twice.
TEST(LevelRestart, AStartKilledWhileChargingTheBorrowedLifeChargesItOnce) {
    ge::testing::TempFolder data;
    std::string start;
    {
        apptest::KillableChild shooting(kChildSuite, kChildSwitch, "shot", data.path());
        start = shooting.AwaitLine("start ");
        ASSERT_EQ(shooting.AwaitLine("shot", 120), "shot") << "see " << (data.path() / "child.log");
        shooting.Kill();
    }
    KilledByTheStoreAfter("KEY_USERINFO_LIVE", "restart", data.path(), "profile ");
    EXPECT_EQ(Restarted(data.path()), UnwonWithTheLifeChargedOnce(start));
    EXPECT_EQ(apptest::IntegrityCheck(data.path() / "prefs.sqlite3"), "ok");
}

}  // namespace
}  // namespace leveltest
