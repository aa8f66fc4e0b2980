// The map and tutorial modules on the shipped program: the map's level
// choice by lock, lives and goal, a sleep before its choice, the level
// given for its first wake-up; the tutorial module's
// pages, each closing with the callback its waker kept, and a wake-up that
// waits for the page on screen.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "game/common/game_constant.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "game/level/guide_module.h"
#include "gameengine/core/runtime.h"
#include "screens/hall/hall_module.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::LevelData;
using RareDaros::Quillory::Common::LevelInfo;
using RareDaros::Quillory::Common::PassType;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallStartLevel;

// Check has to come first, because asInt takes no key and reads the value Check found. A missing
// key gives -1, which matches no real level or star count.
int Int(const PirnEngine::EventMessagePtr& m, const char* key) {
    return m->Check(key) ? m->asInt() : -1;
}

// The first level with each goal, from the shipped table.
int FirstLevelOf(int passType) {
    // Searches upwards, so the lowest level of that type wins. 260 is the last level these tests
    // treat as being on the map.
    for (int level = 1; level <= 260; ++level) {
        if (LevelData::GetPassType(level) == passType)
            return level;
    }
    // Marks the test as failed but still returns a valid level, so the caller can run on.
    ADD_FAILURE() << "no level of pass type " << passType;
    return 1;
}

class Map : public FlowWorld {
protected:
    void SetUp() override {
        StartProgram();
        hall = Module<HallModule>("Hall");
        // Module gives null both for an unknown module and for one of another class.
        ASSERT_TRUE(hall);
        // The map's own choice after the start-up: let it land, then forget it.
        world.StepSeconds(0.5);
        sent.clear();
    }
    // The popup wake-ups and shop wake-ups since the last clear.
    std::vector<Sent> Opened() const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            // rfind with position 0 is a "starts with" test: it accepts StartClear, StartBoss and
            // StartDragon, while the shop has to match in full.
            if (s.type == ModuleEventType::WAKEUP &&
                (s.module.rfind("Start", 0) == 0 || s.module == "Shop"))
                out.push_back(s);
        }
        return out;
    }

    HallModule* hall = nullptr;
};

struct ChooseCase {
    const char* name;
    int currentLevel, life;
    bool infiniteLife;
    int passType;       // of the chosen level; -1: the level above the current one
    const char* opens;  // null: nothing
    int level = -1;     // 0 or more: this level is chosen instead
};
// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const ChooseCase& c, std::ostream* os) {
    *os << c.name;
}

class MapLevelChoice : public Map, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(MapLevelChoice, OpensThePopupOfTheGoalOrTheLifeShop) {
    const ChooseCase& c = GetParam();
    // An explicit level wins, then a negative pass type, then the table. With a current level of
    // 30 and pass type -1 the choice is 31, one past the unlocked levels.
    const int chosen = c.level >= 0     ? c.level
                       : c.passType < 0 ? c.currentLevel + 1
                                        : FirstLevelOf(c.passType);
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    // The rows about goals and lives must not fail on the lock, so the current level is raised to
    // the chosen one where needed. The row above the current level keeps its 30, so that 31 stays
    // locked.
    user->SetCurrentLevel(c.passType < 0 ? c.currentLevel : std::max(c.currentLevel, chosen));
    user->SetLife(c.life);
    user->SetInfiniteLife(c.infiniteLife);
    // Level n is stored at index n - 1. Without the guard, level 0 would wrap to a huge index and
    // 261 would go past the levels of the map. The two stars are looked for in the popup's event
    // below.
    if (chosen >= 1 && chosen <= 260)
        user->levelInfos[static_cast<size_t>(chosen) - 1].starCount = 2;
    hall->OnLevelChoose(chosen);
    // A posted event is delivered at the bus's next update, so nothing can be read before the
    // world has stepped.
    world.Step(2);
    const std::vector<Sent> opened = Opened();
    if (!c.opens) {
        EXPECT_TRUE(opened.empty());
        return;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].module, c.opens);
    if (opened[0].module == "Shop") {
        EXPECT_EQ(opened[0].stringValue, "life");
    } else {
        EXPECT_EQ(Int(opened[0].message, "level"), chosen);
        EXPECT_EQ(Int(opened[0].message, "starsCount"), 2);
    }
}

// NoLife and NoLifeButInfinite differ in one flag only, and that flag decides between the shop and
// the popup. For BeyondTheMap the current level is set to max(260, 261) = 261, so the lock does
// not explain the refusal; the level's range does.
INSTANTIATE_TEST_SUITE_P(
    Hall, MapLevelChoice,
    ::testing::Values(ChooseCase{"Clear", 30, 5, false, PassType::ClearAllBubble, "StartClear"},
                      ChooseCase{"Boss", 30, 5, false, PassType::KillBoss, "StartBoss"},
                      ChooseCase{"Dragon", 30, 5, false, PassType::SaveDargon, "StartDragon"},
                      ChooseCase{"AboveTheCurrentLevel", 30, 5, false, -1, nullptr},
                      ChooseCase{"NoLife", 30, 0, false, PassType::KillBoss, "Shop"},
                      ChooseCase{"NoLifeButInfinite", 30, 0, true, PassType::KillBoss, "StartBoss"},
                      ChooseCase{"LevelZero", 260, 5, false, 0, nullptr, 0},
                      ChooseCase{"BeyondTheMap", 260, 5, false, 0, nullptr, 261}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Map, ASleepBeforeTheChoiceOpensNothing) {
    // The start-up leaves the map awake, so it is put to sleep first to make the next event a real
    // wake-up.
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(2);
    Post(HotfixedObject::CreateModuleWakeUpEvent("Hall", "pass"));
    world.Step(2);
    // Comes two steps after the wake-up, before the map has made its choice.
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    // Waits longer than the half second the other tests give the map for its choice, so a popup
    // that still came would be seen.
    world.StepSeconds(1);
    EXPECT_FALSE(hall->isWakeUp());
    EXPECT_TRUE(Opened().empty());
}

// The level of the program's start switch, given before the start.
class MapWithStartLevel : public FlowWorld {};

TEST_F(MapWithStartLevel, TheFirstWakeUpOpensItEvenLockedAndLaterOnesDoNot) {
    const int boss = FirstLevelOf(PassType::KillBoss);
    // Has to be set before the start, because the map's first wake-up uses it.
    world.runtime().Service<HallStartLevel>().level = boss;
    StartProgram();
    // Without this the test would not show that a locked level is opened.
    ASSERT_GT(boss, UserInfo::GetInstance()->currentLevel());
    world.StepSeconds(0.5);
    // `sent` is not cleared after the start here, since the popup may have been opened while
    // StartProgram was still stepping.
    std::vector<Sent> popups = SentTo("StartBoss", ModuleEventType::WAKEUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(Int(popups[0].message, "level"), boss);
    // Zero means that the level has been used up, so a later wake-up finds none.
    EXPECT_EQ(world.runtime().Service<HallStartLevel>().level, 0);

    const int current = UserInfo::GetInstance()->currentLevel();
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(2);
    sent.clear();
    Post(HotfixedObject::CreateModuleWakeUpEvent("Hall", "lose"));
    world.StepSeconds(0.5);
    for (const Sent& s : sent) {
        EXPECT_FALSE(s.type == ModuleEventType::WAKEUP && s.module.rfind("Start", 0) == 0)
            << "after a loss the map waits for the player; the switch's level went with the "
               "first wake-up (current level "
            << current << ")";
    }
}

// ---- the tutorial module

constexpr const char* kGuide = "Engine/UIRoot/ModalRoot/GuideView";

struct GuideCase {
    const char* name;
    const char* stringValue;
    // The level that asks for its page, in the rows that name no page by `stringValue`.
    int intValue;
    bool actionCallback;  // else a callback of another type
    const char* page;     // shown, or null: none
    const char* closeBy;  // the node a tap closes it by (under the page); null: none
    int runs;             // callback runs once it is closed
};
void PrintTo(const GuideCase& c, std::ostream* os) {
    *os << c.name;
}

class Guide : public FlowWorld, public ::testing::WithParamInterface<GuideCase> {
protected:
    // The lookup throws when the node does not exist, as before a page is loaded. That counts as
    // not shown, which lets the tests poll for a page while stepping.
    bool PageShown(const std::string& page) {
        try {
            return ui.IsActive(std::string(kGuide) + "/" + page);
        } catch (const std::exception&) {
            return false;
        }
    }
};

TEST_P(Guide, ShowsThePageOfItsWakeUpAndRunsTheKeptCallbackOnceWhenItCloses) {
    StartProgram();
    world.StepSeconds(1);  // the map's popup is up
    const GuideCase& c = GetParam();
    int runs = 0;
    auto evt = HotfixedObject::CreateModuleWakeUpEvent("Guide", c.stringValue);
    evt->intValue = c.intValue;
    // The stored value keeps its exact type. An ge::Action<> is run by the module, while a
    // std::function with the same body is not: level 3 gives one run with the first and none with
    // the second.
    if (c.actionCallback)
        evt->emplace("callback", ge::Action<>([&runs] { ++runs; }));
    else
        evt->emplace("callback", std::function<void()>([&runs] { ++runs; }));
    Post(evt);
    // A wake-up without a page shows nothing to wait for, so its end is recognised by the sleep
    // event recorded for the module.
    if (c.page)
        ASSERT_TRUE(world.StepUntil([&] { return PageShown(c.page); }, 600));
    else
        ASSERT_TRUE(
            world.StepUntil([&] { return !SentTo("Guide", ModuleEventType::SLEEP).empty(); }, 600));
    world.Step(4);
    if (c.page) {
        EXPECT_TRUE(Awake("Guide"));
        EXPECT_TRUE(PageShown(c.page));
        EXPECT_EQ(runs, 0) << "nothing runs while the page is up";
        if (c.closeBy) {
            // `closeBy` is appended unchanged and brings its own slash: "/BtnClose" leads to the
            // button below GuideLevelGiftView.
            ui.Tap(std::string(kGuide) + "/" + c.page + c.closeBy);
        } else {
            // A page that takes no taps: its waker puts it away.
            ui.Tap(std::string(kGuide) + "/" + c.page);
            world.Step(4);
            // The tap must have had no effect, so the sleep event posted next is what closes the
            // page.
            EXPECT_TRUE(PageShown(c.page));
            Post(HotfixedObject::CreateModuleSleepEvent("Guide"));
        }
        world.Step(4);
        EXPECT_FALSE(PageShown(c.page));
    }
    EXPECT_FALSE(Awake("Guide"));
    // Closing sends one sleep event, not two. For the page that takes no taps, it is the one
    // posted by this test.
    EXPECT_EQ(SentTo("Guide", ModuleEventType::SLEEP).size(), 1u);
    EXPECT_EQ(runs, c.runs);
    // A later page and its sleep run no callback of the first.
    Post(HotfixedObject::CreateModuleWakeUpEvent("Guide", "start.add5"));
    world.Step(4);
    Post(HotfixedObject::CreateModuleSleepEvent("Guide"));
    world.Step(4);
    EXPECT_FALSE(Awake("Guide"));
    EXPECT_EQ(runs, c.runs);
}

// A callback of the right type is not enough: the booster page and the second page of level 1
// close without running it. Level 2 has no page, yet its callback runs, so a caller waiting for it
// is not left hanging.
INSTANTIATE_TEST_SUITE_P(
    Guide, Guide,
    ::testing::Values(GuideCase{"LevelWithPage", "", 3, true, "GuideView1", "", 1},
                      GuideCase{"LevelWithoutPage", "", 2, true, nullptr, "", 1},
                      GuideCase{"LevelZero", "", 0, true, nullptr, "", 1},
                      GuideCase{"LevelGift", "levelGift", 0, true, "GuideLevelGiftView",
                                "/BtnClose", 1},
                      GuideCase{"BoosterPage", "start.add5", 0, true, "GuideChooseAdd5View", "", 0},
                      GuideCase{"SecondPageOfLevel1", "level1", 0, true, "GuideView2", nullptr, 0},
                      GuideCase{"CallbackOfAnotherType", "", 3, false, "GuideView1", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F may use this parameterised fixture as long as it does not call GetParam, which
// has no value here.
TEST_F(Guide, TheBoosterLevelsTeachTheirBoostersAndTheGiftPagePointsWhereItIsTold) {
    StartProgram();
    Post(HotfixedObject::CreateModuleWakeUpEvent("Guide", "star"));  // no position
    ASSERT_TRUE(world.StepUntil([&] { return PageShown("GuideLevelGiftView"); }, 600));
    auto* guide = Module<RareDaros::Quillory::Guide::GuideModule>("Guide");
    ASSERT_TRUE(guide);
    // Level and expected page index, counted from 0; -1 stands for a level without a page, such as
    // 20.
    const std::pair<int, int> pages[] = {{15, 14}, {17, 15}, {19, 16}, {20, -1}, {1, 0}, {221, 19}};
    for (const auto& [level, page] : pages)
        EXPECT_EQ(guide->PageOfLevel(level), page) << level;
    ge::GameObject* close = ui.Find(std::string(kGuide) + "/GuideLevelGiftView/BtnClose");
    ge::GameObject* hand = ui.Find(std::string(kGuide) + "/GuideLevelGiftView/Hand");
    // Without a position in the event the button sits at the origin and the hand one unit below
    // it.
    EXPECT_EQ(close->transform()->position(), ge::Vector3(0, 0, 0));
    EXPECT_EQ(hand->transform()->position(), ge::Vector3(0, -1, 0));
    Post(HotfixedObject::CreateModuleSleepEvent("Guide"));
    // The page has to be down before the next wake-up, or the wait for it would be met by the page
    // still showing.
    world.Step(4);

    auto gift = HotfixedObject::CreateModuleWakeUpEvent("Guide", "levelGift");
    gift->emplace("giftPosition", ge::Vector3(2, 3, 0));
    Post(gift);
    ASSERT_TRUE(world.StepUntil([&] { return PageShown("GuideLevelGiftView"); }, 600));
    // The pointers found during the first showing are read again, so the page object must outlive
    // its sleep. The hand keeps its distance: (2, 3, 0) for the button gives (2, 2, 0) for the
    // hand.
    EXPECT_EQ(close->transform()->position(), ge::Vector3(2, 3, 0));
    EXPECT_EQ(hand->transform()->position(), ge::Vector3(2, 2, 0));
}

// A page left open (the pre-level popup's booster page) while a level asks
// for its own: the level's page follows, and its callback still comes.
TEST_F(Guide, AWakeUpWhileAPageIsUpWaitsForItAndKeepsItsCallback) {
    StartProgram();
    world.StepSeconds(1);
    Post(HotfixedObject::CreateModuleWakeUpEvent("Guide", "start.superEmit"));
    ASSERT_TRUE(world.StepUntil([&] { return PageShown("GuideChooseSuperEmitView"); }, 600));
    int levelRuns = 0, noPageRuns = 0;
    auto level = HotfixedObject::CreateModuleWakeUpEvent("Guide");
    level->intValue = 3;
    level->emplace("callback", ge::Action<>([&] { ++levelRuns; }));
    Post(level);
    auto noPage = HotfixedObject::CreateModuleWakeUpEvent("Guide");
    // Level 2 has no page of its own, so this request waits behind level 3 with nothing to show
    // but a callback to run.
    noPage->intValue = 2;
    noPage->emplace("callback", ge::Action<>([&] { ++noPageRuns; }));
    Post(noPage);
    // Both requests have reached the module by now, and neither may replace the page on screen.
    world.Step(6);
    EXPECT_TRUE(PageShown("GuideChooseSuperEmitView"));
    EXPECT_FALSE(PageShown("GuideView1"));

    ui.Tap(std::string(kGuide) + "/GuideChooseSuperEmitView");
    EXPECT_TRUE(world.StepUntil([&] { return PageShown("GuideView1"); }, 60));
    // The level's page is up, but its callback belongs to the closing of that page, not to its
    // opening.
    EXPECT_EQ(levelRuns, 0);
    ui.SaveScreenshot(ge::testing::PictureFolder() / "guide-page.png");
    ui.Tap(std::string(kGuide) + "/GuideView1");
    world.Step(10);
    // One tap settles both requests: level 3's callback runs as its page closes, and level 2's
    // follows without a tap. With nothing left waiting, the module goes to sleep.
    EXPECT_EQ(levelRuns, 1);
    EXPECT_EQ(noPageRuns, 1);
    EXPECT_FALSE(Awake("Guide"));
}

}  // namespace
}  // namespace flowtest
