// The small UI components: entry motions, the marquee, load indicators,
// sound players, pointer bridges driven through the real event system, the
// tall-screen adapters and the input blocker.

#include <gtest/gtest.h>

#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_audio_manager.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/components/motions.h"
#include "ui/components/pointer_bridges.h"
#include "ui/components/screen_adapters.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;
using ge::Vector3;

// Sound effects asked for by name.
class FakeAudio final : public IAudioManager {
public:
    // These two must exist for the interface but do nothing, so an empty journal means that no
    // effect was asked for.
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    // Writes to the same journal as the tests' own callbacks, so one comparison checks both which
    // effects were asked for and in which order.
    void PlaySfx(const std::string& name) override { Journal().push_back("sfx " + name); }
};

// The members are constructed before the constructor body runs, so the world already exists when
// the body creates objects in it. The world is declared before the driver, which is built on it.
class Components : public ::testing::Test {
protected:
    Components() {
        ResetUiStatics();
        // Set after the reset, so that the reset cannot undo it.
        InternalGobalDefine::audioManager = &audio;
        // An overlay canvas over the whole screen, in pixels.
        canvasObject = ge::GameObject::Create("Canvas");
        canvasObject->AddComponent<ge::RectTransform>();
        canvasObject->AddComponent<ge::Canvas>();
        canvasObject->AddComponent<ge::GraphicRaycaster>();
        ge::GameObject::Create("EventSystem")->AddComponent<ge::EventSystem>();
        // One step with the canvas and event system in place, before a test adds nodes of its own.
        world.Step();
    }
    ~Components() override { ResetUiStatics(); }

    // Without a parent the node goes directly under the canvas. With active false the object is
    // switched off before it gets components, so a test can fill in their fields first and then
    // enable them with SetActive(true).
    ge::RectTransform* Node(const std::string& name, ge::Vector2 size,
                            ge::Transform* parent = nullptr, bool active = true) {
        ge::GameObject* go =
            ge::GameObject::Create(name, parent ? parent : canvasObject->transform());
        go->SetActive(active);
        auto* rt = go->AddComponent<ge::RectTransform>();
        rt->SetSizeDelta(size);
        return rt;
    }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    FakeAudio audio;
    ge::GameObject* canvasObject = nullptr;
};

// Both motions grow from zero to one when enabled and differ in what disabling leaves behind:
// UIMotionScale goes back to its start scale of 0, UIButtonMotionScale to the full scale of 1.
TEST_F(Components, ScaleMotionsPopOnEnableAndRestWhenDisabled) {
    struct Case {
        bool button;
        float restWhileDisabled;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ge::RectTransform* rt = Node("Pop", {100, 100}, nullptr, false);
        if (c.button) {
            auto* m = rt->gameObject()->AddComponent<UIButtonMotionScale>();
            m->m_startScale = Vector3::zero();
        } else {
            auto* m = rt->gameObject()->AddComponent<UIMotionScale>();
            m->m_startScale = Vector3::zero();
        }
        // The second round shows that enabling again restarts the motion from its start scale,
        // whatever scale the disabling left.
        for (int round = 0; round < 2; ++round) {
            rt->gameObject()->SetActive(true);
            EXPECT_EQ(rt->localScale(), Vector3::zero()) << "pops from nothing";
            world.StepSeconds(0.25);
            EXPECT_GT(rt->localScale().x, 0.0f);
            world.StepSeconds(0.3);
            // 0.55 seconds after the enabling the motion is over, and the scale must be exactly
            // one, not merely close to it.
            EXPECT_EQ(rt->localScale(), Vector3::one());
            rt->gameObject()->SetActive(false);
            EXPECT_FLOAT_EQ(rt->localScale().x, c.restWhileDisabled);
        }
        // Removes the node before the next case creates another one with the same name under the
        // canvas.
        ge::DestroyImmediate(rt->gameObject());
    }
}

TEST_F(Components, ACurveShapesTheButtonMotion) {
    ge::RectTransform* rt = Node("Pop", {100, 100}, nullptr, false);
    auto* m = rt->gameObject()->AddComponent<UIButtonMotionScale>();
    m->m_startScale = Vector3::zero();
    // With a duration of one second, the curve's times can be read as seconds: the key at 0.5 is
    // reached after half a second.
    m->m_time = 1;
    // Up to 2 by the middle, back to 1 at the end.
    m->m_curve.keys = {{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 1, 0, 0}};
    rt->gameObject()->SetActive(true);
    world.StepSeconds(0.5);
    EXPECT_NEAR(rt->localScale().x, 2.0f, 0.05f);
    // 1.1 seconds in all, past the end, so the scale must rest on the last key's value of 1.
    world.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(rt->localScale().x, 1.0f);
}

// The offset is the moved node's own size along the direction. For a node of 200 by 100, UP starts
// 100 higher and LEFT starts 200 further left.
TEST_F(Components, TransitionsSlideInByTheirOwnSize) {
    struct Case {
        MotionDirection direction;
        Vector3 offset;
    } cases[] = {{MotionDirection::UP, {0, 100, 0}},
                 {MotionDirection::DOWN, {0, -100, 0}},
                 {MotionDirection::LEFT, {-200, 0, 0}},
                 {MotionDirection::RIGHT, {200, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        ge::GameObject* holder = ge::GameObject::Create("Holder", canvasObject->transform());
        holder->SetActive(false);
        ge::RectTransform* moved = Node("Moved", {200, 100}, holder->transform());
        // A resting place other than zero shows that the offset is added to the position. UP
        // starts at (10, 120) and LEFT at (-190, 20), and both end at (10, 20).
        moved->SetLocalPosition({10, 20, 0});
        auto* t = holder->AddComponent<UIMotionTransition>();
        t->motionRoot = moved;
        t->direction = c.direction;
        holder->SetActive(true);
        EXPECT_EQ(moved->localPosition(), Vector3(10, 20, 0) + c.offset);
        world.StepSeconds(0.2);
        // Disabled mid-motion: it lands at its place.
        holder->SetActive(false);
        EXPECT_EQ(moved->localPosition(), Vector3(10, 20, 0));
        // Enabled again after an interrupted slide. A resting place wrongly taken from the middle
        // of that slide would show as a different end position below.
        holder->SetActive(true);
        world.StepSeconds(0.6);
        EXPECT_EQ(moved->localPosition(), Vector3(10, 20, 0));
        ge::DestroyImmediate(holder);
    }
    EXPECT_TRUE(TakeJournal().empty()) << "no clip: no sound";
}

// Enabling plays the transition's clip and then the adapter's, in the order in which the
// components were added. Disabling adds nothing to the journal, and the click comes from calling
// the handler directly.
TEST_F(Components, SoundPlayers) {
    ge::GameObject* holder = ge::GameObject::Create("Holder", canvasObject->transform());
    holder->SetActive(false);
    auto* t = holder->AddComponent<UIMotionTransition>();
    t->motionRoot = Node("Moved", {10, 10}, holder->transform());
    t->audioClip = "whoosh";
    auto* adapter = holder->AddComponent<UIWidgetAudioAdapter>();
    adapter->enableClipName = "open";
    adapter->disableClipName = "";
    auto* clicker = holder->AddComponent<UIAudioClipPlayer>();
    clicker->clipName = "click";
    holder->SetActive(true);
    holder->SetActive(false);
    ge::PointerEventData data;
    clicker->OnPointerClick(data);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"sfx whoosh", "sfx open", "sfx click"}));
}

// Each step covers a fifth of the remaining distance. Towards 0.5 the slider goes from 0 to 0.1,
// then adds a fifth of 0.4 and reaches 0.18.
TEST_F(Components, TheSliderEasesTowardsItsTargetAndShowsIt) {
    ge::RectTransform* rt = Node("Loader", {400, 40});
    auto* slider = rt->gameObject()->AddComponent<ge::Slider>();
    auto* text = Node("Percent", {100, 40})->gameObject()->AddComponent<ge::Text>();
    auto* loader = rt->gameObject()->AddComponent<LoadAdapterSlider>();
    loader->slider = slider;
    loader->txtPercent = text;
    slider->SetValue(0.3f);
    // Starting the adapter puts the slider back to 0, whatever value it held before, here 0.3.
    loader->InitAdapter(rt);
    EXPECT_EQ(slider->value(), 0);
    loader->SetValue(0.5f);
    world.Step();
    // The text shows the target at once, while the slider itself is only at 0.1.
    EXPECT_EQ(text->text(), "50");
    EXPECT_NEAR(slider->value(), 0.1f, 1e-6);
    world.Step();
    EXPECT_NEAR(slider->value(), 0.18f, 1e-6);
    // After 42 steps in all, the distance left is 0.5 times 0.8 to the power of 42, about 0.00004,
    // well inside the tolerance.
    world.Step(40);
    EXPECT_NEAR(slider->value(), 0.5f, 1e-3);
    loader->SetValue(0.999f);
    world.Step();
    // The percentage is cut off, not rounded: 99.9 shows as 99, so 100 does not appear before the
    // target is really 1.
    EXPECT_EQ(text->text(), "99");
    // Unlike SetValue, this moves the slider immediately, with no step in between.
    loader->SetSyncValue(0.25f);
    EXPECT_EQ(slider->value(), 0.25f);
}

// The angles are degrees per second: -90 over half a second turns the node by -45, which reads
// back as 315.
TEST_F(Components, TheCircleSpinsAboutItsOwnAxes) {
    ge::RectTransform* rt = Node("Spinner", {50, 50});
    auto* circle = rt->gameObject()->AddComponent<LoadAdapterCircle>();
    circle->InitAdapter(rt);
    circle->eulerAngles = {0, 0, -90};
    world.StepSeconds(0.5);
    EXPECT_NEAR(rt->localEulerAngles().z, 315, 0.5f);
}

TEST_F(Components, TheMarqueeStartsOverAtTheFramesRightOffset) {
    ge::RectTransform* frame = Node("Frame", {400, 50});
    frame->SetAnchorMin({0.5f, 0.5f});
    frame->SetAnchorMax({0.5f, 0.5f});
    // Created inactive because the start and end are taken from the frame on enabling, when the
    // transform and speed must already be set.
    ge::RectTransform* strip = Node("Strip", {100, 50}, frame, false);
    auto* rolling = strip->gameObject()->AddComponent<UIRollingWidget>();
    rolling->m_transform = strip;
    rolling->m_speed = {-1000, 0, 0};
    strip->gameObject()->SetActive(true);
    // The run goes from the frame's right offset to its left one, which lie 400 apart, the width
    // of the frame.
    EXPECT_EQ(rolling->m_startX, frame->offsetMax().x);
    EXPECT_EQ(rolling->m_endX, frame->offsetMin().x);
    EXPECT_EQ(strip->anchoredPosition().x, rolling->m_startX);
    float last = strip->anchoredPosition().x;
    bool restarted = false;
    // The limit of 60 steps ends the loop even if the strip never starts over; the check after the
    // loop then fails.
    for (int i = 0; i < 60 && !restarted; ++i) {
        world.Step();
        // The speed is negative, so x falls from step to step and a rise can only be the jump back
        // to the start.
        restarted = strip->anchoredPosition().x > last;
        // Until it starts over, the strip's right edge must still be right of the end, so the
        // strip never jumps while part of it is inside the frame.
        if (!restarted)
            EXPECT_GT(strip->offsetMax().x, rolling->m_endX);
        last = strip->anchoredPosition().x;
    }
    EXPECT_TRUE(restarted);
    EXPECT_EQ(strip->anchoredPosition().x, rolling->m_startX);
}

// The handlers are called directly, without the event system. Each change of scale must be
// complete within 0.15 seconds.
TEST_F(Components, ThePressScaleFollowsThePointer) {
    ge::RectTransform* rt = Node("Btn", {100, 100});
    auto* press = rt->gameObject()->AddComponent<ButtonScaleAdapter>();
    press->m_scale = {0.9f, 0.9f, 1};
    ge::PointerEventData data;
    press->OnPointerDown(data);
    world.StepSeconds(0.15);
    EXPECT_FLOAT_EQ(rt->localScale().x, 0.9f);
    press->OnPointerUp(data);
    world.StepSeconds(0.15);
    EXPECT_FLOAT_EQ(rt->localScale().x, 1.0f);
}

// The aiming's bridges: down, drag and up reach their actions through the
// event system; each event runs the data action, then the plain one.
TEST_F(Components, PointerBridgesDeliverDownDragAndUp) {
    ge::RectTransform* rt = Node("Content", {800, 800});
    // The image gives the node something for the raycaster to hit; the bridges themselves draw
    // nothing.
    rt->gameObject()->AddComponent<ge::Image>();
    auto* down = rt->gameObject()->AddComponent<UIPointerDownBrige>();
    auto* up = rt->gameObject()->AddComponent<UIPointerUpBrige>();
    auto* drag = rt->gameObject()->AddComponent<UIPointerDragBrige>();
    auto* click = rt->gameObject()->AddComponent<UIPointerClickBrige>();
    // Makes an action that ignores the event data and writes a fixed word. The lambda keeps only
    // the pointer, which is enough because each caller passes a string literal.
    auto note = [](const char* what) {
        return PointerAction([what](ge::PointerEventData&) { Journal().push_back(what); });
    };
    down->onPointerDown = note("down data");
    down->onDown = [] { Journal().push_back("down"); };
    up->onPointerUp = note("up data");
    up->onUp = [] { Journal().push_back("up"); };
    drag->onBeginDrag = note("begin");
    drag->onDrag = note("drag");
    drag->onEndDrag = note("end");
    click->onPointerClick = note("click data");
    click->onClick = [] { Journal().push_back("click"); };
    world.Step();

    ui.Press("Canvas/Content");
    ui.DragBy({120, 0}, 3);
    ui.Release();
    std::vector<std::string> seen = TakeJournal();
    // How many drag events three moves produce is not part of the contract, so at least one is
    // required and all of them are removed before the order of the rest is compared.
    auto drags = std::count(seen.begin(), seen.end(), "drag");
    EXPECT_GE(drags, 1);
    seen.erase(std::remove(seen.begin(), seen.end(), "drag"), seen.end());
    // Released over the dragged object itself: the click still goes out.
    EXPECT_EQ(seen, (std::vector<std::string>{"down data", "down", "begin", "up data", "up",
                                              "click data", "click", "end"}));

    // A tap has no movement, so neither begin nor end appears; otherwise the order is the same as
    // above.
    ui.Tap("Canvas/Content");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"down data", "down", "up data", "up",
                                                       "click data", "click"}));
}

// Bridges whose actions were never set must skip the call. Calling an empty std::function would
// throw, and no error may be logged either.
TEST_F(Components, ABridgeWithoutActionsDoesNothing) {
    ge::RectTransform* rt = Node("Content", {800, 800});
    rt->gameObject()->AddComponent<ge::Image>();
    rt->gameObject()->AddComponent<UIPointerClickBrige>();
    rt->gameObject()->AddComponent<UIPointerMoveBrige>();
    world.Step();
    ui.Tap("Canvas/Content");
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
}

TEST_F(Components, RaycastMaskBlocksClicksAndDrawsNothing) {
    ge::RectTransform* rt = Node("Button", {400, 200});
    rt->gameObject()->AddComponent<ge::Image>();
    int clicks = 0;
    rt->gameObject()->AddComponent<ge::Button>()->onClick().AddListener([&clicks] { ++clicks; });
    world.Step();
    // The first tap proves that the button can be reached, so the unchanged count after the second
    // one is due to the blocker.
    ui.Tap("Canvas/Button");
    EXPECT_EQ(clicks, 1);
    // Added after the button under the same parent, the blocker lies in front of it, and its size
    // covers the whole button.
    ge::RectTransform* blocker = Node("Blocker", {1080, 1920});
    auto* mask = blocker->gameObject()->AddComponent<RaycastMask>();
    world.Step();
    ui.Tap("Canvas/Button");
    EXPECT_EQ(clicks, 1);
    mask->Rebuild();
    // The mask blocks taps although its rebuilt mesh has no vertices, so it costs no drawing.
    EXPECT_TRUE(mask->mesh().vertices().empty());
}

TEST_F(Components, TheRendererGroupGreysItsGraphics) {
    ge::RectTransform* rt = Node("Group", {100, 100});
    auto* image = rt->gameObject()->AddComponent<ge::Image>();
    auto* child = Node("Label", {100, 40}, rt)->gameObject()->AddComponent<ge::Text>();
    auto* group = rt->gameObject()->AddComponent<UICanvasRendererGroup>();
    group->SetInteractable(false);
    // The grey goes on the canvas renderer's colour, both on the group's own object and on its
    // children, and white there restores the normal look.
    EXPECT_EQ(image->canvasRendererColor(), UICanvasRendererGroup::kGrey);
    EXPECT_EQ(child->canvasRendererColor(), UICanvasRendererGroup::kGrey);
    group->SetInteractable(true);
    EXPECT_EQ(child->canvasRendererColor(), ge::Color::white());
}

TEST_F(Components, SizeChangeNotifiers) {
    ge::RectTransform* rt = Node("Sized", {100, 100});
    auto* listener = rt->gameObject()->AddComponent<UI::UIDimensionsChangeListener>();
    auto* fitter = rt->gameObject()->AddComponent<UIContentSizeFitterEvent>();
    std::vector<ge::Vector2> sizes;
    fitter->OnChanged = [&sizes](ge::Vector2 s) { sizes.push_back(s); };
    // The event is created lazily: it does not exist until the first change of size.
    EXPECT_FALSE(listener->hasEvent());
    rt->SetSizeDelta({150, 80});
    EXPECT_TRUE(listener->hasEvent()) << "made at the first change, with no listener";
    int changes = 0;
    listener->onChange().AddListener([&changes] { ++changes; });
    rt->SetSizeDelta({160, 80});
    // The listener was added after the first change, so it counts only the second, while the
    // fitter's callback was set before both and reports both sizes.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sizes, (std::vector<ge::Vector2>{{150, 80}, {160, 80}}));
}

// Canvas sizes and orientations: whether the mask root shows and the
// elements are inset.
TEST_F(Components, TallScreenAdapters) {
    // The ratio is the long side over the short one: 2340 by 1080 gives about 2.17 in either
    // orientation, 1920 by 1080 about 1.78. At exactly 2.05f the mask and the horizontal inset
    // already apply, but the vertical inset needs more than that.
    struct Case {
        const char* what;
        int width, height;
        ge::ScreenOrientation orientation;
        float forcedRadio;  // > 0: the ratio set directly
        bool mask, horizontal, vertical;
    } cases[] = {
        {"notch phone", 1080, 2340, ge::ScreenOrientation::Portrait, 0, true, true, true},
        {"design size", 1080, 1920, ge::ScreenOrientation::Portrait, 0, false, false, false},
        {"landscape", 2340, 1080, ge::ScreenOrientation::LandscapeLeft, 0, true, true, true},
        {"exactly 2.05f", 1080, 1920, ge::ScreenOrientation::Portrait, 2.05f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ratio is static and outlives the root, so it is cleared to keep one case from
        // deciding the next.
        UICanvasAutoAdapapterRoot::radio = 0;
        world.runtime().screen().width = c.width;
        world.runtime().screen().height = c.height;
        ge::Screen::SetOrientation(c.orientation);
        ge::GameObject* root = ge::GameObject::Create("Root");
        // Kept inactive until the mask root and both elements are in place, so that enabling finds
        // the complete tree.
        root->SetActive(false);
        root->AddComponent<ge::RectTransform>();
        root->AddComponent<ge::Canvas>();
        auto* adapter = root->AddComponent<UICanvasAutoAdapapterRoot>();
        ge::GameObject* maskRoot = ge::GameObject::Create("Notch", root->transform());
        adapter->m_maskRoot = maskRoot;
        // The element is stretched over its parent with zero size, so its offsets start at 0 and
        // an inset of 40 shows directly as 40 on the lower side and -40 on the upper.
        auto make = [&](bool vertical) {
            ge::GameObject* go = ge::GameObject::Create(vertical ? "V" : "H", root->transform());
            auto* rt = go->AddComponent<ge::RectTransform>();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({1, 1});
            rt->SetSizeDelta({0, 0});
            if (vertical)
                go->AddComponent<UICanvasAutoAdapterElementVertical>();
            else
                go->AddComponent<UICanvasAutoAdapterElement>();
            return rt;
        };
        ge::RectTransform* h = make(false);
        ge::RectTransform* v = make(true);
        root->SetActive(true);
        ge::Canvas::ForceUpdateCanvases();
        // Forced after the root is enabled and before the step, so that the step works with this
        // value instead of the 1.78 of the case's screen.
        if (c.forcedRadio > 0)
            UICanvasAutoAdapapterRoot::radio = c.forcedRadio;
        world.Step();
        EXPECT_EQ(maskRoot->activeSelf(), c.mask);
        EXPECT_EQ(h->offsetMin() == ge::Vector2(40, 0) && h->offsetMax() == ge::Vector2(-40, 0),
                  c.horizontal);
        EXPECT_EQ(v->offsetMin() == ge::Vector2(0, 40) && v->offsetMax() == ge::Vector2(0, -40),
                  c.vertical);
        // Takes the root away at once, so that its adapters do not react to the next case's
        // screen.
        ge::DestroyImmediate(root);
    }
}

}  // namespace
}  // namespace uitest
