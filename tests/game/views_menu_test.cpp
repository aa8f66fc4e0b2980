// The level's menu and input mask on their shipped templates: the count
// display, the items' own actions, locks and tutorial raise, the pause
// sub-menu's fly-out and fold, and the toggles' volumes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/mask_view.h"
#include "game/level/menu_view.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "ui/tabs/tabs.h"
#include "views_fixture.h"

namespace {

using RareDaros::Quillory::Game::MaskView;
using RareDaros::Quillory::Game::MenuView;

// Starts each test with a shown menu that has run one frame and whose pause sub-menu is still
// folded.
class MenuViewTest : public viewstest::ViewsScene {
protected:
    void SetUp() override {
        // The base set-up has to come first: Panel instantiates under manager->normalRoot, which
        // is null until the scene is loaded.
        ViewsScene::SetUp();
        menu = Panel<MenuView>("Prefabs/Game/MenuView");
        menu->Show();
        world.Step();
    }
    // Reads the position relative to the parent, which also works for hidden nodes; the pause
    // tests rely on that to record places before the menu opens.
    ge::Vector3 LocalPosition(const std::string& path) {
        return Node(*menu, path)->transform()->localPosition();
    }
    float BgAlpha() { return Node(*menu, "SecondMenuBg")->GetComponent<ge::Image>()->color().a; }
    MenuView* menu = nullptr;
};

// One item's node name and its MenuView members, held as member pointers so that a single test
// body can run for all three items. The action is a pointer to a data member, so a test assigns to
// it through menu->*item.action.
struct ItemCase {
    const char* node;
    void (MenuView::*setCount)(int);
    void (MenuView::*setConfig)(int, int, bool);
    void (MenuView::*raise)();
    void (MenuView::*revert)();
    ge::Action<> MenuView::*action;
};

// The order matters: the tap test pairs these entries by index with its own list of rainbow, fire
// and lightning.
const ItemCase kItems[] = {
    {"ItemRainbow", &MenuView::SetRainbowCount, &MenuView::SetRainbowConfig,
     &MenuView::ShowRainbowItemToGuide, &MenuView::RevertRainbowItemFromGuide,
     &MenuView::OnItemRainbowChoose},
    {"ItemFire", &MenuView::SetFireCount, &MenuView::SetFireConfig, &MenuView::ShowFireItemToGuide,
     &MenuView::RevertFireItemFromGuide, &MenuView::OnItemFireChoose},
    {"ItemLightning", &MenuView::SetLightningCount, &MenuView::SetLightningConfig,
     &MenuView::ShowLightningItemToGuide, &MenuView::RevertLightningItemFromGuide,
     &MenuView::OnItemLightningChoose},
};

TEST_F(MenuViewTest, EachItemShowsItsCountAsTheTableSays) {
    struct Row {
        int count;
        const char* text;
        int fontSize;
        bool countShown, addShown, unlimitedShown;
    };
    // Text and font size are checked even where the text node is hidden: at 0 it holds a plus sign
    // while Add is shown, and at -1 it holds the infinity sign at size 40 while Unlimit is shown.
    // The row for 12 follows -1 on purpose of order: it passes only if the size returns to 35 and
    // Unlimit is switched off again.
    const Row rows[] = {
        {3, "3", 35, true, false, false},
        {0, "+", 35, false, true, false},
        {-1, "\u221e", 40, false, false, true},
        {12, "12", 35, true, false, false},
    };
    for (const ItemCase& item : kItems) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(item.node) + " count " + std::to_string(row.count));
            (menu->*item.setCount)(row.count);
            const std::string count = std::string(item.node) + "/Image/Count/";
            ge::GameObject* text = Node(*menu, count + "Text");
            EXPECT_EQ(text->GetComponent<ge::Text>()->text(), row.text);
            EXPECT_EQ(text->GetComponent<ge::Text>()->fontSize(), row.fontSize);
            // activeSelf reads the node's own flag, so the result does not depend on whether a
            // parent is hidden.
            EXPECT_EQ(text->activeSelf(), row.countShown);
            EXPECT_EQ(Node(*menu, count + "Add")->activeSelf(), row.addShown);
            EXPECT_EQ(Node(*menu, count + "Unlimit")->activeSelf(), row.unlimitedShown);
        }
    }
}

TEST_F(MenuViewTest, ATapRunsOnlyThatItemsActionAndALockedItemTakesNoTap) {
    std::vector<std::string> taps;
    menu->OnItemRainbowChoose = [&] { taps.push_back("rainbow"); };
    menu->OnItemFireChoose = [&] { taps.push_back("fire"); };
    menu->OnItemLightningChoose = [&] { taps.push_back("lightning"); };
    const char* names[] = {"rainbow", "fire", "lightning"};
    // All three actions are set throughout, so exactly one entry after a tap shows that the other
    // two stayed silent. The levels passed are 15, 17 and 19, and false leaves the item unlocked.
    for (int i = 0; i < 3; ++i) {
        (menu->*kItems[i].setConfig)(2, 15 + 2 * i, false);
        ui.Tap(PathOf(*menu, std::string(kItems[i].node) + "/Image"));
        // Stops the test before taps[0] is read from an empty list.
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_EQ(taps[0], names[i]);
        taps.clear();
    }
    // Locked: the lock with its level replaces the picture, and a tap there
    // chooses nothing.
    menu->SetFireConfig(5, 17, true);
    EXPECT_FALSE(Shown(*menu, "ItemFire/Image"));
    EXPECT_TRUE(Shown(*menu, "ItemFire/Lock"));
    // The lock's text comes from the second argument of SetFireConfig, here 17.
    EXPECT_EQ(Node(*menu, "ItemFire/Lock/Text")->GetComponent<ge::Text>()->text(), "17");
    ui.Tap(PathOf(*menu, "ItemFire/Lock"));
    EXPECT_TRUE(taps.empty());
    // The same call with false must undo the lock completely, bringing the picture back and hiding
    // the lock.
    menu->SetFireConfig(5, 17, false);
    EXPECT_TRUE(Shown(*menu, "ItemFire/Image"));
    EXPECT_FALSE(Shown(*menu, "ItemFire/Lock"));
    // Without an action a tap is harmless.
    menu->OnItemFireChoose = nullptr;
    ui.Tap(PathOf(*menu, "ItemFire/Image"));
    EXPECT_TRUE(taps.empty());
}

TEST_F(MenuViewTest, RaisingAboveTheOverlayTwiceAddsOneCanvasAndOneRaycasterAndRevertRemovesBoth) {
    for (const ItemCase& item : kItems) {
        SCOPED_TRACE(item.node);
        // Fetched once and kept, because raising and reverting change the components on this node
        // and not the node itself.
        ge::GameObject* node = Node(*menu, item.node);
        (menu->*item.raise)();
        (menu->*item.raise)();
        // Two raises must leave one canvas, so the second has to notice the first. The assertion
        // also guards the canvas reads that follow.
        ASSERT_EQ(node->GetComponents<ge::Canvas>().size(), 1u);
        EXPECT_TRUE(node->GetComponent<ge::Canvas>()->overrideSorting());
        EXPECT_EQ(node->GetComponent<ge::Canvas>()->sortingOrder(), 24);
        EXPECT_EQ(node->GetComponents<ge::GraphicRaycaster>().size(), 1u);
        // Still tappable while raised.
        bool tapped = false;
        // The lambda refers to a local of this pass, which is fine because an item is tapped only
        // within its own pass.
        menu->*item.action = [&] { tapped = true; };
        ui.Tap(PathOf(*menu, std::string(item.node) + "/Image"));
        EXPECT_TRUE(tapped);
        (menu->*item.revert)();
        // One revert is enough after two raises: raising is a state and not a count.
        EXPECT_EQ(node->GetComponent<ge::Canvas>(), nullptr);
        EXPECT_EQ(node->GetComponent<ge::GraphicRaycaster>(), nullptr);
    }
    // The light belongs to a single item, so lighting fire must leave rainbow dark.
    menu->ShowFireItemLight();
    EXPECT_TRUE(Shown(*menu, "ItemFire/Light"));
    EXPECT_FALSE(Shown(*menu, "ItemRainbow/Light"));
}

TEST_F(MenuViewTest, PauseUnfoldsTheEntriesFromTheStartPositionAndFoldsThemBackToTheirPlaces) {
    const char* entries[] = {"SecondMenu/Audio", "SecondMenu/Music", "SecondMenu/Quit"};
    // Recorded while the sub-menu is folded, these are the places the entries must reach on
    // unfolding and return to after folding.
    std::vector<ge::Vector3> places;
    for (const char* e : entries)
        places.push_back(LocalPosition(e));
    const ge::Vector3 start = LocalPosition("SecondMenu/StartPosition");
    ASSERT_FALSE(menu->secondMenuShown());

    menu->OnPauseClick();
    EXPECT_TRUE(Shown(*menu, "SecondMenu"));
    EXPECT_TRUE(Shown(*menu, "SecondMenuBg"));
    // No frame has run since the click, so the jump to the start position happens inside
    // OnPauseClick and not on the first animated frame.
    for (const char* e : entries)
        EXPECT_EQ(LocalPosition(e), start) << e;
    // Long enough for the whole unfold. Positions are then compared exactly, while the
    // background's alpha gets a small tolerance.
    world.StepSeconds(0.35);
    EXPECT_NEAR(BgAlpha(), 0.5f, 1e-4f);
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(LocalPosition(entries[i]), places[i]) << entries[i];

    // A tap on the background folds it.
    ui.Tap(PathOf(*menu, "SecondMenuBg"));
    // Folding is animated too: right after the tap the sub-menu is still visible, and it is hidden
    // only when the fold ends.
    EXPECT_TRUE(Shown(*menu, "SecondMenu"));
    world.StepSeconds(0.35);
    EXPECT_FALSE(Shown(*menu, "SecondMenu"));
    EXPECT_FALSE(Shown(*menu, "SecondMenuBg"));
    EXPECT_NEAR(BgAlpha(), 0.0f, 1e-4f);
    for (size_t i = 0; i < places.size(); ++i) {
        // Even hidden, the entries must be back at their places. If one stayed at the start
        // position, this check would fail before the next unfold begins.
        EXPECT_EQ(LocalPosition(entries[i]), places[i]) << entries[i];
        // activeSelf shows that the entries themselves were switched off, and are not just hidden
        // by their parent.
        EXPECT_FALSE(Node(*menu, entries[i])->activeSelf()) << entries[i];
    }

    // The pause button unfolds it again from the same places.
    ui.Tap(PathOf(*menu, "BtnPause"));
    world.StepSeconds(0.35);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(LocalPosition(entries[i]), places[i]) << entries[i];
        EXPECT_TRUE(Shown(*menu, entries[i])) << entries[i];
    }
}

TEST_F(MenuViewTest, ASecondPauseMidFadeCompletesItAndFoldsFromTheCompletedPlaces) {
    const char* entries[] = {"SecondMenu/Audio", "SecondMenu/Music", "SecondMenu/Quit"};
    std::vector<ge::Vector3> places;
    for (const char* e : entries)
        places.push_back(LocalPosition(e));
    menu->OnPauseClick();
    // Stops partway through the unfold, which the previous test allows 0.35 seconds to finish.
    world.StepSeconds(0.1);
    menu->OnPauseClick();
    // The unfold was brought to its end before the fold began.
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(LocalPosition(entries[i]), places[i]) << entries[i];
    // The fold has only begun, so the sub-menu still counts as shown until the next wait completes
    // it.
    EXPECT_TRUE(menu->secondMenuShown());
    world.StepSeconds(0.35);
    EXPECT_FALSE(menu->secondMenuShown());
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(LocalPosition(entries[i]), places[i]) << entries[i];

    // HideSecondMenu hides an open menu at once.
    menu->OnPauseClick();
    // Called with no frame after the click, so it must also cut short an unfold that has just
    // started, without waiting for a fold.
    menu->HideSecondMenu();
    EXPECT_FALSE(Shown(*menu, "SecondMenu"));
    EXPECT_FALSE(Shown(*menu, "SecondMenuBg"));
}

TEST_F(MenuViewTest, InitAudioKeepsAFullVolumeAndTurnsAnyOtherToZero) {
    struct Row {
        float stored;
        bool on;
        float after;
    };
    // Only a full volume counts as on. A stored 0.5 switches the toggle off and is written back as
    // 0, so what is heard agrees with what the toggle shows.
    const Row rows[] = {{1.0f, true, 1.0f}, {0.5f, false, 0.0f}, {0.0f, false, 0.0f}};
    auto* sfxTab = Node(*menu, "SecondMenu/Audio")->GetComponent<PirnEngine::TabWidget>();
    auto* musicTab = Node(*menu, "SecondMenu/Music")->GetComponent<PirnEngine::TabWidget>();
    // Runs all nine pairs, so a mix-up between sound and music shows wherever the two rows differ.
    for (const Row& sfx : rows) {
        for (const Row& music : rows) {
            SCOPED_TRACE("sfx " + std::to_string(sfx.stored) + " music " +
                         std::to_string(music.stored));
            // Written straight into the fake audio service that the audioManager static points to,
            // standing for volumes saved earlier.
            audio.sfx = sfx.stored;
            audio.music = music.stored;
            menu->InitAudio();
            EXPECT_EQ(sfxTab->isOn(), sfx.on);
            EXPECT_EQ(musicTab->isOn(), music.on);
            EXPECT_EQ(audio.sfx, sfx.after);
            EXPECT_EQ(audio.music, music.after);
            EXPECT_EQ(Node(*menu, "SecondMenu/Audio/On")->activeSelf(), sfx.on);
            EXPECT_EQ(Node(*menu, "SecondMenu/Music/Off")->activeSelf(), !music.on);
        }
    }
}

TEST_F(MenuViewTest, TheTogglesSetTheVolumesAndQuitRunsOnBack) {
    audio.sfx = audio.music = 1;
    // With both volumes at 1 the toggles start on, so the first tap on either one turns it off.
    menu->InitAudio();
    int backs = 0;
    menu->OnBack = [&] { ++backs; };
    menu->OnPauseClick();
    // Waits for the entries to arrive, because the driver taps them at their final places.
    world.StepSeconds(0.35);
    ui.Tap(PathOf(*menu, "SecondMenu/Audio"));
    EXPECT_EQ(audio.sfx, 0.0f);
    // Switching the sound off must leave the music volume alone.
    EXPECT_EQ(audio.music, 1.0f);
    EXPECT_TRUE(Shown(*menu, "SecondMenu/Audio/Off"));
    EXPECT_FALSE(Shown(*menu, "SecondMenu/Audio/On"));
    ui.Tap(PathOf(*menu, "SecondMenu/Music"));
    EXPECT_EQ(audio.music, 0.0f);
    // A second tap on the same toggle brings the volume back to 1.
    ui.Tap(PathOf(*menu, "SecondMenu/Audio"));
    EXPECT_EQ(audio.sfx, 1.0f);
    // Neither toggle may trigger the way back; only Quit does.
    EXPECT_EQ(backs, 0);
    ui.Tap(PathOf(*menu, "SecondMenu/Quit"));
    EXPECT_EQ(backs, 1);
}

TEST_F(MenuViewTest, TheMaskRunsItsClickOncePerTap) {
    auto* mask = Panel<MaskView>("Prefabs/Game/MaskView");
    mask->Show();
    int clicks = 0;
    ui.Tap(PathOf(*mask));  // no action yet: nothing happens
    mask->OnClick = [&] { ++clicks; };
    ui.Tap(PathOf(*mask));
    // A point near the corner of the screen, to show that the mask takes taps away from its centre
    // too. The total of 2 also proves that the tap made before the action was set is not replayed.
    ui.TapAt({20, 20});
    EXPECT_EQ(clicks, 2);
}

}  // namespace
