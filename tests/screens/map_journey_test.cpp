// From the program's start to a level and back, as a player goes: the map
// after the curtain, a tap at level 1's disc, the pre-level popup's Start,
// the level won, and the map again with level 2 open, the pointer on it and
// its popup offered; that popup put away (its close button or the back key)
// and the map taking taps again; then level 2 lost, and the map again with
// a life less.
// (Playing a level itself is the level tests' matter; this is the road to
// it and back.)

#include "../e2e/level_fixture.h"

#include <string>

#include "gameengine/core/datetime.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"

namespace leveltest {
namespace {

using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallView;

const std::string kLevels =
    "Engine/UIRoot/NormalRoot/HallView/Scroll View/Viewport/Content/Levels/";

class MapJourney : public LevelWorld {
protected:
    static HallModule* hall() {
        auto meta = modules()->FindModuleMeta("Hall");
        return meta ? dynamic_cast<HallModule*>(meta->module.get()) : nullptr;
    }
    static std::string Anchor(int level) {
        return kLevels + "Level (" + std::to_string(level - 1) + ")";
    }
    // A tap at the level's disc on screen, then Start in its popup.
    void Choose(int level, const std::string& popup) {
        ui.Tap(Anchor(level));
        ASSERT_TRUE(world.StepUntil([&] { return Shown(popup + "View", "Content/Start"); }, 600))
            << "the tap opened no popup";
        world.StepSeconds(0.6);
        ui.Tap(WidgetPath(popup + "View", "Content/Start"));
        ASSERT_TRUE(StepUntilPhase(Phase::Aiming)) << "the level never became controllable";
        EXPECT_EQ(game()->gameInfo().currentLevel, level);
    }
    // The map is back and its wake-up sequence (if any) has opened the next popup.
    void BackOnTheMap() {
        ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Game"); }, 900));
        ASSERT_TRUE(world.StepUntil([&] { return !Awake("Loading"); }, 600));
    }
};

// How the player puts away the popup that the map opens for the next level.
struct PopupClose {
    const char* name;
    bool backKey;  // the back key's sleep, else the popup's close button
};

class MapJourneyClosing : public MapJourney, public ::testing::WithParamInterface<PopupClose> {};

TEST_P(MapJourneyClosing, AWonLevelOpensTheNextOnTheMapAndALostOneCostsALife) {
    // Level 2 (dragons) here: one shot that cannot free its dragon.
    WriteLevel(2, {{1, 3, 5, 4, 2, 1, 3, 5, 4, 2, 1, 3}, {6}}, 0, 1, 10, 20, 30);
    // Signed in today: the map's login offers no sign-in over the discs.
    profile()->SetSignTime(ge::DateTime::Now().Ticks());
    ASSERT_NO_FATAL_FAILURE(Boot());
    profile()->SetLife(5);
    const int lives = profile()->life();
    ASSERT_EQ(profile()->currentLevel(), 1);
    ASSERT_NO_FATAL_FAILURE(Choose(1, "StartClear"));
    DragAndFire(0, 2);
    ASSERT_TRUE(world.StepUntil([&] { return game()->phase() == Phase::Won; }, 1200));
    ASSERT_TRUE(TapWhenShown("WinClearView", "Content/BtnNext"));
    ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
    // The unlock effect plays, the pointer walks to level 2, its popup opens.
    ASSERT_TRUE(world.StepUntil([&] { return world.log().Contains("Hall: level 2 chosen"); }, 900));
    HallView& view = *hall()->hallView();
    ASSERT_TRUE(view.ItemOf(2));
    ge::Transform* passSign = view.ItemOf(2)->transform()->Find("PassSign");
    ASSERT_TRUE(passSign);
    EXPECT_TRUE(passSign->Find("1")->gameObject()->activeSelf()) << "level 2 is open";
    EXPECT_TRUE(view.ItemOf(1)->transform()->Find("PassSign/2")->gameObject()->activeSelf())
        << "level 1 is passed";
    const ge::Vector3 pointer = ui.Find(kLevels + "Pointer")->transform()->localPosition();
    EXPECT_FLOAT_EQ(pointer.x, view.AnchorOf(2).x);
    EXPECT_FLOAT_EQ(pointer.y, view.AnchorOf(2).y + (hall()->HasGift(2) ? 100.0f : 0.0f));

    // The popup put away, the map takes taps again: level 2's disc opens it anew.
    ASSERT_TRUE(world.StepUntil([&] { return Shown("StartDragonView", "Content/Close"); }, 600));
    world.StepSeconds(0.6);
    if (GetParam().backKey)
        Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("StartDragon", "key_escape"));
    else
        ui.Tap(WidgetPath("StartDragonView", "Content/Close"));
    ASSERT_TRUE(world.StepUntil([&] { return !Awake("StartDragon"); }, 120));
    world.StepSeconds(1);  // the slide out, then the mask's fade
    EXPECT_FALSE(Shown("StartDragonView"));
    EXPECT_FALSE(ui.IsActive("Engine/UIRoot/ModalRoot/Mask")) << "a mask over no popup";
    ASSERT_NO_FATAL_FAILURE(Choose(2, "StartDragon"));

    // Level 2 lost (its hint panel was put away on the way to aiming).
    DragAndFire(1, 6);
    ASSERT_TRUE(world.StepUntil([&] { return game()->phase() == Phase::NoShots; }, 1200));
    ASSERT_TRUE(TapWhenShown("BuyToContinueDragonView", "Content/BtnClose"));
    ASSERT_TRUE(world.StepUntil([&] { return Awake("LoseDragon"); }, 300));
    world.StepSeconds(0.5);
    ASSERT_TRUE(TapWhenShown("LoseDragonView", "Content/Close"));
    ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
    EXPECT_EQ(profile()->life(), lives - 1);
    EXPECT_EQ(profile()->currentLevel(), 2);
    world.StepSeconds(1);
    EXPECT_FALSE(Awake("StartDragon")) << "after a loss the map offers no popup by itself";
    EXPECT_TRUE(hall()->isWakeUp());
}

INSTANTIATE_TEST_SUITE_P(PopupClosed, MapJourneyClosing,
                         ::testing::Values(PopupClose{"ByItsCloseButton", false},
                                           PopupClose{"ByTheBackKey", true}),
                         [](const ::testing::TestParamInfo<PopupClose>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace leveltest
