// The level's panels on their shipped templates, driven by taps: the
// continue offer (its message, free sign or price, video button, and a close
// that runs once per show), the booster strip (one text per booster), and the
// level-2 hint (two ways out, the callback once, the tutorial put to sleep
// only by the root).

#include <gtest/gtest.h>

#include <string>

#include "game/level/buy_to_continue_view.h"
#include "game/level/cancel_props_view.h"
#include "game/level/game_view.h"
#include "game/level/guide_sign_view.h"
#include "game/level/mask_view.h"
#include "gameengine/canvas/button.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using namespace RareDaros::Quillory::Game;
using PirnEngine::HotFixedBaseView;

class ContinuePanel : public HudWorld, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        root = std::string("Engine/UIRoot/ModalRoot/") + GetParam();
        view = HotFixedBaseView::Create<BuyToContinueView>(Load(GetParam()));
    }
    std::string Path(const std::string& part) const { return root + "/" + part; }
    void Show() {
        view->Show(
            3, [this] { ++continued; }, [this] { ++watched; }, [this] { ++closed; });
        world.Step();
    }

    std::string root;
    std::unique_ptr<BuyToContinueView> view;
    int continued = 0, watched = 0, closed = 0;
};

TEST_P(ContinuePanel, TheMessageCountsTheDragonsLeft) {
    Show();
    EXPECT_TRUE(ui.IsActive(root));
    EXPECT_EQ(ui.TextOf(Path("Content/Text")), "Only 3 baby dragons left to rescue!");
}

TEST_P(ContinuePanel, FreeSignOrPriceAndTheVideoButtonsLook) {
    Show();
    for (bool free : {true, false, true}) {
        SCOPED_TRACE(free);
        view->SetFree(free);
        EXPECT_EQ(ui.IsActive(Path("Content/BtnContinue/Free")), free);
        EXPECT_EQ(ui.IsActive(Path("Content/BtnContinue/Coin")), !free);
    }
    auto* ad = ui.Find(Path("Content/BtnAd"))->GetComponent<ge::Button>();
    for (bool enable : {false, true, false}) {
        SCOPED_TRACE(enable);
        view->SetAdButtonEnable(enable);
        EXPECT_EQ(ad->interactable(), enable);
        EXPECT_EQ(ui.IsActive(Path("Content/BtnAd/Light")), enable);
        EXPECT_EQ(ui.IsActive(Path("Content/BtnAd/Gray")), !enable);
    }
    // An unavailable video button does not answer.
    ui.Tap(Path("Content/BtnAd"));
    EXPECT_EQ(watched, 0);
    view->SetAdButtonEnable(true);
    ui.Tap(Path("Content/BtnAd"));
    EXPECT_EQ(watched, 1);
}

TEST_P(ContinuePanel, ContinueLeavesItOpenAndCloseRunsOncePerShow) {
    Show();
    ui.Tap(Path("Content/BtnContinue"));
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(ui.IsActive(root)) << "the module closes it";

    ui.Tap(Path("Content/BtnClose"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ui.IsActive(root));
    // A second close before the next show does nothing.
    ui.Find(Path("Content/BtnClose"))->GetComponent<ge::Button>()->onClick().Invoke();
    EXPECT_EQ(closed, 1);

    Show();
    ui.Tap(Path("Content/BtnClose"));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(watched, 0);
}

INSTANTIATE_TEST_SUITE_P(Goals, ContinuePanel,
                         ::testing::Values("BuyToContinueDragonView", "BuyToContinueClearView",
                                           "BuyToContinueBossView"));

// The two panels that live inside the level screen.
class LevelPanels : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        screen = HotFixedBaseView::Create<GameView>(Load("GameView"));
        screen->Show();
        world.Step();
    }
    static std::string Path(const std::string& part) {
        return "Engine/UIRoot/NormalRoot/GameView/" + part;
    }

    std::unique_ptr<GameView> screen;
};

TEST_F(LevelPanels, TheBoosterStripShowsTheTextOfTheLoadedBooster) {
    auto* strip = screen->GetChildView<CancelPropsView>("CancelPropsView");
    auto shown = [&] {
        std::string s;
        for (const char* text : {"Text0", "Text1", "Text2"})
            s += ui.IsActive(Path("CancelPropsView/Content/") + text) ? '1' : '0';
        return s;
    };
    struct Step {
        int bubbleType;
        const char* texts;
    };
    // Rainbow 24, fire 25, lightning 13; any other code keeps the texts.
    const Step steps[] = {{13, "001"}, {25, "010"}, {1, "010"}, {24, "100"}, {5, "100"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bubbleType);
        strip->Show(s.bubbleType);
        EXPECT_TRUE(ui.IsActive(Path("CancelPropsView")));
        EXPECT_EQ(shown(), s.texts);
    }
    ui.Tap(Path("CancelPropsView/Content/BtnCancel"));  // no listener yet: nothing
    int cancelled = 0;
    strip->OnCancel = [&] { ++cancelled; };
    ui.Tap(Path("CancelPropsView/Content/BtnCancel"));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(ui.TextOf(Path("CancelPropsView/Content/Text1")), "Fire bubble loaded");
}

TEST_F(LevelPanels, TheHintClosesEitherWayAndCallsBackOnce) {
    struct Case {
        const char* way;
        bool byRoot;
    };
    RecordModuleEvents();
    for (const Case c : {Case{"root", true}, Case{"confirm", false}}) {
        SCOPED_TRACE(c.way);
        moduleEvents.clear();
        auto* hint = screen->GetChildView<GuideSignView>("GuideSignView");
        int calls = 0;
        hint->Show([&] { ++calls; });
        world.Step();
        ASSERT_TRUE(ui.IsActive(Path("GuideSignView")));
        if (c.byRoot)
            ui.TapAt({6, 6});  // the dimmed screen around the panel
        else
            ui.Tap(Path("GuideSignView/Content/BtnConfirm"));
        world.Step();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ui.IsActive(Path("GuideSignView")));
        EXPECT_EQ(moduleEvents,
                  c.byRoot ? std::vector<std::string>{"Guide 1"} : std::vector<std::string>{});
        // The callback is gone: the buttons again run nothing.
        ui.Find(Path("GuideSignView"))->GetComponent<ge::Button>()->onClick().Invoke();
        ui.Find(Path("GuideSignView/Content/BtnConfirm"))
            ->GetComponent<ge::Button>()
            ->onClick()
            .Invoke();
        EXPECT_EQ(calls, 1);
        world.Step();  // what those clicks posted lands before the next case
    }
}

// Level 2 shows its hint while the board's input mask is still up (the mask
// closes only once the hint is gone): the hint must take the taps.
TEST_F(LevelPanels, TheHintShownOverTheInputMaskTakesTheTap) {
    auto* mask = screen->GetChildView<MaskView>("MaskView");
    auto* hint = screen->GetChildView<GuideSignView>("GuideSignView");
    int masked = 0, calls = 0;
    mask->OnClick = [&] { ++masked; };
    mask->Show();
    world.Step();
    hint->Show([&] { ++calls; });
    world.Step();
    ui.Tap(Path("GuideSignView/Content/BtnConfirm"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(masked, 0);
    EXPECT_FALSE(ui.IsActive(Path("GuideSignView")));
}

TEST_F(LevelPanels, AHintCallbackThatShowsTheHintAgainKeepsItsNewCallback) {
    auto* hint = screen->GetChildView<GuideSignView>("GuideSignView");
    int second = 0;
    hint->Show([&] { hint->Show([&] { ++second; }); });
    world.Step();
    ui.Tap(Path("GuideSignView/Content/BtnConfirm"));
    EXPECT_TRUE(ui.IsActive(Path("GuideSignView")));
    ui.Tap(Path("GuideSignView/Content/BtnConfirm"));
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(ui.IsActive(Path("GuideSignView")));
}

}  // namespace
}  // namespace hudtest
