// The level module's safe forms and edge cases, each in the running
// program: quitting through the menu at a level end, the goal panels of a
// level after a sleep, a hint module that is already awake, the shared
// rewarded video, the background table, sounds, the back key during a shot,
// quitting before the first shot, and the video reload chain.

#include "level_fixture.h"

#include "framework/modules/module.h"
#include "game/board/map_event.h"
#include "game/level/game_view.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/input/key_code.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
#include "gameengine/services/ad_sdk.h"
#include "net/plugin/net_hotfixed_object.h"

namespace leveltest {

// A hint module that, like a page left open by the pre-level popup, stays
// awake after a wake-up with a text until it is put to sleep; a wake-up for
// a level without a page sleeps at once. Its sleep runs the callback it was
// given, once.
class StickyGuide : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    ge::Routine Onload(const PirnEngine::EventMessagePtr&) override { co_return; }
    void OnUnload(const PirnEngine::EventMessagePtr&) override {}
    void OnAwake(const PirnEngine::EventMessagePtr&) override {}
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override {
        callback_ = nullptr;
        if (evt->Check("callback"))
            if (const auto* a = std::any_cast<ge::Action<>>(&evt->current()))
                callback_ = *a;
        if (evt->stringValue.empty())
            Post(CreateModuleSleepEvent("Guide"));
    }
    void OnSleep(const PirnEngine::EventMessagePtr&) override {
        if (ge::Action<> c = std::exchange(callback_, nullptr))
            c();
    }

private:
    ge::Action<> callback_;
};
GE_REGISTER(StickyGuide, "Tests.StickyGuide").Implements("PirnEngine.IModule");

namespace {

class LevelModule : public LevelWorld {
public:
    void Play(int level) {
        StartGame(level);
        ASSERT_TRUE(StepUntilPhase(Phase::Aiming)) << "level " << level << " never controllable";
    }
    // Fires at a cell and lets the turn end.
    void Shoot(int row, int col) {
        DragAndFire(row, col);
        ASSERT_TRUE(world.StepUntil([&] { return game()->phase() != Phase::Shot; }, 1200));
    }
    void ReachWinPanel() {
        Play(1);
        Shoot(0, 2);
        ASSERT_TRUE(world.StepUntil([&] { return profile()->levelInfos[0].isPass; }, 400));
    }
    void ReachContinueOffer() {
        Play(3);
        Shoot(1, 0);
        ASSERT_TRUE(world.StepUntil([&] { return Shown("BuyToContinueClearView"); }, 120));
    }
    void ReachLossPopup() {
        ReachContinueOffer();
        ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnClose"));
        ASSERT_TRUE(world.StepUntil([&] { return Awake("LoseClear"); }, 120));
    }
};

class MenuQuitAtEnd : public LevelModule, public ::testing::WithParamInterface<int> {};

TEST_P(MenuQuitAtEnd, TakesNoLifeAndDoesNotLeave) {
    static const struct {
        const char* end;
        void (LevelModule::*reach)();
        Phase phase;
    } kCases[] = {{"win panel", &LevelModule::ReachWinPanel, Phase::Won},
                  {"continue offer", &LevelModule::ReachContinueOffer, Phase::NoShots},
                  {"loss popup", &LevelModule::ReachLossPopup, Phase::Lost}};
    const auto& c = kCases[GetParam()];
    SCOPED_TRACE(c.end);
    ASSERT_NO_FATAL_FAILURE(Boot());
    (this->*c.reach)();
    ASSERT_FALSE(HasFatalFailure());
    const int lives = profile()->life();
    game()->OnBack();         // the menu's quit button
    game()->OnConfirmBack();  // and the quit question's confirm, had it been up
    world.Step(30);
    EXPECT_EQ(profile()->life(), lives);
    EXPECT_EQ(game()->phase(), c.phase);
    EXPECT_FALSE(Awake("Loading"));
}
INSTANTIATE_TEST_SUITE_P(WinOfferLoss, MenuQuitAtEnd, ::testing::Values(0, 1, 2));

TEST_F(LevelModule, TheWinPanelsButtonsLeaveOnceWhileTheInterstitialShows) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ge::ads::Sdk::SetLoadDelay(0.01);
    Common::AdMerger::Instance().Init();
    profile()->SetCurrentLevel(15);
    ASSERT_NO_FATAL_FAILURE(Play(15));
    auto interstitial = Common::AdMerger::Instance().GetAdsInterstitial("interstitial");
    ASSERT_TRUE(world.StepUntil([&] { return interstitial->IsLoad(); }, 300));
    ASSERT_NO_FATAL_FAILURE(Shoot(0, 2));
    ASSERT_EQ(game()->phase(), Phase::Won);
    ASSERT_TRUE(world.StepUntil([&] { return profile()->levelInfos[14].isPass; }, 400));
    world.log().Clear();

    game()->OnWinClose(true);  // next, then close, as two taps would
    game()->OnWinClose(true);
    ASSERT_TRUE(world.StepUntil([] { return ge::ads::Sdk::FullScreenShown(); }, 120));
    ASSERT_TRUE(ge::ads::Sdk::TapClose());
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    int leaves = 0;
    for (const std::string& line : world.log().lines())
        leaves += line.find("onNextLevel") != std::string::npos;
    EXPECT_EQ(leaves, 1);
    ge::ads::Sdk::Reset();
}

// The win is written when the board empties, so a program killed during the
// win effect keeps it; bubbles that were still falling then score as they
// land, during the effect, and the record and stars follow them.
TEST_F(LevelModule, AWinsRecordHoldsTheScoreOfTheBubblesThatFellLast) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(1));
    ASSERT_NO_FATAL_FAILURE(Shoot(0, 2));
    ASSERT_EQ(game()->phase(), Phase::Won);
    ASSERT_TRUE(profile()->levelInfos[0].isPass) << "written with the win";
    // What a bubble landing during the effect posts.
    auto landed = std::make_shared<RareDaros::Quillory::Game::MapEvent>();
    landed->intValue = 1000;
    game()->OnScoreAddEvent(landed);
    ASSERT_TRUE(world.StepUntil([&] { return Shown("WinClearView"); }, 600));
    const Common::LevelInfo record = profile()->levelInfos[0];
    EXPECT_EQ(record.score, game()->gameInfo().score);
    EXPECT_EQ(record.starCount, game()->gameInfo().starCount());
    EXPECT_EQ(profile()->starCount(), record.starCount);
}

TEST_F(LevelModule, QuitBeforeTheFirstShotCostsNoLifeAfterItOne) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    const int lives = profile()->life();
    ASSERT_NO_FATAL_FAILURE(Play(1));
    game()->OnBack();
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    EXPECT_EQ(profile()->life(), lives);
    std::ifstream analytics(world.runtime().persistentDataPath() / "analytics.jsonl");
    std::stringstream sent;
    sent << analytics.rdbuf();
    EXPECT_NE(sent.str().find("level-001"), std::string::npos) << "no fail event";

    ASSERT_NO_FATAL_FAILURE(Play(1));
    ASSERT_NO_FATAL_FAILURE(Shoot(0, 10));  // a lone blue bubble: no match, shots left
    ASSERT_EQ(game()->phase(), Phase::Aiming);
    EXPECT_TRUE(profile()->hasBorrowLife());
    game()->OnBack();
    world.Step(1);
    game()->OnConfirmBack();
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    EXPECT_EQ(profile()->life(), lives - 1);
    EXPECT_FALSE(profile()->hasBorrowLife());
}

TEST_F(LevelModule, GoalPanelsFollowTheLevelOfEachWakeUp) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(1));
    EXPECT_EQ(game()->panelPassType(), 1);
    game()->OnBack();
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));

    ASSERT_NO_FATAL_FAILURE(Play(4));
    EXPECT_EQ(game()->panelPassType(), 0);
    EXPECT_FALSE(WidgetPath("BuyToContinueDragonView").empty());
    EXPECT_TRUE(WidgetPath("BuyToContinueClearView").empty());
}

TEST_F(LevelModule, AGuideLeftAwakeStillHandsTheLevelBack) {
    std::string modules;
    {
        std::ifstream in(world.contentDir() / "Resources/AppMeta/modules.xml");
        std::stringstream text;
        text << in.rdbuf();
        modules = text.str();
    }
    const std::string real = "RareDaros.Quillory.Guide.GuideModule";
    modules.replace(modules.find(real), real.size(), "Tests.StickyGuide");
    world.WriteContent("Resources/AppMeta/modules.xml", modules);
    ASSERT_NO_FATAL_FAILURE(Boot());
    Post(PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Guide", "start.add5"));
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Guide"); }, 60));

    ASSERT_NO_FATAL_FAILURE(Play(1));
    EXPECT_TRUE(game()->isControllable());
}

TEST_F(LevelModule, TheSharedVideoRewardsOnlyTheScreenThatAskedAndOnce) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ge::ads::Sdk::SetLoadDelay(0.01);
    Common::AdMerger::Instance().Init();
    auto gift = Common::AdMerger::Instance().GetAdsVideo("gift");
    // Another screen with its own pending flag.
    bool otherPending = false;
    int otherRewards = 0;
    ge::Connection other = gift->OnAdClosedWithReward.Connect([&] {
        if (std::exchange(otherPending, false))
            ++otherRewards;
    });
    ASSERT_NO_FATAL_FAILURE(ReachContinueOffer());
    ASSERT_TRUE(world.StepUntil([&] { return gift->IsLoad(); }, 300));

    otherPending = true;  // the other screen's video closes with its reward
    gift->OnAdClosedWithReward.Invoke();
    world.Step(2);
    EXPECT_EQ(otherRewards, 1);
    EXPECT_EQ(ShotsLeft(), 0);
    EXPECT_EQ(game()->phase(), Phase::NoShots);

    ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnAd"));
    ASSERT_TRUE(world.StepUntil([] { return ge::ads::Sdk::FullScreenShown(); }, 120));
    world.StepSeconds(6);  // the countdown to the reward
    ASSERT_TRUE(ge::ads::Sdk::TapClose());
    ASSERT_TRUE(world.StepUntil([&] { return game()->phase() == Phase::Aiming; }, 300));
    EXPECT_EQ(ShotsLeft(), 3);
    gift->OnAdClosedWithReward.Invoke();  // a second report of the same close
    world.Step(2);
    EXPECT_EQ(ShotsLeft(), 3);
    EXPECT_EQ(otherRewards, 1);
    ge::ads::Sdk::Reset();
}

TEST_F(LevelModule, AVideoClosingAfterTheOfferWasDeclinedContinuesNothing) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ge::ads::Sdk::SetLoadDelay(0.01);
    Common::AdMerger::Instance().Init();
    auto gift = Common::AdMerger::Instance().GetAdsVideo("gift");
    ASSERT_NO_FATAL_FAILURE(ReachContinueOffer());
    ASSERT_TRUE(world.StepUntil([&] { return gift->IsLoad(); }, 300));
    ASSERT_TRUE(TapWhenShown("BuyToContinueClearView", "Content/BtnAd"));
    ASSERT_TRUE(world.StepUntil([] { return ge::ads::Sdk::FullScreenShown(); }, 120));

    game()->OnCloseCallback();  // the offer declined while the video plays
    ASSERT_EQ(game()->phase(), Phase::Lost);
    world.StepSeconds(6);
    ASSERT_TRUE(ge::ads::Sdk::TapClose());
    world.Step(10);
    EXPECT_EQ(game()->phase(), Phase::Lost);
    EXPECT_EQ(ShotsLeft(), 0);
    EXPECT_FALSE(game()->isControllable());
    ge::ads::Sdk::Reset();
}

TEST_F(LevelModule, ABoosterTakenAndCancelledGivesItsCountBack) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    profile()->SetFireBubbleCount(2);
    ASSERT_NO_FATAL_FAILURE(Play(1));
    const int colour = game()->emitController()->GetCurrentEmitBubble()->GetBubbleType();

    game()->OnFireBubbleChoose();
    EXPECT_EQ(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), 25);
    EXPECT_EQ(profile()->fireBubbleCount(), 1);
    game()->OnRainbowBubbleChoose();  // one booster at a time
    EXPECT_EQ(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), 25);

    game()->OnCancelProps();
    EXPECT_EQ(profile()->fireBubbleCount(), 2);
    EXPECT_EQ(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), colour);

    profile()->SetLightningBubbleCount(0);  // none left: the shop's page instead
    game()->OnLightningBubbleChoose();
    EXPECT_EQ(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), colour);
}

// A booster taken from the stock and not fired is neither used nor lost
// when the level is left or played again; one fired is used.
TEST_F(LevelModule, ABoosterLoadedWhenTheLevelEndsGoesBackToTheStock) {
    struct Case {
        const char* name;
        std::function<void()> end;
        int stock;  // after, of 2 before the booster was taken
    } cases[] = {
        {"quit before the first shot",
         [this] {
             game()->OnBack();
             ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
         },
         2},
        {"played again", [] { game()->RestartGame(); }, 2},
        {"put to sleep",
         [this] {
             Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("Game"));
             world.Step(4);
         },
         2},
        {"fired", [this] { Shoot(1, 0); }, 1},
    };
    ASSERT_NO_FATAL_FAILURE(Boot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile()->SetRainbowBubbleCount(2);
        ASSERT_NO_FATAL_FAILURE(Play(3));
        game()->OnRainbowBubbleChoose();
        ASSERT_EQ(profile()->rainbowBubbleCount(), 1);
        c.end();
        EXPECT_EQ(profile()->rainbowBubbleCount(), c.stock);
        // Stored at once: the store says the same.
        EXPECT_EQ(ge::PlayerPrefs::GetInt("KEY_USERINFO_BUBBLE_COUNT_RAINBOW", -1), c.stock);
        world.Step(30);
        EXPECT_EQ(profile()->rainbowBubbleCount(), c.stock) << "given back once";
    }
}

// With none in stock the menu's item opens the shop's page for it; the pack
// bought there comes back to the level, and the booster is loaded and used.
TEST_F(LevelModule, ABoosterBoughtInTheShopFromTheLevelIsLoadedAndUsed) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    profile()->SetFireBubbleCount(0);
    profile()->SetCoin(1000);
    ASSERT_NO_FATAL_FAILURE(Play(3));
    game()->OnFireBubbleChoose();
    ASSERT_TRUE(world.StepUntil([&] { return Shown("FireBubbleShopView", "Content"); }, 600));
    world.StepSeconds(0.6);
    const int price = std::stoi(
        ui.TextOf(WidgetPath("FireBubbleShopView", "Content/ItemGroup/Item0/Button/Text")));
    ui.Tap(WidgetPath("FireBubbleShopView", "Content/ItemGroup/Item0/Button"));
    ASSERT_TRUE(world.StepUntil([&] { return !Awake("Shop"); }, 600));
    EXPECT_EQ(profile()->fireBubbleCount(), 1);
    EXPECT_EQ(profile()->coin(), 1000 - price);

    game()->OnFireBubbleChoose();
    EXPECT_EQ(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), 25);
    EXPECT_EQ(profile()->fireBubbleCount(), 0);
    const int shots = ShotsLeft();
    ASSERT_EQ(game()->phase(), Phase::Aiming);
    world.StepSeconds(1);
    Shoot(1, 0);
    EXPECT_EQ(ShotsLeft(), shots) << "a booster's shot costs no shot";
    EXPECT_EQ(profile()->fireBubbleCount(), 0) << "used, not given back";
    EXPECT_NE(game()->emitController()->GetCurrentEmitBubble()->GetBubbleType(), 25);
}

TEST_F(LevelModule, LevelZeroPlaysThreeOnTheFirstBackground) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(0));
    EXPECT_EQ(game()->gameInfo().currentLevel, 3);
    const std::string bg = WidgetPath("GameView", "Bg");
    ASSERT_FALSE(bg.empty());
    auto* renderer = ui.Find(bg)->GetComponent<ge::SpriteRenderer>();
    ASSERT_TRUE(renderer && renderer->sprite());
    EXPECT_EQ(renderer->sprite()->name(), "game_1");
}

TEST(LevelBackground, ByLevel) {
    const std::pair<int, int> table[] = {{1, 1},   {30, 1},  {31, 2},  {60, 2},  {61, 3}, {120, 4},
                                         {150, 5}, {151, 6}, {190, 6}, {191, 4}, {260, 4}};
    for (auto [level, background] : table)
        EXPECT_EQ(GameModule::BackgroundOf(level), background) << "level " << level;
}

TEST(LevelRowScroll, DurationByRows) {
    const struct {
        int from, to;
        float seconds;
    } table[] = {{10, 9, 0.2f}, {10, 7, 0.28f}, {10, 12, 0.32f}, {10, 4, 0.4f}, {10, 10, 0}};
    for (const auto& row : table)
        EXPECT_NEAR(GameModule::ScrollDuration(row.from, row.to), row.seconds, 1e-5)
            << row.from << " -> " << row.to;
}

TEST_F(LevelModule, ASecondWakeUpLoadsNoClipAgainAndRestartsTheMusic) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(1));
    const auto shot = PirnEngine::HotfixedObject::FindAudioClip("shot");
    const auto music = PirnEngine::HotfixedObject::FindAudioClip("musicNei");
    ASSERT_TRUE(shot && music);
    game()->OnBack();
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 600));
    PirnEngine::HotfixedObject::StopBgm();
    world.log().Clear();

    ASSERT_NO_FATAL_FAILURE(Play(1));
    EXPECT_EQ(PirnEngine::HotfixedObject::FindAudioClip("shot"), shot);
    EXPECT_EQ(PirnEngine::HotfixedObject::FindAudioClip("musicNei"), music);
    EXPECT_FALSE(world.log().Contains("Audios/bgMusic/musicNei"));
}

TEST_F(LevelModule, BackKeyDuringAShotDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(3));
    DragAndFire(1, 0);
    ASSERT_EQ(game()->phase(), Phase::Shot);
    world.log().Clear();
    ui.TapKey(ge::KeyCode::Escape);
    EXPECT_FALSE(world.log().Contains("key escape"));
    ASSERT_TRUE(world.StepUntil([&] { return game()->phase() != Phase::Shot; }, 1200));
}

TEST_F(LevelModule, ReleaseAfterARefusedAimFiresNothing) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(1));
    const ge::Vector2 cell = ScreenOfCell(0, 2);
    const ge::Vector2 emit = ScreenOf(game()->bubbleMap()->GetEmitPosition());
    ui.Down({cell.x, cell.y - 200});  // a good aim first
    // Then flat beside the launcher: the board refuses to aim there.
    ui.DragBy({emit.x + 400 - (cell.x), emit.y + 10 - (cell.y - 200)}, 3);
    ui.Release();
    world.Step(2);
    EXPECT_EQ(game()->phase(), Phase::Aiming);
    EXPECT_EQ(ShotsLeft(), 3);
}

TEST_F(LevelModule, SixVideoLoadFailuresGiveSixReloadsThreeSecondsApart) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(Play(1));
    std::vector<int> counts;
    for (int failure = 1; failure <= 7; ++failure) {
        game()->OnAdFailedToLoad();
        world.StepSeconds(2.9);
        EXPECT_EQ(game()->loadAdVideoCount(), failure - 1) << "reloaded before 3 s";
        world.StepSeconds(0.2);
        counts.push_back(game()->loadAdVideoCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
}

// The boot puts the map's sign-in away even when the module's wake-up has
// only just been posted: the module still loads then, and a sleep that
// reaches it loading is dropped (the module then wakes), so the boot waits
// for the load before its sleep.
class EarlySignSleep : public LevelModule, public ::testing::WithParamInterface<int> {};

TEST_P(EarlySignSleep, TheBootLeavesTheSignInAsleepAndItsScreenClosed) {
    // Signed in today: the map wakes no sign-in by itself.
    profile()->SetSignTime(ge::DateTime::Now().Ticks());
    world.runtime().LoadScene("Enter");
    ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Loading"); }, 1800));
    world.StepSeconds(1);
    ASSERT_FALSE(Awake("Sign"));
    Post(PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Sign"));
    world.Step(GetParam());
    ClosePopups();
    world.StepSeconds(1);
    EXPECT_FALSE(Awake("Sign"));
    EXPECT_FALSE(PirnEngine::HotfixedObject::IsWidgetActive("SignView"));
}

// Frames between the wake-up and the boot's closing of the popups.
INSTANTIATE_TEST_SUITE_P(FramesApart, EarlySignSleep, ::testing::Values(0, 1, 2, 5));

}  // namespace
}  // namespace leveltest
