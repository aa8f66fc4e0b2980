// The level map on the shipped program: what each kind of wake-up does (a
// table), a tap on a level's disc, the development aids and the switch that
// shows them, the position kept across a restart, and the background
// pictures loaded and given up in pairs as the map scrolls (with pictures
// for people to look at).

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "game/common/ad_merger.h"
#include "game/common/development_switch.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/delegate.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "map_fixture.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"
#include "ui/manager/ui_manager.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::DevelopmentSwitch;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallView;

// Each test starts the program, sets the profile to a chosen state, then sleeps and wakes the map
// or taps it, and judges the result by the messages recorded in `sent`, the active nodes and the
// profile. Wake clears the record before its message, so what is counted afterwards belongs to
// that wake-up. Stages that wait for the player are completed by running the callbacks carried in
// the recorded messages, often twice to prove that a repeat does nothing. Anchor names count from
// zero, so level 1 is "Level (0)". Baselines such as coins and the input gate are read before the
// wake-up and compared after it.
std::string AnchorPath(int level) {
    return std::string(kMap) + "/Scroll View/Viewport/Content/Levels/Level (" +
           std::to_string(level - 1) + ")";
}

// A missing key gives -1, which cannot be mistaken for a level number.
int Int(const PirnEngine::EventMessagePtr& m, const char* key) {
    return m->Check(key) ? m->asInt() : -1;
}

// Gives a null action when the key is missing or holds another type, so callers can assert on it.
ge::Action<> Callback(const PirnEngine::EventMessagePtr& m) {
    if (!m->Check("callback"))
        return nullptr;
    // The pointer form of any_cast returns null on a type mismatch where the value form would
    // throw.
    const auto* action = std::any_cast<ge::Action<>>(&m->current());
    return action ? *action : nullptr;
}

class MapScreen : public MapWorld {
protected:
    MapScreen() = default;
    explicit MapScreen(const std::filesystem::path& saved) : MapWorld(saved) {}
    // Sleeps the map and wakes it as the given screen does.
    void Wake(const char* text, int won = 0, bool passCurrent = false) {
        // PostWake puts the map to sleep first and then empties `sent`. The wait that follows ends
        // when the loading screen is told to sleep, so the map is placed when this returns.
        PostWake(text, won, passCurrent);
        WaitForPlacement();
    }
    std::vector<Sent> Popups() const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            // The prefix must stand at position 0. StartClear and StartDragon match, while
            // StarReward does not, because its fifth letter differs.
            if (s.type == ModuleEventType::WAKEUP && s.module.rfind("Start", 0) == 0)
                out.push_back(s);
        }
        return out;
    }
    // Whether the level's anchor is on screen (inside the viewport).
    bool OnScreen(int level) {
        // The view centre in content coordinates, where y falls downwards: with a viewport 960
        // high and the content at y 1000 it is -480 - 1000 = -1480. Anchors between -1960 and
        // -1000 are then on screen, both edges excluded.
        const float centre = -view().content()->rect().height * 0 -
                             view().scrollRect()->viewport()->rect().height / 2 -
                             view().content()->anchoredPosition().y;
        const float half = view().scrollRect()->viewport()->rect().height / 2;
        return std::abs(view().AnchorOf(level).y - centre) < half;
    }
};

// ---- wake-ups

struct WakeCase {
    const char* name;
    const char* text;
    // The level just played, sent as the message's intValue; 0 where no level was played.
    int won;
    // Whether the win was on the player's current level. When false, the key is left out of the
    // message altogether.
    bool passCurrent;
    int current;  // the profile's current level at the wake-up
    int stars;
    // Stages that wait for the player, in order: "star" (the star guide),
    // "gift" (the level-gift guide), "rate" (the rating request), "notice"
    // (a booster-unlocked notice, its panel named).
    std::vector<std::string> stages;
    int popup;      // level whose start popup opens in the end; 0: none
    bool sign;      // the sign-in is offered
    // When this is true the test compares the exact scroll offset and ignores `centred`, which the
    // table then leaves at 0.
    bool restored;  // the map stands where the player left it
    int centred;    // else the level it is centred on
};
void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kRewardPopup = "Engine/UIRoot/ModalRoot/LevelRewardView";

// Completes waiting stages by name and catches the callback of the latest coin flight.
// ListenForCoins must have run before a stage that pays coins.
class MapStages : public MapScreen {
protected:
    // Plays one waiting stage as the player (and the screen it opened) would.
    void Complete(const std::string& stage) {
        SCOPED_TRACE(stage);
        if (stage == "star") {
            // The record is not cleared between stages, so exactly one guide message may have been
            // sent since the wake-up.
            std::vector<Sent> guide = SentTo("Guide", ModuleEventType::WAKEUP);
            ASSERT_EQ(guide.size(), 1u);
            EXPECT_EQ(guide[0].stringValue, "star");
            // The star guide is answered by calling the map's own handler, which opens the chest.
            // The sequence then waits on the callback in the chest's message, not on one from the
            // guide.
            hall->OnOpenStarReward();
            world.Step(2);
            std::vector<Sent> chest = SentTo("StarReward", ModuleEventType::WAKEUP);
            ASSERT_EQ(chest.size(), 1u);
            EXPECT_TRUE(ge::PlayerPrefs::HasKey(HallModule::kStarGuideKey));
            RunTwice(Callback(chest[0].message));
        } else if (stage == "gift") {
            std::vector<Sent> guide = SentTo("Guide", ModuleEventType::WAKEUP);
            ASSERT_EQ(guide.size(), 1u);
            EXPECT_EQ(guide[0].stringValue, "levelGift");
            // The gift takes two answers: the guide's callback opens the reward popup, and its
            // confirm button sends the coins off. The stage ends only when the flight's callback
            // runs.
            RunTwice(Callback(guide[0].message));  // the player taps the box
            world.Step(3);
            ui.Tap(std::string(kRewardPopup) + "/Content/Coin/BtnConfirm");
            world.Step(2);
            ASSERT_TRUE(flown_) << "the coins fly";
            RunTwice(flown_);  // they arrive
            // Forgotten, so that a later stage cannot pass on this old flight.
            flown_ = nullptr;
        } else if (stage == "rate") {
            std::vector<Sent> rate = SentTo("Evaluate", ModuleEventType::WAKEUP);
            ASSERT_EQ(rate.size(), 1u);
            EXPECT_EQ(rate[0].stringValue, "guide");
            RunTwice(Callback(rate[0].message));
        } else {
            // For a notice the stage name is also the panel's name. It shares one popup with the
            // coin panel, which must stay hidden.
            ASSERT_TRUE(ui.IsActive(std::string(kRewardPopup) + "/Content/" + stage));
            EXPECT_FALSE(ui.IsActive(std::string(kRewardPopup) + "/Content/Coin"));
            ui.Tap(std::string(kRewardPopup) + "/Content/" + stage + "/BtnConfirm");
        }
    }
    // A failed assertion here leaves only this helper. Callers that must stop wrap their call in
    // ASSERT_NO_FATAL_FAILURE.
    static void RunTwice(const ge::Action<>& done) {
        ASSERT_TRUE(done) << "no callback";
        done();
        done();  // a second run changes nothing
    }
    // After the start-up, which makes the bus.
    void ListenForCoins() {
        coins_ = HotfixedObject::Subscribe(
            "uieffect.coin",
            PirnEngine::MessageAction(
                [this](const PirnEngine::EventMessagePtr& m) { flown_ = Callback(m); }));
    }
    // The handler writes into this fixture, so it is disconnected before the members go. A test
    // that never listened disconnects an empty connection.
    void TearDown() override { coins_.Disconnect(); }
    ge::Action<> flown_;
    ge::Connection coins_;
};

class MapWakeUp : public MapStages, public ::testing::WithParamInterface<WakeCase> {};

// The order is placement first, then each waiting stage, and the start popup last. No start popup
// may be sent while a stage is still unanswered.
TEST_P(MapWakeUp, PlacesTheMapThenPlaysWhatFollowsTheScreenItCameFrom) {
    const WakeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    ListenForCoins();
    auto user = UserInfo::GetInstance();
    user->SetLife(5);
    // Leave the map somewhere else than any level of the cases.
    user->SetCurrentLevel(120);
    // Level 120 is far from every level in the table, so a restored position cannot be confused
    // with a centred one.
    view().SetPosition(120);
    const float left = view().content()->anchoredPosition().y;
    // The profile must hold the case's values before the wake-up, as they stand for what the
    // finished level left behind.
    user->SetCurrentLevel(c.current);
    user->SetStarCount(c.stars);
    const int coins = user->coin();
    auto* manager =
        dynamic_cast<PirnEngine::UIManager*>(PirnEngine::InternalGobalDefine::uimanager.load());
    // The gate is a counter, so the test compares it with its value before the wake-up instead of
    // a fixed number.
    const int gate = manager->interactableCount();
    Wake(c.text, c.won, c.passCurrent);
    // The curtain goes once the pictures around the place are in.
    ASSERT_TRUE(
        world.StepUntil([&] { return !SentTo("Loading", ModuleEventType::SLEEP).empty(); }, 600));
    EXPECT_EQ(SentTo("Loading", ModuleEventType::SLEEP).size(), 1u);
    EXPECT_EQ(SentTo("User", ModuleEventType::WAKEUP).size(), 1u);
    // A restored map must match the old offset exactly. A centred one is only required to show the
    // level, because near the ends of the map the scroll is clamped and the level sits off centre.
    if (c.restored)
        EXPECT_FLOAT_EQ(view().content()->anchoredPosition().y, left);
    else
        EXPECT_TRUE(OnScreen(c.centred)) << "centred on " << c.centred;
    // Time for the sequence to reach its first waiting stage, or its final popup when nothing
    // waits.
    world.StepSeconds(2.5);
    for (const std::string& stage : c.stages) {
        EXPECT_TRUE(Popups().empty()) << "the sequence waits for the player at " << stage;
        ASSERT_NO_FATAL_FAILURE(Complete(stage));
        world.StepSeconds(1.5);
    }
    const std::vector<Sent> popups = Popups();
    if (c.popup) {
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(Int(popups[0].message, "level"), c.popup);
    } else {
        EXPECT_TRUE(popups.empty());
    }
    EXPECT_EQ(SentTo("Sign", ModuleEventType::WAKEUP).size(), c.sign ? 1u : 0u);
    const bool gift = std::find(c.stages.begin(), c.stages.end(), "gift") != c.stages.end();
    // Every callback was run twice, so an exact match also proves that the gift was paid only
    // once.
    EXPECT_EQ(user->coin(), coins + (gift ? HallModule::kLevelGiftCoins : 0));
    EXPECT_TRUE(hall->isWakeUp());
    EXPECT_EQ(manager->interactableCount(), gate) << "the input gate is open as before";
}

// Rows worth tracing: winning level 3 again with level 5 current restores the position and offers
// level 4. Winning level 10 with 11 now current plays the gift, then the rating, then offers 11.
// Winning 260 offers nothing, as no level follows it.
INSTANTIATE_TEST_SUITE_P(
    Hall, MapWakeUp,
    ::testing::Values(
        WakeCase{"Login", "login", 0, false, 5, 0, {}, 0, true, false, 5},
        WakeCase{"UnknownTextIsALogin", "back", 0, false, 7, 0, {}, 0, true, false, 7},
        WakeCase{"Loss", "lose", 0, false, 5, 0, {}, 0, false, true, 0},
        WakeCase{"ReplayedWin", "pass", 3, false, 5, 0, {}, 4, false, true, 0},
        WakeCase{"CurrentWon", "pass", 4, true, 5, 0, {}, 5, false, false, 5},
        WakeCase{"LastLevelWon", "pass", 260, true, 260, 0, {}, 0, false, false, 260},
        WakeCase{"GiftAndRatingAfterTen",
                 "pass",
                 10,
                 true,
                 11,
                 0,
                 {"gift", "rate"},
                 11,
                 false,
                 false,
                 11},
        WakeCase{"GiftAfterTwenty", "pass", 20, true, 21, 0, {"gift"}, 21, false, false, 21},
        WakeCase{"RainbowAfterFifteen",
                 "pass",
                 15,
                 true,
                 16,
                 0,
                 {"RainbowBubble"},
                 16,
                 false,
                 false,
                 16},
        WakeCase{
            "FireAfterSeventeen", "pass", 17, true, 18, 0, {"FireBubble"}, 18, false, false, 18},
        WakeCase{"LightningAfterNineteen",
                 "pass",
                 19,
                 true,
                 20,
                 0,
                 {"LightningBubble"},
                 20,
                 false,
                 false,
                 20},
        WakeCase{"StarGuideAtTwenty", "pass", 6, true, 7, 20, {"star"}, 7, false, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapScreen, ASleepWhileAStageWaitsStopsTheSequence) {
    ASSERT_NO_FATAL_FAILURE(Start());
    UserInfo::GetInstance()->SetCurrentLevel(16);
    UserInfo::GetInstance()->SetLife(5);
    Wake("pass", 15, true);
    world.StepSeconds(3);
    // The sleep must fall while the notice is waiting, or the rest would prove nothing.
    ASSERT_TRUE(ui.IsActive(std::string(kRewardPopup) + "/Content/RainbowBubble"));
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(2);
    // Cleared after the sleep, so only what the late tap causes is examined.
    sent.clear();
    ui.Tap(std::string(kRewardPopup) + "/Content/RainbowBubble/BtnConfirm");
    world.StepSeconds(3);
    EXPECT_TRUE(Popups().empty()) << "no level starts over the screen that came next";
}

TEST_F(MapScreen, AfterTheCurrentLevelIsWonThePointerMovesToTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(Start());
    UserInfo::GetInstance()->SetCurrentLevel(9);
    Wake("pass", 8, true);
    // Early enough to find the pointer still at the level just won; the longer wait further down
    // lets it finish its walk.
    world.StepSeconds(0.3);
    ASSERT_TRUE(view().ItemOf(9));
    ge::Transform* pointer =
        ui.Find(std::string(kMap) + "/Scroll View/Viewport/Content/Levels/Pointer")->transform();
    // The pointer stands higher over a level that has a gift, so the lift is worked out separately
    // for level 8 and level 9.
    EXPECT_FLOAT_EQ(pointer->localPosition().y,
                    view().AnchorOf(8).y + (hall->HasGift(8) ? HallView::kPointerGiftLift : 0));
    world.StepSeconds(2.5);
    EXPECT_FLOAT_EQ(pointer->localPosition().y,
                    view().AnchorOf(9).y + (hall->HasGift(9) ? HallView::kPointerGiftLift : 0));
    EXPECT_TRUE(ui.IsActive(AnchorPath(9)));
}

class MapGift : public MapStages, public ::testing::WithParamInterface<const char*> {};

TEST_P(MapGift, GivesTenCoinsByEitherButtonAndOpensOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ListenForCoins();
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(15);
    // A wake-up after a loss plays no stages and opens no popup, which leaves the map free for the
    // direct gift calls.
    Wake("lose");
    world.StepSeconds(1);
    const int coins = user->coin();
    // Level 15 is current, so the gift at 20 is out of reach while the one at 10 is open.
    hall->OnLevelGiftChoose(20);  // still locked
    world.Step(3);
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("LevelRewardView"));
    hall->OnLevelGiftChoose(10);
    world.Step(3);
    ASSERT_TRUE(HotfixedObject::IsWidgetActive("LevelRewardView"));
    EXPECT_EQ(ui.TextOf(std::string(kRewardPopup) + "/Content/Coin/BtnAd/Text"), "x2");
    // Stored as received before the player chooses: a kill now gives nothing twice.
    UserInfo::ResetInstance();
    // The reset drops the profile in memory, so this one is read back from storage. The old
    // pointer must not be used after it.
    user = UserInfo::GetInstance();
    EXPECT_TRUE(user->levelGiftInfos[0].hasReceive);
    ui.Tap(std::string(kRewardPopup) + "/" + GetParam());
    world.Step(2);
    ASSERT_TRUE(flown_) << "the coins fly";
    RunTwice(flown_);
    // Confirm and close pay the same amount, and the second run of the callback adds nothing.
    EXPECT_EQ(user->coin(), coins + HallModule::kLevelGiftCoins);
    world.StepSeconds(1);
    // The gift is already marked as received, so choosing it again must leave the popup shut.
    hall->OnLevelGiftChoose(10);
    world.Step(3);
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("LevelRewardView")) << "opened once only";
}

INSTANTIATE_TEST_SUITE_P(Hall, MapGift,
                         ::testing::Values("Content/Coin/BtnConfirm", "Content/Close"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Confirm" : "Close");
                         });

struct BannerCase {
    const char* name;
    int current;
    const char* text;
    bool adRemoved;
    // The two expectations differ for a win that has just brought the player to level 15: the
    // banner is held back at the wake-up, yet appears once the coin shop closes.
    bool shownAtWakeUp;
    bool shownAfterCoinShop;
};
void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.name;
}
class MapBanner : public MapScreen, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(MapBanner, ShowsFromLevelFifteenAndMakesWayForTheCoinShop) {
    const BannerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(c.current);
    user->SetIsAdRemove(c.adRemoved);
    Wake(c.text, c.current - 1, false);
    auto banner = RareDaros::Quillory::Common::AdMerger::Instance().GetAdsBanner("banner");
    // Waiting for the load first means that a hidden banner was held back on purpose and is not
    // merely late.
    ASSERT_TRUE(banner);
    // The banner loads 2 s after the wake-up, from the stand-in, in real time.
    ASSERT_TRUE(world.StepUntil([&] { return banner->IsLoad(); }, 900));
    world.Step(3);
    EXPECT_EQ(banner->IsShow(), c.shownAtWakeUp);
    Post(PirnEngine::EventMessage::Get("coinshop.show"));
    world.Step(2);
    EXPECT_FALSE(banner->IsShow()) << "the coin shop covers the map";
    Post(PirnEngine::EventMessage::Get("coinshop.hide"));
    world.Step(2);
    // Hiding the shop does not blindly show the banner: below level 15, or with ads removed, it
    // stays hidden.
    EXPECT_EQ(banner->IsShow(), c.shownAfterCoinShop);
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(2);
    EXPECT_FALSE(banner->IsShow()) << "the map takes its banner away when it sleeps";
}

INSTANTIATE_TEST_SUITE_P(
    Hall, MapBanner,
    ::testing::Values(BannerCase{"BelowFifteen", 14, "login", false, false, false},
                      BannerCase{"Fifteen", 15, "lose", false, true, true},
                      BannerCase{"FifteenJustReached", 15, "pass", false, false, true},
                      BannerCase{"AdsRemoved", 40, "login", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ages are hours before the fixed clock. A stored age of 0 means that a new window started at this
// very moment.
struct OfferCase {
    const char* name;
    double startHoursAgo;  // < 0: no start stored
    bool shown;
    double storedHoursAgo;  // the start kept afterwards
};
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}
class MapOffer : public MapScreen, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(MapOffer, AWindowOfADayThenADayWithout) {
    const OfferCase& c = GetParam();
    const ge::DateTime now(ge::DateTime::UnixEpochTicks + 1'700'000'000LL * 10'000'000);
    // The clock is fixed before the start-up and stays so to the end of the test, which lets tick
    // values be compared exactly.
    ge::ScopedNow clock(now);
    ASSERT_NO_FATAL_FAILURE(Start());
    // One tick is 100 nanoseconds, so an hour is 3,600 times 10,000,000 ticks.
    const int64_t hour = 36'000'000'000;
    if (c.startHoursAgo >= 0)
        ge::PlayerPrefs::SetString("LIMIT_TIME",
                                   std::to_string(now.Ticks() - int64_t(c.startHoursAgo * hour)));
    hall->StartTimeLimitedProductCountDown();
    world.Step(2);
    const std::string button = std::string(kMap) + "/Content/BtnTimeLimitedProduct";
    EXPECT_EQ(ui.IsActive(button), c.shown);
    // The stored start must be replaced only when a new window opens. A hidden offer keeps its old
    // start, so that the day without it can run out.
    EXPECT_EQ(ge::PlayerPrefs::GetString("LIMIT_TIME"),
              std::to_string(now.Ticks() - int64_t(c.storedHoursAgo * hour)));
    if (!c.shown)
        return;
    ui.Tap(button);
    world.Step(3);
    ASSERT_TRUE(HotfixedObject::IsWidgetActive("TimeLimitedProductView"));
    auto user = UserInfo::GetInstance();
    // Switched off beforehand, so finding it on later can only come from the purchase.
    user->SetInfiniteLife(false);
    const int coins = user->coin(), fire = user->fireBubbleCount();
    ui.Tap("Engine/UIRoot/ModalRoot/TimeLimitedProductView/Content/BtnBuy");
    // The store stand-in answers on its own thread, in real time.
    ASSERT_TRUE(world.StepUntil([&] { return user->coin() == coins + 100; }, 3000));
    EXPECT_EQ(user->fireBubbleCount(), fire + 3);
    EXPECT_TRUE(user->isAdRemove());
    EXPECT_TRUE(user->infiniteLife());
    // Infinite life ends exactly one hour after the fixed time of the purchase.
    EXPECT_EQ(user->infiniteTime(), now.Ticks() + hour);
    world.StepSeconds(1);
    EXPECT_FALSE(ui.IsActive(button));
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("TimeLimitedProductView"));
}

// The cycle is 48 hours: 23 is inside the first 24, so the offer shows and keeps its start; 30
// falls in the second day, so it is hidden; 49 is past both days, so a new window opens now.
INSTANTIATE_TEST_SUITE_P(Hall, MapOffer,
                         ::testing::Values(OfferCase{"FirstStart", -1, true, 0},
                                           OfferCase{"InsideTheWindow", 23, true, 23},
                                           OfferCase{"ThirtyHoursOld", 30, false, 30},
                                           OfferCase{"FortyNineHoursOld", 49, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- taps

TEST_F(MapScreen, ATapOnTheCurrentLevelsDiscOpensItsPopupAndALockedOneNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int current = UserInfo::GetInstance()->currentLevel();
    UserInfo::GetInstance()->SetLife(5);
    // The locked level is tapped first, while no popup message has been recorded since the start;
    // after the other tap an empty list could not be expected.
    ui.Tap(AnchorPath(current + 1));
    world.Step(3);
    EXPECT_TRUE(Popups().empty());
    ui.Tap(AnchorPath(current));
    world.Step(3);
    const std::vector<Sent> popups = Popups();
    ASSERT_EQ(popups.size(), 1u) << "the input gate is open once the wake-up is done";
    EXPECT_EQ(Int(popups[0].message, "level"), current);
    // The result of the wait is not used, because the check after it reports a popup that never
    // came.
    world.StepUntil([&] { return HotfixedObject::IsWidgetActive("StartClearView"); }, 120);
    EXPECT_TRUE(HotfixedObject::IsWidgetActive("StartClearView"));
}

struct DevCase {
    const char* name;
    bool development;
};
class MapDevelopmentAids : public MapScreen, public ::testing::WithParamInterface<DevCase> {};

TEST_P(MapDevelopmentAids, ExistOnlyBehindTheDevelopmentSwitch) {
    // Set before the start-up, so the map is built with the switch already in its final position.
    world.runtime().Service<DevelopmentSwitch>().enabled = GetParam().development;
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string clear = std::string(kMap) + "/Content/BtnClear";
    const std::string open = std::string(kMap) + "/Content/BtnOpen";
    EXPECT_EQ(ui.IsActive(clear), GetParam().development);
    EXPECT_EQ(ui.IsActive(open), GetParam().development);
    if (!GetParam().development)
        return;
    ui.Tap(open);
    EXPECT_EQ(UserInfo::GetInstance()->currentLevel(), HallModule::kDevelopmentLevel);
    // A throwaway key shows whether the clear button really empties the stored preferences.
    ge::PlayerPrefs::SetInt("probe", 1);
    ui.Tap(clear);
    EXPECT_FALSE(ge::PlayerPrefs::HasKey("probe"));
}

INSTANTIATE_TEST_SUITE_P(Hall, MapDevelopmentAids,
                         ::testing::Values(DevCase{"PlayersBuild", false},
                                           DevCase{"DevelopmentSwitch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- position across a restart

class MapRun : public MapScreen {
public:
    explicit MapRun(const std::filesystem::path& saved) : MapScreen(saved) {}
    // The test framework requires a body. An empty one lets the class be created by hand, twice
    // within one test.
    void TestBody() override {}
    using MapScreen::hall;
    using MapScreen::Start;
    using MapScreen::view;
    using MapScreen::Wake;
    using MapScreen::world;
};

TEST(MapRestart, TheMapStandsWhereThePlayerLeftItAfterARestart) {
    ge::testing::TempFolder saved;
    float left = 0;
    {
        // This run lives in its own scope, so the first program is fully gone before the second
        // opens the same folder.
        MapRun first(saved.path());
        ASSERT_NO_FATAL_FAILURE(first.Start());
        first.view().SetPosition(150);
        left = first.view().content()->anchoredPosition().y;
        first.Wake("lose");  // the sleep before it stores the position
        first.world.StepSeconds(1);
    }
    MapRun second(saved.path());
    ASSERT_NO_FATAL_FAILURE(second.Start());
    // Shows that the offset is not already the stored one, without which the final comparison
    // would prove nothing.
    EXPECT_NE(second.view().content()->anchoredPosition().y, left)
        << "a login centres on the current level";
    // What a wake-up after a loss restores is what the first run stored.
    second.view().SetLastPosition();
    EXPECT_FLOAT_EQ(second.view().content()->anchoredPosition().y, left);
}

// ---- backgrounds

class MapBackgrounds : public MapScreen {
protected:
    void SetUp() override {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    // Copied into a set, so that comparisons do not depend on the order in which pairs were
    // loaded.
    std::set<int> Loaded() {
        const auto& g = view().loadedGroups();
        return {g.begin(), g.end()};
    }
    // Pictures that hold a sprite, by group.
    std::set<int> WithSprites() {
        std::set<int> out;
        ge::Transform* bgs =
            ui.Find(std::string(kMap) + "/Scroll View/Viewport/Content/Bgs")->transform();
        for (int j = 0; j < bgs->childCount(); ++j) {
            auto* image = bgs->GetChild(j)->GetComponent<ge::Image>();
            // Two pictures make a group, and the last group takes any left over. With 10 groups,
            // pictures 0 and 1 belong to group 0, 18 and 19 to group 9, and a picture 20 would be
            // held to 9 as well.
            if (image && image->sprite())
                out.insert(std::min(j / 2, view().groupCount() - 1));
        }
        return out;
    }
};

TEST_F(MapBackgrounds, PairsAreLoadedAheadAndGivenUpBehindAsTheMapScrolls) {
    ASSERT_EQ(view().groupCount(), 10);
    const int start = view().GroupOfPosition();
    EXPECT_TRUE(Loaded().count(start));
    // The view's own list and the pictures that really hold a sprite must agree, so a pair can be
    // neither marked without pictures nor kept without a mark.
    EXPECT_EQ(WithSprites(), Loaded());
    ui.SaveScreenshot(ge::testing::PictureFolder() / "map-start.png");

    // Fling the map upwards (towards the last levels) for a while.
    std::set<int> seen;
    // Ends after four groups or 900 frames, whichever comes first; the assertion after the loop
    // tells the two apart.
    for (int frame = 0; frame < 900 && view().GroupOfPosition() < start + 4; ++frame) {
        // Set again on each frame, since the map's speed would otherwise fade or be lost while a
        // pair loads.
        view().scrollRect()->SetVelocity({0, -4000});
        world.Step();
        const std::set<int> loaded = Loaded();
        // At most the current pair and one neighbour on each side may be held, even in the middle
        // of a fling.
        ASSERT_LE(loaded.size(), 3u) << "frame " << frame;
        for (int g : loaded)
            EXPECT_LE(std::abs(g - view().GroupOfPosition()), 1) << "frame " << frame;
        seen.insert(view().GroupOfPosition());
    }
    ASSERT_GE(view().GroupOfPosition(), start + 4) << "the map never got there";
    view().scrollRect()->StopMovement();
    // Lets loads still under way finish, so the list and the sprites are compared at rest.
    world.StepSeconds(1.5);
    EXPECT_FALSE(Loaded().count(start)) << "the first pair was given up";
    EXPECT_TRUE(Loaded().count(view().GroupOfPosition()));
    EXPECT_EQ(WithSprites(), Loaded()) << "only marked pairs keep their pictures";
    ui.SaveScreenshot(ge::testing::PictureFolder() / "map-scrolled.png");
}

}  // namespace
}  // namespace flowtest
