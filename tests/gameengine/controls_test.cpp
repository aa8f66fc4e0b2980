/*
 * Drives buttons, toggles, sliders, scrollbars and scroll views with simulated pointer input, then
 * compares what they show and report with worked-out values. The fixtures place controls under one
 * canvas in a test world. Each test taps, drags or calls setters, steps frames where a control
 * reacts over time, and reads back tints, anchors or content positions. Listeners write to
 * strings, vectors and counters, so the order and number of notifications are checked as well as
 * the final state. The last test builds controls from template text instead of code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/scroll_rect.h"
#include "gameengine/canvas/scrollbar.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/toggle.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/scene_loader.h"
#include "ui_test_scene.h"

namespace ge {
namespace {

using uitest::Box;

// GoogleTest makes a new fixture object for each test, so nodes, selection and pointer state do
// not carry over from one test to the next. Within a test they do, which is why loops over cases
// reset or destroy what they share.
class ControlsTest : public ::testing::Test, public uitest::UiWorld {};

// ---- Button

TEST_F(ControlsTest, ButtonListenersChangedDuringAClickTakeEffectOnTheNext) {
    // duringA runs inside listener A on the first click. The two strings are the calls expected
    // from that click and from the one after it.
    struct Case {
        const char* name;
        std::function<void(Button::ButtonClickedEvent&, Action<>& a, Action<>& b)> duringA;
        std::string firstClick, secondClick;
    };
    // Both calls and c are captured by reference, so they are declared before the table and live
    // as long as it does.
    std::string calls;
    Action<> c = [&] { calls += "C"; };
    const Case cases[] = {
        {"A removes B", [](auto& ev, auto&, auto& b) { ev.RemoveListener(b); }, "AB", "A"},
        {"A removes itself", [](auto& ev, auto& a, auto&) { ev.RemoveListener(a); }, "AB", "B"},
        {"A removes all", [](auto& ev, auto&, auto&) { ev.RemoveAllListeners(); }, "AB", ""},
        {"A adds C", [&c](auto& ev, auto&, auto&) { ev.AddListener(c); }, "AB", "ABC"},
    };
    GameObject* go = Node("Btn", {100, 100, 200, 100});
    auto* button = go->AddComponent<Button>();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        button->onClick().RemoveAllListeners();
        // Limits the change to the first click, so the second click only shows its effect. For "A
        // removes B", the first click still gives "AB" although B is already removed when its turn
        // comes, and the second gives "A".
        bool once = false;
        // Both actions exist before either is filled, because A's body refers to both. It runs
        // only on a click, after b has been assigned.
        Action<> a, b;
        a = Action<>([&] {
            calls += "A";
            if (!once) {
                once = true;
                k.duringA(button->onClick(), a, b);
            }
        });
        b = Action<>([&] { calls += "B"; });
        button->onClick().AddListener(a);
        button->onClick().AddListener(b);
        calls.clear();
        ui.Tap("Canvas/Btn");
        EXPECT_EQ(calls, k.firstClick);
        calls.clear();
        ui.Tap("Canvas/Btn");
        EXPECT_EQ(calls, k.secondClick);
    }
}

TEST_F(ControlsTest, ButtonClicksOnlyWhenItCan) {
    struct Case {
        const char* name;
        std::function<void(Button*)> setup;
        int clicks;
    };
    const Case cases[] = {
        {"interactable", [](Button*) {}, 1},
        {"not interactable", [](Button* b) { b->SetInteractable(false); }, 0},
        {"group forbids interaction",
         [](Button* b) {
             // The group goes on the parent, so this case shows that a button obeys groups above
             // it and not just its own flag.
             b->gameObject()->parent()->AddComponent<CanvasGroup>()->SetInteractable(false);
         },
         0},
        {"disabled", [](Button* b) { b->SetEnabled(false); }, 0},
    };
    // Each case builds its own panel and button under the same names, so the path in the tap must
    // lead to the current pair.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameObject* panel = Node("Panel", {0, 0, 1080, 1920}, nullptr, false);
        auto* button = Node("Btn", {100, 100, 200, 100}, panel)->AddComponent<Button>();
        int clicks = 0;
        button->onClick().AddListener([&] { ++clicks; });
        k.setup(button);
        ui.Tap("Canvas/Panel/Btn");
        EXPECT_EQ(clicks, k.clicks);
        // Removes the panel at once, before the next case looks up the same path and before the
        // counter captured by the listener goes out of scope.
        DestroyImmediate(panel);
    }
}

TEST_F(ControlsTest, ButtonTintFollowsItsState) {
    GameObject* go = Node("Btn", {100, 100, 200, 100});
    auto* target = go->GetComponent<Box>();
    auto* button = go->AddComponent<Button>();
    ColorBlock colors;
    colors.normalColor = {1, 0, 0, 1};
    colors.highlightedColor = {0, 1, 0, 1};
    colors.pressedColor = {0, 0, 1, 1};
    colors.selectedColor = {1, 1, 0, 1};
    colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    // With no fade the tint jumps to its new colour, so it can be compared right after the input
    // without stepping frames.
    colors.fadeDuration = 0;
    button->SetColors(colors);
    // Nobody assigned a target graphic: adding the button picked up the graphic already on its
    // object.
    EXPECT_EQ(button->targetGraphic(), target);
    // Reads the colour given to the renderer, which is where the button puts its tint.
    auto tint = [&] { return target->canvasRendererColor(); };

    EXPECT_EQ(tint(), colors.normalColor);
    ui.MoveTo({150, 150});
    EXPECT_EQ(tint(), colors.highlightedColor);
    ui.Down({150, 150});
    EXPECT_EQ(tint(), colors.pressedColor);
    EXPECT_EQ(events->currentSelectedGameObject(), go);
    // The pointer is still over the button after the release, yet the selected colour is expected:
    // selection wins over highlighting.
    ui.Up({150, 150});
    EXPECT_EQ(tint(), colors.selectedColor);
    ui.TapAt({800, 1500});  // nothing there: the selection goes
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    EXPECT_EQ(tint(), colors.normalColor);
    // The button's own flag changes the tint immediately, unlike the group changes below, which
    // are given a frame to be noticed.
    button->SetInteractable(false);
    EXPECT_EQ(tint(), colors.disabledColor);
    // A group that forbids interaction is noticed within a frame.
    button->SetInteractable(true);
    auto* group = go->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    world.Step();
    EXPECT_EQ(tint(), colors.disabledColor);
    // And when it allows it again, or the button moves under one that
    // does not: nothing but the group or the hierarchy changes.
    group->SetInteractable(true);
    world.Step();
    EXPECT_EQ(tint(), colors.normalColor);
    // The button's own group allows interaction by now, so the disabled tint at the end can only
    // come from the new parent's group.
    GameObject* locked = Node("Locked", {0, 0, 1080, 1920}, nullptr, false);
    locked->AddComponent<CanvasGroup>()->SetInteractable(false);
    world.Step();
    go->transform()->SetParent(locked->transform());
    world.Step();
    EXPECT_EQ(tint(), colors.disabledColor);
}

// ---- Toggle

TEST_F(ControlsTest, ToggleFlipsAndNotifies) {
    GameObject* go = Node("Toggle", {100, 100, 100, 100});
    auto* check = Node("Check", {10, 10, 80, 80}, go)->GetComponent<Box>();
    // The check mark covers the middle of the toggle, where the tap lands, so it is taken out of
    // hit testing.
    check->SetRaycastTarget(false);
    auto* toggle = go->AddComponent<Toggle>();
    // Without a transition the check mark's alpha is exactly 0 or 1 right after a change, with no
    // fade to wait for.
    toggle->SetToggleTransition(Toggle::ToggleTransition::None);
    toggle->SetGraphic(check);
    std::vector<bool> seen;
    toggle->onValueChanged().AddListener([&](bool on) { seen.push_back(on); });

    EXPECT_EQ(check->canvasRendererColor().a, 0);
    ui.Tap("Canvas/Toggle");
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(check->canvasRendererColor().a, 1);
    ui.Tap("Canvas/Toggle");
    EXPECT_FALSE(toggle->isOn());
    // Turns the toggle on silently. The next call then finds it already on, so the list holds just
    // the two taps.
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true);  // no change, no call
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
    GameObject* row = Node("Row", {0, 0, 1080, 200}, nullptr, false);
    auto* group = row->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::string calls;
    for (int i = 0; i < 3; ++i) {
        // Three toggles 100 wide at x = 0, 200 and 400 share one group. Each writes its index and
        // the new state, so "0-2+" means that 0 went off and then 2 came on.
        auto* t =
            Node("T" + std::to_string(i), {i * 200.0f, 0, 100, 100}, row)->AddComponent<Toggle>();
        t->SetGroup(group);
        t->onValueChanged().AddListener(
            [&calls, i](bool on) { calls += std::to_string(i) + (on ? "+" : "-"); });
        toggles.push_back(t);
    }
    world.Step();
    EXPECT_TRUE(toggles[0]->isOn());  // a group without switch-off starts with one on
    // Drops whatever was reported while the group chose its first toggle.
    calls.clear();

    ui.Tap("Canvas/Row/T2");
    // The toggle that loses its place reports before the one that takes it.
    EXPECT_EQ(calls, "0-2+");
    calls.clear();
    ui.Tap("Canvas/Row/T2");  // the last one on stays on, and says so again
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_EQ(calls, "2+");

    calls.clear();
    // Once switching off is allowed, the same tap that left T2 on above turns it off and leaves
    // the group with none on.
    group->SetAllowSwitchOff(true);
    ui.Tap("Canvas/Row/T2");
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(calls, "2-");
}

// ---- Slider

class ControlsSlider : public ControlsTest {
protected:
    // An 800 x 40 slider at (100, 100) with a fill area and a handle area
    // that cover it.
    void SetUp() override {
        GameObject* go = Node("Slider", {100, 100, 800, 40});
        slider = go->AddComponent<Slider>();
        fill = Stretch("Fill", Stretch("Fill Area", go));
        // The image lets a later test switch to filled mode. It is no raycast target, so it does
        // not take the pointer from the slider.
        fill->gameObject()->AddComponent<Image>()->SetRaycastTarget(false);
        handle = Stretch("Handle", Stretch("Handle Slide Area", go));
        // The slider sets both handle anchors to one point along its axis, so the size delta alone
        // gives the handle its width of 20.
        handle->SetSizeDelta({20, 0});
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle);
        // Added last, so the list starts with the changes a test makes itself.
        slider->onValueChanged().AddListener([this](float v) { seen.push_back(v); });
    }
    // Anchors at opposite corners and a zero size delta make the child cover its parent exactly,
    // whatever size the parent has.
    RectTransform* Stretch(const std::string& name, GameObject* parent) {
        GameObject* go = GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
        return rt;
    }
    // Lets calls nest: the inner call makes the area and the outer one puts the fill or handle
    // into it.
    RectTransform* Stretch(const std::string& name, RectTransform* parent) {
        return Stretch(name, parent->gameObject());
    }
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> seen;
};

TEST_F(ControlsSlider, ValueIsClampedAndRounded) {
    // The input is set; value and normalized are what must come back. With whole numbers, 3.6 in
    // 0..10 becomes 4 and 0.4. In the empty range 5..5, 7 becomes 5 and the normalized value is 0
    // instead of a division by zero.
    struct Case {
        float min, max;
        bool whole;
        float set, value, normalized;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 1, false, 2, 1, 1},        {0, 1, false, -1, 0, 0},
        {0, 10, true, 3.6f, 4, 0.4f},       {10, 20, false, 15, 15, 0.5f}, {5, 5, false, 7, 5, 0},
    };
    for (const Case& c : cases) {
        // One slider serves all the cases, so the range and rounding are set before the value,
        // which is judged by them.
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.set;
        EXPECT_FLOAT_EQ(slider->normalizedValue(), c.normalized) << c.set;
    }
}

TEST_F(ControlsSlider, FillAndHandleFollowTheValueAlongItsDirection) {
    // For the value 0.25, a reversed direction measures from the far end: the fill covers 0.75 to
    // 1 and the handle sits at 1 - 0.25 = 0.75.
    struct Case {
        Slider::Direction dir;
        Vector2 fillMin, fillMax, handleAt;
    };
    const Case cases[] = {
        {Slider::Direction::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}},
        {Slider::Direction::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}},
        {Slider::Direction::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}},
        {Slider::Direction::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}},
    };
    // Set once before the loop, so each change of direction must place the fill and handle again
    // by itself.
    slider->SetValue(0.25f);
    for (const Case& c : cases) {
        slider->SetDirection(c.dir);
        EXPECT_EQ(fill->anchorMin(), c.fillMin);
        EXPECT_EQ(fill->anchorMax(), c.fillMax);
        // Picks the axis the slider runs along, which is the one where the expected handle
        // position is not zero. The other coordinate is not compared.
        Vector2 axis = c.handleAt.x > 0 ? Vector2(1, 0) : Vector2(0, 1);
        EXPECT_FLOAT_EQ(Vector2::Dot(handle->anchorMin(), axis), Vector2::Dot(c.handleAt, axis));
        EXPECT_FLOAT_EQ(Vector2::Dot(handle->anchorMax(), axis), Vector2::Dot(c.handleAt, axis));
    }
    // A filled image shows the value by its fill amount instead.
    auto* image = fill->gameObject()->GetComponent<Image>();
    // In filled mode the fill rectangle keeps its full anchors and the image draws just a part of
    // itself.
    image->SetType(Image::Type::Filled);
    slider->SetDirection(Slider::Direction::LeftToRight);
    slider->SetValue(0.6f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.6f);
    EXPECT_EQ(fill->anchorMax(), Vector2(1, 1));
}

TEST_F(ControlsSlider, PressingAndDraggingSetTheValue) {
    // The slider spans x = 100 to 900, so 300 is (300 - 100) / 800 = 0.25. The drag of 400 adds
    // 0.5, and the last one runs far past the end and is clamped to 1.
    ui.MoveTo({300, 120});
    ui.Down({300, 120});  // a quarter along: jumps there
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    ui.DragBy({400, 0}, 4);  // follows from the first pixel
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    ui.DragBy({2000, 0}, 1);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    ui.Release();
    // One change from the press, four from the steps of the first drag and one from the jump to
    // the end. The release adds none.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_NEAR(seen[0], 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(seen.back(), 1);
}

TEST_F(ControlsSlider, PressOnTheHandleKeepsItsOffset) {
    slider->SetValue(0.5f);
    world.Step();
    Rect h = RectTransformUtility::ScreenRect(handle, nullptr);
    Vector2 grab(h.center().x + 5, 120);  // 5 px right of the handle's centre
    // Setting the start value was reported too; clearing it lets the next check prove that the
    // press itself changes nothing.
    seen.clear();
    ui.MoveTo(grab);
    ui.Down(grab);
    EXPECT_TRUE(seen.empty());
    ui.DragBy({80, 0}, 2);
    // 80 of 800 px adds 0.1. Had the press moved the handle's centre to the pointer, the result
    // would be about 0.606, which is outside the tolerance.
    EXPECT_NEAR(slider->value(), 0.6f, 1e-4f);
}

// ---- Scrollbar

TEST_F(ControlsTest, ScrollbarHandleCoversSizeAtValue) {
    GameObject* go = Node("Bar", {100, 100, 40, 800});
    auto* bar = go->AddComponent<Scrollbar>();
    GameObject* area = GameObject::Create("Sliding Area", go->transform());
    auto* areaRect = area->AddComponent<RectTransform>();
    areaRect->SetAnchorMin({0, 0});
    areaRect->SetAnchorMax({1, 1});
    areaRect->SetSizeDelta({0, 0});
    GameObject* h = GameObject::Create("Handle", area->transform());
    auto* handle = h->AddComponent<RectTransform>();
    bar->SetHandleRect(handle);
    // A handle of size 0.2 leaves 0.8 to travel, so the value 0.5 puts its lower edge at 0.5 * 0.8
    // = 0.4. Five steps allow 0, 0.25, 0.5, 0.75 and 1, so 0.3 snaps to 0.25 and the edge to 0.2.
    struct Case {
        Scrollbar::Direction dir;
        int steps;
        float set, value, lo, hi;  // handle anchors along the axis
    };
    const Case cases[] = {
        {Scrollbar::Direction::BottomToTop, 0, 0.5f, 0.5f, 0.4f, 0.6f},
        {Scrollbar::Direction::BottomToTop, 0, 1, 1, 0.8f, 1},
        {Scrollbar::Direction::TopToBottom, 0, 0, 0, 0.8f, 1},
        {Scrollbar::Direction::BottomToTop, 5, 0.3f, 0.25f, 0.2f, 0.4f},
    };
    bar->SetSize(0.2f);
    for (const Case& c : cases) {
        bar->SetDirection(c.dir);
        bar->SetNumberOfSteps(c.steps);
        bar->SetValue(c.set);
        EXPECT_FLOAT_EQ(bar->value(), c.value);
        EXPECT_NEAR(handle->anchorMin().y, c.lo, 1e-5f);
        EXPECT_NEAR(handle->anchorMax().y, c.hi, 1e-5f);
        // Across the axis the handle fills the whole bar.
        EXPECT_EQ(handle->anchorMin().x, 0);
        EXPECT_EQ(handle->anchorMax().x, 1);
    }
}

// ---- ScrollRect

// A 500 x 500 view at (0, 0) with a 500 x 5000 content hanging from its top.
class ControlsScroll : public ::testing::Test, public uitest::UiWorld {
protected:
    // The frame time is handed to the world when it is built, so fixtures that need another rate
    // pass it through here.
    explicit ControlsScroll(double frameTime = 1.0 / 60.0)
        : uitest::UiWorld(testing::WorldOptions{.frameTime = frameTime}) {}
    void SetUp() override {
        GameObject* go = Node("Scroll", {0, 0, 500, 500});
        scroll = go->AddComponent<ScrollRect>();
        content = GameObject::Create("Content", go->transform())->AddComponent<RectTransform>();
        // Anchors and pivot at the top left make the content's y 0 at the top. It grows as the
        // content moves up, to 5000 - 500 = 4500 at the bottom end.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({500, 5000});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->onValueChanged().AddListener([this](Vector2) { ++changes; });
        // Gives the view one frame with its content before a test starts.
        world.Step();
    }
    float y() const { return content->anchoredPosition().y; }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int changes = 0;
};

TEST(ControlsScrollMath, RubberBandShowsPartOfThePull) {
    // Well under half of a 200 unit pull is shown, and a pull the other way gives the same amount
    // with the opposite sign.
    EXPECT_NEAR(ScrollRect::RubberDelta(200, 500), 90.16f, 0.01f);
    EXPECT_NEAR(ScrollRect::RubberDelta(-200, 500), -90.16f, 0.01f);
    EXPECT_EQ(ScrollRect::RubberDelta(200, 0), 0);  // no view, no NaN
}

TEST(ControlsScrollMath, SpringNeverPassesItsTarget) {
    // At this speed one frame covers 83 units, so two would overshoot 100 if the function did not
    // hold it back. The 120 frames are 2 seconds, twenty times the smoothing time.
    float pos = 0, vel = 5000;
    for (int i = 0; i < 120; ++i) {
        pos = ScrollRect::SmoothDamp(pos, 100, vel, 0.1f, 1.0f / 60);
        ASSERT_LE(pos, 100);
    }
    EXPECT_NEAR(pos, 100, 0.01f);
}

// The parameter is the number of frames per second. GoogleTest makes it available in the
// constructor, where the base needs it as a frame time.
class ControlsScrollInertia : public ControlsScroll, public ::testing::WithParamInterface<int> {
protected:
    ControlsScrollInertia() : ControlsScroll(1.0 / GetParam()) {}
};

TEST_P(ControlsScrollInertia, VelocityDecaysToAboutAnEighthInASecond) {
    // Unrestricted movement keeps clamping and springing at the edges out of the measurement.
    scroll->SetMovementType(ScrollRect::MovementType::Unrestricted);
    scroll->SetVelocity({0, 1000});
    world.StepSeconds(1.0);
    EXPECT_NEAR(scroll->velocity().y, 135, 1.0f);
    // The content travelled about the integral of the velocity (432 units),
    // short of it by up to half a frame's travel.
    EXPECT_NEAR(y(), (1000 - 135) / -std::log(0.135f), 500.0f / static_cast<float>(GetParam()));
    world.StepSeconds(3.0);
    // After four seconds the decay alone would leave 1000 * 0.135^4, about 0.33, which is under
    // the limit and becomes exactly 0.
    EXPECT_EQ(scroll->velocity().y, 0);  // stopped below 1 unit per second
}

// The same expectations hold at all three rates, so the decay has to depend on elapsed time and
// not on the number of frames.
INSTANTIATE_TEST_SUITE_P(ControlsFrameRates, ControlsScrollInertia, ::testing::Values(30, 60, 120));

TEST_F(ControlsScroll, AFrameWithoutTimeMovesNothing) {
    scroll->SetVelocity({0, 1000});
    float before = y();
    // Steps the runtime directly with a zero frame time. A speed worked out by dividing by that
    // time would become infinite or NaN and spoil later frames.
    world.runtime().Step(0.0);
    EXPECT_EQ(y(), before);
    EXPECT_TRUE(std::isfinite(scroll->velocity().y));
}

TEST_F(ControlsScroll, ElasticPullPastTheTopSpringsBack) {
    ui.Press("Canvas/Scroll");
    ui.DragBy({0, -300}, 10);
    // The drag starts after the first 30 px step; the rest shows rubber-banded.
    EXPECT_NEAR(y(), -ScrollRect::RubberDelta(270, 500), 0.5f);
    ui.Release();
    // Holds the position of the previous frame, so the loop demands that the content moves back
    // towards 0 without turning round.
    float lowest = y();
    for (int i = 0; i < 60; ++i) {
        world.Step();
        ASSERT_LE(y(), 0.001f) << "frame " << i;  // never springs past the end
        ASSERT_GE(y(), lowest - 0.001f) << "frame " << i;
        lowest = y();
    }
    EXPECT_NEAR(y(), 0, 0.5f);
    EXPECT_GT(changes, 0);
}

TEST_F(ControlsScroll, ClampedStopsAtTheEdges) {
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    ui.Press("Canvas/Scroll");
    ui.DragBy({0, -300}, 10);
    EXPECT_EQ(y(), 0);
    // Within range it follows the pointer from where the drag began, 30 px
    // into the first drag.
    ui.DragBy({0, 500}, 10);
    // The position comes from the pointer's distance to where the drag began: -300 + 500 = 200
    // from the press, and 230 from the start at -30. Adding up steps that had been clamped on the
    // way would give 500 instead.
    EXPECT_NEAR(y(), 230, 0.5f);
    ui.Release();
    // Zero is the bottom end, y = 4500. The wheel pushes further down, and 30 frames give any slip
    // past the edge time to show.
    scroll->SetVerticalNormalizedPosition(0);
    ui.Scroll({250, 250}, {0, -5});  // wheel down at the bottom end
    world.Step(30);
    EXPECT_NEAR(y(), 4500, 0.5f);
}

TEST_F(ControlsScroll, NormalizedPositionMapsTheRange) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    // The normalized position runs against y: y = (1 - n) * 4500, so 0.25 gives 3375.
    const std::pair<float, float> cases[] = {{0, 4500}, {0.5f, 2250}, {1, 0}, {0.25f, 3375}};
    for (auto [n, expectY] : cases) {
        scroll->SetVerticalNormalizedPosition(n);
        EXPECT_NEAR(y(), expectY, 0.01f) << n;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), n, 1e-5f);
    }
    // Placing the content must also stop it, or the old speed would carry it away from the new
    // position in the next frames.
    scroll->SetVelocity({0, 300});
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(ControlsScroll, WheelMovesBySensitivity) {
    scroll->SetVerticalNormalizedPosition(0.5f);
    scroll->SetScrollSensitivity(30);
    ui.Scroll({250, 250}, {0, 1});  // away from the user: towards the top
    EXPECT_NEAR(y(), 2250 - 30, 0.01f);
}

TEST_F(ControlsScroll, DisabledItIgnoresDragsAndStops) {
    // No frame runs before the view is disabled, so this speed has not moved the content and y
    // must still be exactly 0 after the ignored swipe.
    scroll->SetVelocity({0, 500});
    scroll->SetEnabled(false);
    EXPECT_EQ(scroll->velocity(), Vector2::zero());
    ui.Swipe("Canvas/Scroll", {0, 300});
    EXPECT_EQ(y(), 0);
    scroll->SetEnabled(true);
    ui.Swipe("Canvas/Scroll", {0, 300}, 3);
    // A loose bound: it is enough that the view reacts to drags again once enabled.
    EXPECT_GT(y(), 100);
}

TEST_F(ControlsScroll, ScrollbarFollowsAndDrives) {
    GameObject* go = Node("Bar", {500, 0, 20, 500});
    auto* bar = go->AddComponent<Scrollbar>();
    bar->SetDirection(Scrollbar::Direction::BottomToTop);
    auto* handle = GameObject::Create("Handle", go->transform())->AddComponent<RectTransform>();
    bar->SetHandleRect(handle);
    scroll->SetVerticalScrollbar(bar);
    scroll->SetVerticalNormalizedPosition(0.5f);
    world.Step();
    // The bar's size is the visible share of the content, 500 / 5000 = 0.1.
    EXPECT_NEAR(bar->size(), 0.1f, 1e-5f);
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
    // The link works the other way too: moving the bar to 0 takes the content to its bottom end.
    bar->SetValue(0);
    EXPECT_NEAR(y(), 4500, 0.01f);

    scroll->SetVerticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHide);
    content->SetSizeDelta({500, 300});  // fits: the bar hides
    world.Step();
    EXPECT_FALSE(go->activeSelf());
    // The content is taller than the view again, so the scroll view has to bring back the bar's
    // object that it switched off itself.
    content->SetSizeDelta({500, 3000});
    world.Step();
    EXPECT_TRUE(go->activeSelf());
}

// ---- templates

TEST_F(ControlsTest, TemplatesCarryControlsAndTheirReferences) {
    // References in the template are a node path from its root and a type, such as
    // Content/Ok:ge.Image. The movement type is given as a number, and 2 reads back as Clamped.
    GameObject* tpl = SceneLoader::LoadTemplateText(world.runtime(), R"(
      <node name="List"><rect sizeDelta="400 400"/>
        <component type="ge.Image"/>
        <component type="ge.ScrollRect">
          <field name="content">Content:ge.RectTransform</field>
          <field name="horizontal">false</field>
          <field name="movementType">2</field>
          <field name="elasticity">0.25</field>
        </component>
        <node name="Content"><rect sizeDelta="400 2000"/>
          <node name="Ok"><rect sizeDelta="100 50"/>
            <component type="ge.Image"/>
            <component type="ge.Button">
              <field name="targetGraphic">Content/Ok:ge.Image</field>
              <field name="interactable">false</field>
              <field name="colors"><field name="pressedColor">1 0 0 1</field></field>
            </component>
          </node>
        </node>
      </node>)",
                                                    "List.prefab.xml");
    // Everything below is looked up in the copy, so the references must lead to the copy's own
    // nodes and not back into the template.
    GameObject* copy = Instantiate(tpl, canvas->transform());
    auto* scroll = copy->GetComponent<ScrollRect>();
    auto* button = copy->transform()->Find("Content/Ok")->gameObject()->GetComponent<Button>();
    ASSERT_TRUE(scroll && button);
    EXPECT_EQ(scroll->content(), copy->transform()->Find("Content"));
    EXPECT_FALSE(scroll->horizontal());
    EXPECT_EQ(scroll->movementType(), ScrollRect::MovementType::Clamped);
    EXPECT_FLOAT_EQ(scroll->elasticity(), 0.25f);
    EXPECT_EQ(button->targetGraphic(), button->GetComponent<Image>());
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(button->colors().pressedColor, Color(1, 0, 0, 1));

    // Text for an event field is refused with an exception that fails the load, so a mistake in
    // content does not pass unnoticed.
    EXPECT_THROW(SceneLoader::LoadTemplateText(world.runtime(), R"(
      <node name="B"><component type="ge.Button"><field name="onClick">x</field></component></node>)",
                                               "Bad.prefab.xml"),
                 ContentException);
}

}  // namespace
}  // namespace ge
