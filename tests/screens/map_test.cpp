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

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/delegate.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Hall::HallDevelopment;
using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallView;

constexpr const char* kMap = "Engine/UIRoot/NormalRoot/HallView";

std::string AnchorPath(int level) {
    return std::string(kMap) + "/Scroll View/Viewport/Content/Levels/Level (" +
           std::to_string(level - 1) + ")";
}

int Int(const PirnEngine::EventMessagePtr& m, const char* key) {
    return m->Check(key) ? m->asInt() : -1;
}

ge::Action<> Callback(const PirnEngine::EventMessagePtr& m) {
    if (!m->Check("callback"))
        return nullptr;
    const auto* action = std::any_cast<ge::Action<>>(&m->current());
    return action ? *action : nullptr;
}

class MapScreen : public FlowWorld {
protected:
    MapScreen() = default;
    explicit MapScreen(const std::filesystem::path& saved) : FlowWorld(saved) {}
    void Start() {
        StartProgram();
        hall = Module<HallModule>("Hall");
        ASSERT_TRUE(hall && hall->hallView());
        world.StepSeconds(0.5);
        sent.clear();
    }
    HallView& view() { return *hall->hallView(); }
    // Sleeps the map and wakes it as the given screen does.
    void Wake(const char* text, int won = 0, bool passCurrent = false) {
        Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
        world.Step(2);
        sent.clear();
        auto evt = HotfixedObject::CreateModuleWakeUpEvent("Hall", text);
        evt->intValue = won;
        if (passCurrent)
            (*evt)["isPassCurrentLast"] = true;
        Post(evt);
    }
    std::vector<Sent> Popups() const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.type == ModuleEventType::WAKEUP && s.module.rfind("Start", 0) == 0)
                out.push_back(s);
        }
        return out;
    }
    // Whether the level's anchor is on screen (inside the viewport).
    bool OnScreen(int level) {
        const float centre = -view().content()->rect().height * 0 -
                             view().scrollRect()->viewport()->rect().height / 2 -
                             view().content()->anchoredPosition().y;
        const float half = view().scrollRect()->viewport()->rect().height / 2;
        return std::abs(view().AnchorOf(level).y - centre) < half;
    }

    HallModule* hall = nullptr;
};

// ---- wake-ups

struct WakeCase {
    const char* name;
    const char* text;
    int won;
    bool passCurrent;
    int current;  // the profile's current level at the wake-up
    int stars;
    const char* waitsFor;  // module whose "callback" the sequence waits for, or null
    int popup;             // level whose start popup opens in the end; 0: none
    bool sign;             // the sign-in is offered
    bool restored;         // the map stands where the player left it
    int centred;           // else the level it is centred on
};
void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class MapWakeUp : public MapScreen, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(MapWakeUp, PlacesTheMapThenPlaysWhatFollowsTheScreenItCameFrom) {
    const WakeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto user = UserInfo::GetInstance();
    user->SetLife(5);
    // Leave the map somewhere else than any level of the cases.
    user->SetCurrentLevel(120);
    view().SetPosition(120);
    const float left = view().content()->anchoredPosition().y;
    user->SetCurrentLevel(c.current);
    user->SetStarCount(c.stars);
    Wake(c.text, c.won, c.passCurrent);
    // The curtain goes once the pictures around the place are in.
    ASSERT_TRUE(
        world.StepUntil([&] { return !SentTo("Loading", ModuleEventType::SLEEP).empty(); }, 600));
    EXPECT_EQ(SentTo("Loading", ModuleEventType::SLEEP).size(), 1u);
    EXPECT_EQ(SentTo("User", ModuleEventType::WAKEUP).size(), 1u);
    if (c.restored)
        EXPECT_FLOAT_EQ(view().content()->anchoredPosition().y, left);
    else
        EXPECT_TRUE(OnScreen(c.centred)) << "centred on " << c.centred;
    world.StepSeconds(2.5);
    if (c.waitsFor) {
        EXPECT_TRUE(Popups().empty()) << "the sequence waits for the player";
        std::vector<Sent> woken = SentTo(c.waitsFor, ModuleEventType::WAKEUP);
        if (std::string(c.waitsFor) == "Guide") {
            // The star guide ends when the player opens the star chest.
            ASSERT_EQ(woken.size(), 1u);
            EXPECT_EQ(woken[0].stringValue, "star");
            hall->OnOpenStarReward();
            world.Step(2);
            woken = SentTo("StarReward", ModuleEventType::WAKEUP);
            EXPECT_TRUE(ge::PlayerPrefs::HasKey(HallModule::kStarGuideKey));
        }
        ASSERT_EQ(woken.size(), 1u);
        ge::Action<> done = Callback(woken[0].message);
        ASSERT_TRUE(done) << c.waitsFor << " got no callback";
        done();
        done();  // a second run changes nothing
        world.StepSeconds(2.5);
    }
    const std::vector<Sent> popups = Popups();
    if (c.popup) {
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(Int(popups[0].message, "level"), c.popup);
    } else {
        EXPECT_TRUE(popups.empty());
    }
    EXPECT_EQ(SentTo("Sign", ModuleEventType::WAKEUP).size(), c.sign ? 1u : 0u);
    EXPECT_TRUE(hall->isWakeUp());
}

INSTANTIATE_TEST_SUITE_P(
    Hall, MapWakeUp,
    ::testing::Values(
        WakeCase{"Login", "login", 0, false, 5, 0, nullptr, 0, true, false, 5},
        WakeCase{"UnknownTextIsALogin", "back", 0, false, 7, 0, nullptr, 0, true, false, 7},
        WakeCase{"Loss", "lose", 0, false, 5, 0, nullptr, 0, false, true, 0},
        WakeCase{"ReplayedWin", "pass", 3, false, 5, 0, nullptr, 4, false, true, 0},
        WakeCase{"CurrentWon", "pass", 4, true, 5, 0, nullptr, 5, false, false, 5},
        WakeCase{"LastLevelWon", "pass", 260, true, 260, 0, nullptr, 0, false, false, 260},
        WakeCase{"RatingAtEleven", "pass", 10, true, 11, 0, "Evaluate", 11, false, false, 11},
        WakeCase{"StarGuideAtTwenty", "pass", 6, true, 7, 20, "Guide", 7, false, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapScreen, AfterTheCurrentLevelIsWonThePointerMovesToTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(Start());
    UserInfo::GetInstance()->SetCurrentLevel(9);
    Wake("pass", 8, true);
    world.StepSeconds(0.3);
    ASSERT_TRUE(view().ItemOf(9));
    ge::Transform* pointer =
        ui.Find(std::string(kMap) + "/Scroll View/Viewport/Content/Levels/Pointer")->transform();
    EXPECT_FLOAT_EQ(pointer->localPosition().y,
                    view().AnchorOf(8).y + (hall->HasGift(8) ? HallView::kPointerGiftLift : 0));
    world.StepSeconds(2.5);
    EXPECT_FLOAT_EQ(pointer->localPosition().y,
                    view().AnchorOf(9).y + (hall->HasGift(9) ? HallView::kPointerGiftLift : 0));
    EXPECT_TRUE(ui.IsActive(AnchorPath(9)));
}

// ---- taps

TEST_F(MapScreen, ATapOnTheCurrentLevelsDiscOpensItsPopupAndALockedOneNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int current = UserInfo::GetInstance()->currentLevel();
    UserInfo::GetInstance()->SetLife(5);
    ui.Tap(AnchorPath(current + 1));
    world.Step(3);
    EXPECT_TRUE(Popups().empty());
    ui.Tap(AnchorPath(current));
    world.Step(3);
    const std::vector<Sent> popups = Popups();
    ASSERT_EQ(popups.size(), 1u) << "the input gate is open once the wake-up is done";
    EXPECT_EQ(Int(popups[0].message, "level"), current);
    world.StepUntil([&] { return HotfixedObject::IsWidgetActive("StartClearView"); }, 120);
    EXPECT_TRUE(HotfixedObject::IsWidgetActive("StartClearView"));
}

struct DevCase {
    const char* name;
    bool development;
};
class MapDevelopmentAids : public MapScreen, public ::testing::WithParamInterface<DevCase> {};

TEST_P(MapDevelopmentAids, ExistOnlyBehindTheDevelopmentSwitch) {
    world.runtime().Service<HallDevelopment>().enabled = GetParam().development;
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string clear = std::string(kMap) + "/Content/BtnClear";
    const std::string open = std::string(kMap) + "/Content/BtnOpen";
    EXPECT_EQ(ui.IsActive(clear), GetParam().development);
    EXPECT_EQ(ui.IsActive(open), GetParam().development);
    if (!GetParam().development)
        return;
    ui.Tap(open);
    EXPECT_EQ(UserInfo::GetInstance()->currentLevel(), HallModule::kDevelopmentLevel);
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
        MapRun first(saved.path());
        ASSERT_NO_FATAL_FAILURE(first.Start());
        first.view().SetPosition(150);
        left = first.view().content()->anchoredPosition().y;
        first.Wake("lose");  // the sleep before it stores the position
        first.world.StepSeconds(1);
    }
    MapRun second(saved.path());
    ASSERT_NO_FATAL_FAILURE(second.Start());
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
    EXPECT_EQ(WithSprites(), Loaded());
    ui.SaveScreenshot(ge::testing::PictureFolder() / "map-start.png");

    // Fling the map upwards (towards the last levels) for a while.
    std::set<int> seen;
    for (int frame = 0; frame < 900 && view().GroupOfPosition() < start + 4; ++frame) {
        view().scrollRect()->SetVelocity({0, -4000});
        world.Step();
        const std::set<int> loaded = Loaded();
        ASSERT_LE(loaded.size(), 3u) << "frame " << frame;
        for (int g : loaded)
            EXPECT_LE(std::abs(g - view().GroupOfPosition()), 1) << "frame " << frame;
        seen.insert(view().GroupOfPosition());
    }
    ASSERT_GE(view().GroupOfPosition(), start + 4) << "the map never got there";
    view().scrollRect()->StopMovement();
    world.StepSeconds(1.5);
    EXPECT_FALSE(Loaded().count(start)) << "the first pair was given up";
    EXPECT_TRUE(Loaded().count(view().GroupOfPosition()));
    EXPECT_EQ(WithSprites(), Loaded()) << "only marked pairs keep their pictures";
    ui.SaveScreenshot(ge::testing::PictureFolder() / "map-scrolled.png");
}

}  // namespace
}  // namespace flowtest
