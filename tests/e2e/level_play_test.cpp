// A level played from the first scene as a player does: the map's wake-up
// of the pre-level popup, its Start button, the intro, aimed shots fired by
// pointer drags, and the end: a win, a loss by running out of shots with the
// continue declined, a continue bought with coins, a retry with the loss
// popup's boosters.

#include "level_fixture.h"

#include <fstream>
#include <initializer_list>
#include <string_view>

#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"

namespace leveltest {
namespace {

class LevelPlay : public LevelWorld {
protected:
    // Opens the popup for a level as the map does and presses its Start.
    void StartFromPopup(const std::string& popup, int level) {
        auto wake = PirnEngine::HotfixedObject::CreateModuleWakeUpEvent(popup);
        (*wake)["level"] = level;
        (*wake)["starsCount"] = 0;
        Post(wake);
        ASSERT_TRUE(world.StepUntil([&] { return Shown(popup + "View", "Content/Start"); }, 600));
        world.StepSeconds(0.6);  // the popup's show animation
        ui.Tap(WidgetPath(popup + "View", "Content/Start"));
        ASSERT_TRUE(StepUntilPhase(Phase::Aiming)) << "the level never became controllable";
        EXPECT_FALSE(Awake(popup));
        EXPECT_FALSE(Awake("Loading"));
        EXPECT_EQ(game()->gameInfo().currentLevel, level);
    }
    // Lets the shot fly and the turn end.
    bool PlayTurn() {
        return world.StepUntil([&] { return game()->phase() != Phase::Shot; }, 1200);
    }

    // Level 23 (clear, one shot, nothing to clear) lost with the continue
    // declined; on the loss popup both boosters are chosen. Level 23 sells
    // both (add five from 20, super emit from 10).
    static constexpr int kBoosterLevel = 23;
    static constexpr int kStartCoins = 500;
    void LoseWithBothBoostersChosen() {
        WriteLevel(kBoosterLevel, {{1, 3, 5, 4, 2, 1, 3, 5, 4, 2, 1, 3}}, 1, 1, 10, 20, 30);
        ASSERT_NO_FATAL_FAILURE(Boot());
        ge::PlayerPrefs::SetInt(GameModule::KEY_FIRST_CONTINUE_SHOW, 1);
        profile()->SetCoin(kStartCoins);
        StartGame(kBoosterLevel);
        ASSERT_TRUE(StepUntilPhase(Phase::Aiming));
        DragAndFire(1, 0);
        ASSERT_TRUE(PlayTurn());
        ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnClose", 120));
        ASSERT_TRUE(world.StepUntil([&] { return Awake("LoseClear"); }, 120));
        world.StepSeconds(0.5);  // the popup's show animation
        ASSERT_TRUE(TapWhenShown("LoseClearView", "Content/Prop/Prop0"));
        ASSERT_TRUE(TapWhenShown("LoseClearView", "Content/Prop/Prop1"));
        ASSERT_EQ(profile()->coin(), kStartCoins - 100) << "each booster is paid when chosen";
    }
    // Taps a popup button twice, the second tap a frame later, inside the
    // close animation.
    void DoubleTap(const std::string& widget, const std::string& child) {
        ui.Tap(WidgetPath(widget, child));
        world.Step(1);
        if (const std::string path = WidgetPath(widget, child); !path.empty())
            ui.Tap(path);
    }
    // The analytics lines of this run that hold every one of `words`.
    int AnalyticsLines(std::initializer_list<std::string_view> words) const {
        std::ifstream in(world.folder() / "persistent" / "analytics.jsonl");
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            bool all = true;
            for (std::string_view w : words)
                all = all && line.find(w) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
};

TEST_F(LevelPlay, WonLevelRecordsStarsUnlocksTheNextAndReturnsToTheMap) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    const int coins = profile()->coin();
    const int lives = profile()->life();
    ASSERT_NO_FATAL_FAILURE(StartFromPopup("StartClear", 1));
    EXPECT_EQ(ShotsLeft(), 3);

    DragAndFire(0, 2);
    EXPECT_TRUE(profile()->hasBorrowLife()) << "the first shot borrows a life";
    ASSERT_TRUE(PlayTurn());
    ASSERT_EQ(game()->phase(), Phase::Won);
    EXPECT_FALSE(profile()->hasBorrowLife());
    EXPECT_EQ(profile()->currentLevel(), 2);

    // The record is written once the win effect has played.
    ASSERT_TRUE(world.StepUntil([&] { return profile()->levelInfos[0].isPass; }, 400));
    const Common::LevelInfo record = profile()->levelInfos[0];
    EXPECT_EQ(record.score, game()->gameInfo().score);
    EXPECT_GT(record.score, 30);
    EXPECT_EQ(record.starCount, 3);
    EXPECT_EQ(profile()->starCount(), 3);
    EXPECT_EQ(profile()->coin(), coins);
    EXPECT_EQ(profile()->life(), lives);

    ASSERT_TRUE(TapWhenShown("WinClearView", "Content/BtnNext"));
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    EXPECT_EQ(profile()->life(), lives);
}

TEST_F(LevelPlay, RunningOutOfShotsAndDecliningTheOfferLosesALifeThenRetryPlaysAgain) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    const int lives = profile()->life();
    ASSERT_NO_FATAL_FAILURE(StartFromPopup("StartClear", 3));
    DragAndFire(1, 0);
    ASSERT_TRUE(PlayTurn());
    ASSERT_EQ(game()->phase(), Phase::NoShots);
    ASSERT_TRUE(
        world.StepUntil([&] { return Shown("BuyToContinueClearView", "Content/BtnClose"); }, 120));
    EXPECT_EQ(ge::PlayerPrefs::GetInt(GameModule::KEY_FIRST_CONTINUE_SHOW), 1)
        << "the first offer is used up when it opens";

    ui.Tap(WidgetPath("BuyToContinueClearView", "Content/BtnClose"));
    ASSERT_TRUE(world.StepUntil([&] { return Awake("LoseClear"); }, 120));
    EXPECT_EQ(game()->phase(), Phase::Lost);
    EXPECT_EQ(profile()->life(), lives - 1);
    EXPECT_FALSE(profile()->hasBorrowLife());
    EXPECT_EQ(ge::PlayerPrefs::GetInt(GameModule::KEY_AD_SCORE), 25);

    // Retry from the popup: the same level again, from its intro.
    world.StepSeconds(0.5);
    ASSERT_TRUE(TapWhenShown("LoseClearView", "Content/BtnRetry"));
    ASSERT_TRUE(StepUntilPhase(Phase::Aiming));
    EXPECT_EQ(ShotsLeft(), 1);
    EXPECT_EQ(game()->gameInfo().score, 0);
    EXPECT_FALSE(game()->gameInfo().hasEmited);
    EXPECT_EQ(profile()->life(), lives - 1);
    world.StepUntil([&] { return !Awake("LoseClear"); }, 60);
    EXPECT_FALSE(Awake("LoseClear"));
}

// Retry keeps the coins spent: the replayed level starts with five more
// shots and the third launcher slot, and plays them. A second tap on retry
// inside the close animation restarts nothing more and charges nothing.
TEST_F(LevelPlay, RetryWithBoostersPlaysTheReplayWithThemOnce) {
    ASSERT_NO_FATAL_FAILURE(LoseWithBothBoostersChosen());
    const int starts = AnalyticsLines({"startLevel", "level-023"});
    DoubleTap("LoseClearView", "Content/BtnRetry");
    ASSERT_TRUE(StepUntilPhase(Phase::Aiming));
    world.Step(30);
    EXPECT_EQ(profile()->coin(), kStartCoins - 100) << "a retry refunds nothing";
    EXPECT_FALSE(Awake("LoseClear"));
    EXPECT_EQ(AnalyticsLines({"startLevel", "level-023"}), starts + 1) << "one restart";
    EXPECT_EQ(AnalyticsLines({"item_add5"}), 2) << "bought and used once";
    EXPECT_EQ(AnalyticsLines({"item_superemit"}), 2) << "bought and used once";

    const auto& launcher = game()->emitController();
    EXPECT_EQ(ShotsLeft(), 1 + 5);
    EXPECT_TRUE(launcher->IsSuperEmit());
    EXPECT_TRUE(launcher->GetThirdEmitBubble()) << "super emit fills the third slot";
    // The add-five shots are playable beyond the level's own single shot.
    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        DragAndFire(1 + shot, 0);
        ASSERT_TRUE(PlayTurn());
        ASSERT_EQ(game()->phase(), Phase::Aiming);
        EXPECT_EQ(ShotsLeft(), 6 - shot);
        EXPECT_TRUE(launcher->GetThirdEmitBubble());
    }
}

// Close gives the chosen boosters' coins back, once for a double tap, and
// the level leaves for the map once.
TEST_F(LevelPlay, CloseAfterChoosingBoostersRefundsThemOnce) {
    ASSERT_NO_FATAL_FAILURE(LoseWithBothBoostersChosen());
    DoubleTap("LoseClearView", "Content/Close");
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    world.Step(30);
    EXPECT_EQ(profile()->coin(), kStartCoins);
    EXPECT_FALSE(Awake("LoseClear"));
    EXPECT_EQ(AnalyticsLines({"item_add5"}), 0);
}

TEST_F(LevelPlay, ContinueForCoinsAddsFiveShotsAndPlaysOn) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ge::PlayerPrefs::SetInt(GameModule::KEY_FIRST_CONTINUE_SHOW, 1);
    const int coins = profile()->coin();
    const int lives = profile()->life();
    ASSERT_NO_FATAL_FAILURE(StartFromPopup("StartClear", 3));
    DragAndFire(1, 0);
    ASSERT_TRUE(PlayTurn());
    ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnContinue", 120));
    world.Step(2);
    EXPECT_EQ(game()->phase(), Phase::Aiming);
    EXPECT_EQ(profile()->coin(), coins - 50);
    EXPECT_EQ(ShotsLeft(), 5);
    EXPECT_EQ(profile()->life(), lives);
    EXPECT_TRUE(game()->emitController()->GetCurrentEmitBubble());
}

TEST_F(LevelPlay, LevelOneInPlayWithTheAimingLine) {
    std::filesystem::copy_file(
        std::filesystem::path(QL_CONTENT_DIR) / "Resources/LevelData/guanqiaTable_1.xml",
        world.contentDir() / "Resources/LevelData/guanqiaTable_1.xml",
        std::filesystem::copy_options::overwrite_existing);  // the shipped level 1
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(StartFromPopup("StartClear", 1));
    // Towards the right wall, so the line rebounds.
    const ge::Vector2 emit = ScreenOf(game()->bubbleMap()->GetEmitPosition());
    ui.Down({emit.x + 100, emit.y + 600});
    ui.DragBy({300, 0}, 4);
    world.Step(20);
    auto line = game()->bubbleMap()->GetAimLine();
    ASSERT_TRUE(line);
    ui.SaveScreenshot(ge::testing::PictureFolder() / "level-1-aiming.png");
    ui.Release();
}

// Level 1's second page lies over the board while the player may already
// aim; the touch that puts it away, a tap or a whole drag, fires nothing,
// and the next drag fires.
TEST_F(LevelPlay, TheTouchThatClosesLevelOnesSecondPageFiresNoShot) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    StartGame(1);
    ASSERT_TRUE(world.StepUntil(
        [&] {
            if (game() && game()->phase() == Phase::Aiming && Shown("GuideView", "GuideView2"))
                return true;
            if (!Shown("GuideView", "GuideView2"))
                TapAwayTutorialPage();  // the first page
            return false;
        },
        1800));
    const int shots = ShotsLeft();
    ASSERT_TRUE(TapAwayTutorialPage());
    world.Step(30);
    EXPECT_FALSE(Shown("GuideView"));
    EXPECT_EQ(game()->phase(), Phase::Aiming) << "the tap fired";
    EXPECT_EQ(ShotsLeft(), shots);

    // The page again, put away by a drag that ends above the launcher.
    Post(PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Guide", "level1"));
    ASSERT_TRUE(world.StepUntil([&] { return Shown("GuideView", "GuideView2"); }, 60));
    DragAndFire(0, 2);
    world.Step(30);
    EXPECT_FALSE(Shown("GuideView"));
    EXPECT_EQ(game()->phase(), Phase::Aiming) << "the drag fired";
    EXPECT_EQ(ShotsLeft(), shots);

    DragAndFire(0, 2);
    EXPECT_EQ(ShotsLeft(), shots - 1);
}

// A level with a tutorial page (the shipped level 3): the page comes up
// before the player may aim, a tap puts it away, and the level plays on.
TEST_F(LevelPlay, ATutorialLevelShowsItsPageBeforeThePlayerAims) {
    std::filesystem::copy_file(
        std::filesystem::path(QL_CONTENT_DIR) / "Resources/LevelData/guanqiaTable_3.xml",
        world.contentDir() / "Resources/LevelData/guanqiaTable_3.xml",
        std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Boot());
    StartGame(3);
    ASSERT_TRUE(world.StepUntil([&] { return Shown("GuideView", "GuideView1"); }, 1800));
    world.StepSeconds(0.5);
    EXPECT_NE(game()->phase(), Phase::Aiming) << "no aiming under the page";
    ui.SaveScreenshot(ge::testing::PictureFolder() / "level-tutorial-hint.png");
    ASSERT_TRUE(StepUntilPhase(Phase::Aiming));
    EXPECT_FALSE(Shown("GuideView"));
    const int shots = ShotsLeft();
    DragAndFire(6, 5);
    ASSERT_TRUE(PlayTurn());
    EXPECT_EQ(ShotsLeft(), shots - 1);
}

}  // namespace
}  // namespace leveltest
