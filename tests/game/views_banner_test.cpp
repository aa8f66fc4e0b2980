// The level-goal banner and the quit confirmation on their shipped
// templates: the banner plays 0.4 s after it shows and its end callback runs
// once per showing however it ends; the dialog's confirmation runs once and
// only from its confirm button.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/level/pass_condition_view.h"
#include "game/level/quit_confirm_view.h"
#include "gameengine/anim/animation_state.h"
#include "gameengine/anim/skeleton_graphic.h"
#include "views_fixture.h"

namespace {

using RareDaros::Quillory::Game::PassConditionView;
using RareDaros::Quillory::Game::QuitConfirmView;

class BannerTest : public viewstest::ViewsScene {
protected:
    void SetUp() override {
        ViewsScene::SetUp();
        banner = Widget<PassConditionView>("PassConditionClearView");
    }
    bool Playing() {
        ge::TrackEntry* entry = banner->animUI()->animationState().GetCurrent(0);
        return entry && entry->animationName() == PassConditionView::kAnimationName;
    }
    PassConditionView* banner = nullptr;
};

TEST_F(BannerTest, EachGoalsWidgetPlaysTheBannerFigure) {
    for (const char* name :
         {"PassConditionClearView", "PassConditionBossView", "PassConditionDragonView"}) {
        SCOPED_TRACE(name);
        auto* view = Widget<PassConditionView>(name);
        int ends = 0;
        view->Show([&] { ++ends; });
        world.StepSeconds(0.3);
        EXPECT_EQ(view->animUI()->animationState().GetCurrent(0), nullptr);
        world.StepSeconds(0.2);
        ASSERT_NE(view->animUI()->animationState().GetCurrent(0), nullptr);
        EXPECT_FALSE(view->animUI()->animationState().GetCurrent(0)->loop());
        world.StepSeconds(2.5);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(view->activeSelf());
    }
}

// However the banner ends - played out, tapped, closed from outside or its
// routine stopped, before or after the figure starts - the level goes on
// exactly once and the banner is closed.
TEST_F(BannerTest, TheEndCallbackRunsOnceHoweverTheBannerEnds) {
    struct Row {
        const char* name;
        double at;  // seconds after Show
        std::function<void()> interrupt;
        bool figureStarted;
    };
    auto tap = [this] { ui.Tap(PathOf(*banner)); };
    auto close = [this] { banner->Close(); };
    auto stop = [this] { banner->StopOwnCoroutines(); };
    const Row rows[] = {
        {"played out", 0, nullptr, true},
        {"tap while waiting", 0.2, tap, false},
        {"tap while playing", 1.0, tap, true},
        {"closed while waiting", 0.2, close, false},
        {"closed while playing", 1.0, close, true},
        {"routine stopped while waiting", 0.2, stop, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int ends = 0;
        bool shownAtEnd = true;
        banner->Show([&] {
            ++ends;
            shownAtEnd = banner->activeSelf();
        });
        EXPECT_TRUE(banner->activeSelf());
        if (row.interrupt) {
            world.StepSeconds(row.at);
            EXPECT_EQ(Playing(), row.figureStarted);
            EXPECT_EQ(ends, 0);
            row.interrupt();
            EXPECT_EQ(ends, 1);
        }
        world.StepSeconds(3.0);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(shownAtEnd);
        EXPECT_FALSE(banner->activeSelf());
        // A stopped wait never starts the figure afterwards.
        if (!row.figureStarted)
            EXPECT_FALSE(Playing());
    }
}

TEST_F(BannerTest, SuccessiveShowingsEachEndOnceAndAnEarlierShowingEndsFirst) {
    std::string ends;
    for (char attempt : std::string("abc")) {
        banner->Show([&ends, attempt] { ends += attempt; });
        world.StepSeconds(attempt == 'b' ? 0.2 : 1.0);
        ui.Tap(PathOf(*banner));
    }
    world.StepSeconds(3.0);
    EXPECT_EQ(ends, "abc");

    // Shown again before the last one ended: that one ends first, once.
    ends.clear();
    banner->Show([&] { ends += 'x'; });
    world.StepSeconds(1.0);
    banner->Show([&] { ends += 'y'; });
    EXPECT_EQ(ends, "x");
    world.StepSeconds(0.3);
    EXPECT_FALSE(Playing());  // the new showing waits its own 0.4 s
    world.StepSeconds(3.0);
    EXPECT_EQ(ends, "xy");
    EXPECT_FALSE(banner->activeSelf());
}

class QuitConfirmTest : public viewstest::ViewsScene {
protected:
    void SetUp() override {
        ViewsScene::SetUp();
        dialog = Panel<QuitConfirmView>("Prefabs/Game/QuitConfirmView");
    }
    QuitConfirmView* dialog = nullptr;
};

TEST_F(QuitConfirmTest, OnlyConfirmRunsTheStoredConfirmationAndEveryButtonCloses) {
    struct Row {
        const char* button;
        int confirms;
    };
    const Row rows[] = {{"BtnCancel", 0}, {"Close", 0}, {"BtnConfirm", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        int confirms = 0;
        dialog->Show([&] { ++confirms; });
        EXPECT_TRUE(dialog->activeSelf());
        ui.Tap(PathOf(*dialog, row.button));
        EXPECT_FALSE(dialog->activeSelf());
        EXPECT_EQ(confirms, row.confirms);
    }
}

TEST_F(QuitConfirmTest, ACancelKeepsTheConfirmationUntilALaterShowReplacesIt) {
    std::string confirmed;
    dialog->Show([&] { confirmed += 'a'; });
    ui.Tap(PathOf(*dialog, "BtnCancel"));
    // Shown again with the same (plain) show: the stored one is still there.
    dialog->Show();
    ui.Tap(PathOf(*dialog, "BtnConfirm"));
    EXPECT_EQ(confirmed, "a");

    dialog->Show([&] { confirmed += 'b'; });
    ui.Tap(PathOf(*dialog, "Close"));
    dialog->Show([&] { confirmed += 'c'; });
    ui.Tap(PathOf(*dialog, "BtnConfirm"));
    EXPECT_EQ(confirmed, "ac");
}

}  // namespace
