// End to end on the shipped content: the scene "Main" starts the engine,
// whose UI manager loads the test popup by name; the popup slides in from
// above, its close button is tapped by path, and it slides out and closes.
// A small offscreen window keeps the drawing quick.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "framework/core/internal_gobal_define.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/widget_animation.h"
#include "ui/views/hotfixed_view.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;

constexpr const char* kPopup = "Engine/UIRoot/ModalRoot/TestPopupView";

// The view a module would build on the popup: its button closes it.
class TestPopupView : public HotFixedView {
public:
    int closed = 0;

protected:
    void OnBindWidget() override {
        SetButtonListener("Content/BtnClose", [this] {
            Close(
                WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, [this] { ++closed; }, 26,
                0);
        });
    }
};

bool Near(ge::Color a, ge::Color b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f &&
           std::fabs(a.b - b.b) < 0.02f;
}

class MainSceneE2e : public ::testing::Test {
protected:
    MainSceneE2e()
        : world(ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR)}) {
        ResetUiStatics();
    }
    ~MainSceneE2e() override { ResetUiStatics(); }
    void SetUp() override {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 270, .height = 480});
        ge::PlayerPrefs::SetInt(RareDaros::I18n::I18n::KEY_LANGUAGE, 10);
        world.runtime().LoadScene("Main");
        world.Step(2);
        manager = dynamic_cast<UIManager*>(InternalGobalDefine::uimanager.load());
        ASSERT_TRUE(manager) << "the engine loaded the UI manager";
        ASSERT_EQ(manager->WidgetPath("TestPopupView"), "Prefabs/UI/TestPopupView")
            << "the development app read the widget path list";
    }
    ge::FrameImage Frame(const char* name) {
        auto& rs = *ge::RenderSystem::Of(world.runtime());
        rs.SaveScreenshot(world.folder() / (std::string(name) + ".png"));
        return rs.Capture();
    }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    UIManager* manager = nullptr;
};

TEST_F(MainSceneE2e, ThePopupSlidesInAndClosesFromItsButton) {
    const ge::FrameImage empty = Frame("empty");
    BaseWidget* popup = manager->LoadWidget("TestPopupView");
    auto view = HotFixedBaseView::Create<TestPopupView>(popup);
    view->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, 27, 0);
    EXPECT_TRUE(ui.IsActive(kPopup));
    EXPECT_EQ(ui.TextOf(std::string(kPopup) + "/Content/BtnClose/Text"), "Close");

    // Three quarters in, out-back has carried the panel past its place.
    world.StepSeconds(0.3);
    const ge::Rect moving = ui.ScreenRect(std::string(kPopup) + "/Content");
    const ge::FrameImage mid = Frame("mid");
    world.StepSeconds(0.3);
    const ge::Rect rest = ui.ScreenRect(std::string(kPopup) + "/Content");
    const ge::FrameImage still = Frame("rest");
    EXPECT_NEAR(rest.center().y, 240, 2) << "centred on the screen at rest";
    EXPECT_LT(moving.center().y, rest.center().y - 10);

    // Outside both panels the frames agree (the mask is up in both); just
    // under the panel's top edge at rest the mid frame still shows the mask.
    auto outsideBoth = [&](int x, int y) {
        ge::Vector2 p(static_cast<float>(x), static_cast<float>(y));
        return !moving.Contains(p) && !rest.Contains(p);
    };
    int compared = 0;
    for (int y = 2; y < 480; y += 17) {
        for (int x = 2; x < 270; x += 13) {
            if (!outsideBoth(x, y))
                continue;
            ++compared;
            EXPECT_TRUE(Near(mid.At(x, y), still.At(x, y))) << x << "," << y;
        }
    }
    EXPECT_GT(compared, 100);
    const int cx = static_cast<int>(rest.center().x);
    const int top = static_cast<int>(rest.yMax()) - 4;
    EXPECT_TRUE(Near(mid.At(cx, top), mid.At(2, 2))) << "mid: above the moving panel";
    EXPECT_FALSE(Near(still.At(cx, top), still.At(2, 2))) << "rest: the panel";
    EXPECT_TRUE(ui.IsActive("Engine/UIRoot/ModalRoot/Mask"));

    // The close button, tapped by path.
    ui.Tap(std::string(kPopup) + "/Content/BtnClose");
    EXPECT_TRUE(ui.IsActive(kPopup)) << "open while it slides out";
    // In-back: a short dip, then up and away.
    world.StepSeconds(0.35);
    EXPECT_GT(ui.ScreenRect(std::string(kPopup) + "/Content").center().y, rest.center().y + 100);
    world.StepSeconds(0.15);
    EXPECT_EQ(view->closed, 1);
    EXPECT_FALSE(ui.IsActive(kPopup));
    EXPECT_FALSE(manager->IsWidgetActive("TestPopupView"));
    EXPECT_TRUE(manager->modalWidgets().empty());
    world.StepSeconds(0.4);
    EXPECT_FALSE(ui.IsActive("Engine/UIRoot/ModalRoot/Mask"));
    const ge::FrameImage after = Frame("after");
    for (int y = 2; y < 480; y += 23)
        for (int x = 2; x < 270; x += 19)
            EXPECT_TRUE(Near(after.At(x, y), empty.At(x, y))) << x << "," << y;
}

}  // namespace
}  // namespace uitest
