/*
 * Drives a loaded UI scene through simulated pointer input and checks how scrolling, buttons, a
 * slider, a toggle and screenshots respond. The fixture opens a headless renderer, loads the scene
 * and steps the world before caching the scroll view and its content. Tests then act through the
 * UI driver in screen pixels and read results back from the components, with button clicks
 * collected in a shared list. Distances given in design units must first be converted to pixels,
 * and scroll end positions are compared only after motion has stopped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/scroll_rect.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/toggle.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace ge {
namespace {

constexpr const char* kContent = "Canvas/Scroll View/Viewport/Content";

// Valid indices run from 0 to 199; 7 gives a path ending in "/Button (7)".
std::string ButtonPath(int i) {
    return std::string(kContent) + "/Button (" + std::to_string(i) + ")";
}

// The UI test scene from the game's content, drawn by a quarter-size
// offscreen window (the canvas scaler maps the design onto it; drawing the
// full size every frame would only make the test slow).
class UiE2e : public ::testing::Test {
protected:
    UiE2e() : world(testing::WorldOptions{.contentDir = QL_CONTENT_DIR}) {}
    void SetUp() override {
        RenderSystem::Open(world.runtime(), {.headless = true, .width = 270, .height = 480});
        world.runtime().LoadScene("UITest");
        world.Step(2);
        scroll = ui.Find("Canvas/Scroll View")->GetComponent<ScrollRect>();
        content = ui.Find(kContent)->GetComponent<RectTransform>();
        ASSERT_TRUE(scroll && content);
    }
    // Lets inertia and the spring run out.
    void Settle() {
        // Both conditions are needed: velocity can be zero while the spring still moves the
        // content, so the position must also survive a whole step unchanged.
        for (int frame = 0; frame < 600; ++frame) {
            float y = content->anchoredPosition().y;
            world.Step();
            if (scroll->velocity() == Vector2::zero() && content->anchoredPosition().y == y)
                return;
        }
        FAIL() << "the scroll view did not settle in 10 s";
    }
    // Design units to screen pixels.
    float px(float units) {
        // At a screen height of 480, 700 units become 700 * 480 / 1920 = 175 pixels.
        return units * static_cast<float>(world.runtime().screen().height) / 1920.0f;
    }
    // Notes the button's clicks in `clicked`.
    void Clicks(int button) {
        // The index is captured by value because the parameter is gone by the time a click
        // arrives.
        ui.Find(ButtonPath(button))->GetComponent<Button>()->onClick().AddListener([this, button] {
            clicked.push_back(button);
        });
    }
    testing::World world;
    // Must stay declared after `world`, since members are built in declaration order and the
    // driver is constructed from it.
    testing::UiDriver ui{world};
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<int> clicked;
};

TEST_F(UiE2e, SceneShowsItsControlsAndTexts) {
    EXPECT_EQ(content->transform()->childCount(), 200);
    EXPECT_EQ(ui.TextOf(ButtonPath(7) + "/Text"), "Button 7 · 按钮 7");
    EXPECT_EQ(ui.TextOf("Canvas/TitleZh"), "交互测试：点一下按钮");
    EXPECT_TRUE(ui.IsActive(ButtonPath(199)));
    // 200 rows of 110 with spacing: the content is far taller than its view.
    EXPECT_GT(content->rect().height, 20000);
    Rect view = ui.ScreenRect("Canvas/Scroll View/Viewport");
    Rect first = ui.ScreenRect(ButtonPath(0));
    EXPECT_GE(first.yMax(), view.yMin());
    EXPECT_LE(first.yMax(), view.yMax());
    EXPECT_THROW(ui.Find("Canvas/Nothing here"), ArgumentException);
}

TEST_F(UiE2e, TappingAButtonRunsItsHandler) {
    Clicks(2);
    // The neighbour is recorded too, so a tap landing on the wrong row or reaching both would show
    // up in the list.
    Clicks(3);
    ui.Tap(ButtonPath(2));
    EXPECT_EQ(clicked, std::vector<int>{2});
}

TEST_F(UiE2e, DraggingScrollsAndSettlesInsideTheBounds) {
    Clicks(3);
    float start = content->anchoredPosition().y;
    ui.Press(ButtonPath(3));
    ui.DragBy({0, px(700)}, 14);
    ui.Release();
    EXPECT_TRUE(clicked.empty());  // a drag is no click
    // Content position is in design units, so the 175-pixel drag counts as 700 here; the check
    // leaves 100 units of slack.
    EXPECT_GT(content->anchoredPosition().y, start + 600);
    Settle();
    float n = scroll->verticalNormalizedPosition();
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 1);

    // Pulled past the top it springs back to the top exactly.
    scroll->SetVerticalNormalizedPosition(1);
    ui.Swipe(ButtonPath(0), {0, px(-500)});
    // Checked before settling, because the spring would already have removed the overshoot.
    EXPECT_LT(content->anchoredPosition().y, start);
    Settle();
    EXPECT_NEAR(content->anchoredPosition().y, start, 0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);

    // Flung at the bottom end it stays there.
    scroll->SetVerticalNormalizedPosition(0);
    world.Step();
    Rect view = ui.ScreenRect("Canvas/Scroll View/Viewport");
    ui.Swipe(ButtonPath(199), {0, px(600)}, 3);
    Settle();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    Rect last = ui.ScreenRect(ButtonPath(199));
    // The last row's lower edge may not sink below the viewport's, so the final button ends fully
    // scrolled in.
    EXPECT_GE(last.yMin(), view.yMin());
}

TEST_F(UiE2e, SwitchedOffEventSystemIgnoresTaps) {
    Clicks(1);
    EventSystem* es = EventSystem::current();
    ASSERT_TRUE(es);
    es->SetEnabled(false);
    ui.Tap(ButtonPath(1));
    // Taken while events are off, so exact equality proves the swipe moved nothing.
    float y = content->anchoredPosition().y;
    ui.Swipe(ButtonPath(1), {0, px(400)});
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(content->anchoredPosition().y, y);

    es->SetEnabled(true);
    ui.Tap(ButtonPath(1));
    // Exactly one entry also shows that the earlier tap was dropped, not queued until the system
    // came back on.
    EXPECT_EQ(clicked, std::vector<int>{1});
}

TEST_F(UiE2e, SliderAndToggleAnswerThePointer) {
    auto* slider = ui.Find("Canvas/Slider")->GetComponent<Slider>();
    auto* toggle = ui.Find("Canvas/Toggle")->GetComponent<Toggle>();
    EXPECT_EQ(slider->value(), 40);
    EXPECT_TRUE(toggle->isOn());

    Rect area = ui.ScreenRect("Canvas/Slider/Handle Slide Area");
    // Three quarters along the handle's area should read 75, clearly distinct from the initial 40.
    ui.TapAt({area.x + area.width * 0.75f, area.center().y});
    EXPECT_EQ(slider->value(), 75);
    ui.Tap("Canvas/Toggle");
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(UiE2e, ScreenshotIsWritten) {
    testing::TempFolder tmp;
    auto file = tmp.path() / "ui.png";
    ui.SaveScreenshot(file);
    std::ifstream in(file, std::ios::binary);
    // Zero-filled so that a missing or short file fails the comparison instead of reading
    // indeterminate bytes. A PNG's letters start at its second byte, hence the offset of 1.
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
}  // namespace ge
