/*
 * Checks keyboard, mouse, touch and wheel input as game code sees it through the static Input
 * queries. The InputState tests queue made-up events, step the test world and then compare what
 * Input reports, so an event must be queued before the step that is to show it. Two tests check
 * key numbers, key names and SDL key translation without a world. The last one pushes real SDL
 * events and lets the step pump them, which also covers the window event hook and the quit
 * request.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "gameengine/core/errors.h"
#include "gameengine/input/input.h"
#include "gameengine/input/sdl_input.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

using Type = InputEvent::Type;

InputEvent Key(Type t, KeyCode k) {
    InputEvent e;
    e.type = t;
    e.key = k;
    return e;
}

InputEvent Mouse(Type t, Vector2 p, int button = 0) {
    InputEvent e;
    e.type = t;
    e.position = p;
    e.button = button;
    return e;
}

class InputTest : public ::testing::Test {
protected:
    testing::World world;
    // Bound to the runtime of the world above, so world must stay declared first: members are
    // built in order of declaration.
    InputState& in = InputState::Of(world.runtime());
};

// The rows form one continuous run, since the world keeps its state between them: frame 1 presses
// Space and frame 2 expects it still held without any event. Inserting or moving a row changes
// what the later ones start from.
TEST_F(InputTest, KeyStatesAcrossFrames) {
    struct Frame {
        std::vector<Type> events;  // on Space
        bool down, held, up;
    };
    // down and up mark edges, held is the state at the end of the frame. A press and release
    // queued together therefore give down and up with held false, so a quick tap is not lost; a
    // release of a key that is not held gives nothing.
    const Frame frames[] = {
        {{}, false, false, false},
        {{Type::KeyDown}, true, true, false},
        {{}, false, true, false},
        {{Type::KeyDown}, false, true, false},  // a repeat is no new press
        {{Type::KeyUp}, false, false, true},
        {{}, false, false, false},
        {{Type::KeyDown, Type::KeyUp}, true, false, true},  // both between two frames
        {{Type::KeyUp}, false, false, false},               // release without press
    };
    int i = 0;
    for (const Frame& f : frames) {
        for (Type t : f.events)
            in.Queue(Key(t, KeyCode::Space));
        world.Step();
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), f.down) << "frame " << i;
        EXPECT_EQ(Input::GetKey(KeyCode::Space), f.held) << "frame " << i;
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), f.up) << "frame " << i;
        EXPECT_EQ(Input::anyKeyDown(), f.down) << "frame " << i;
        EXPECT_FALSE(Input::GetKey(KeyCode::Escape)) << "frame " << i;
        ++i;
    }
}

TEST_F(InputTest, FocusLossReleasesHeldKeysAndButtons) {
    in.Queue(Key(Type::KeyDown, KeyCode::LeftShift));
    in.Queue(Mouse(Type::MouseDown, {5, 5}, 1));
    world.Step();
    ASSERT_TRUE(Input::anyKey());
    // ReleaseAll names no key or button; the state itself must know what is held and report a
    // release for both the key and the mouse button.
    InputEvent all;
    all.type = Type::ReleaseAll;
    in.Queue(all);
    world.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftShift));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse1));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, MouseIsTheSingleTouch) {
    struct Frame {
        std::vector<InputEvent> events;
        int count;
        TouchPhase phase;
        Vector2 delta;
    };
    // delta is the move since the frame before: from (10, 10) to (14, 7) gives (4, -3). On release
    // the touch stays for one more frame with phase Ended and is gone in the next.
    const Frame frames[] = {
        {{Mouse(Type::MouseMove, {10, 10})}, 0, TouchPhase::Began, {}},
        {{Mouse(Type::MouseDown, {10, 10})}, 1, TouchPhase::Began, {}},
        {{Mouse(Type::MouseMove, {14, 7})}, 1, TouchPhase::Moved, {4, -3}},
        {{}, 1, TouchPhase::Stationary, {}},
        {{Mouse(Type::MouseUp, {14, 7})}, 1, TouchPhase::Ended, {}},
        {{}, 0, TouchPhase::Began, {}},
        {{Mouse(Type::MouseDown, {1, 1}, 1)}, 0, TouchPhase::Began, {}},  // right button: no touch
    };
    int i = 0;
    for (const Frame& f : frames) {
        for (const auto& e : f.events)
            in.Queue(e);
        world.Step();
        ASSERT_EQ(Input::touchCount(), f.count) << "frame " << i;
        if (f.count > 0) {
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.phase, f.phase) << "frame " << i;
            EXPECT_EQ(t.deltaPosition, f.delta) << "frame " << i;
            EXPECT_EQ(t.position, Vector2(Input::mousePosition())) << "frame " << i;
            EXPECT_EQ(t.fingerId, 0);
        }
        ++i;
    }
    // The last row holds the right button alone, so there are no touches and index 0 is out of
    // range just like -1.
    EXPECT_THROW(Input::GetTouch(0), ArgumentException);
    EXPECT_THROW(Input::GetTouch(-1), ArgumentException);
}

TEST_F(InputTest, QuickSecondTapCountsAsDoubleTap) {
    for (int tap = 0; tap < 2; ++tap) {
        in.Queue(Mouse(Type::MouseDown, {3, 3}));
        world.Step();
        EXPECT_EQ(Input::GetTouch(0).tapCount, tap + 1);
        in.Queue(Mouse(Type::MouseUp, {3, 3}));
        world.Step();
    }
    // A second between taps breaks the run, so the next press counts as tap 1 and not 3.
    world.StepSeconds(1.0);
    in.Queue(Mouse(Type::MouseDown, {3, 3}));
    world.Step();
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
}

TEST_F(InputTest, WheelAddsUpWithinAFrameOnly) {
    InputEvent w;
    w.type = Type::Wheel;
    w.wheel = {0, 1};
    in.Queue(w);
    in.Queue(w);
    world.Step();
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 2));
    world.Step();
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

TEST_F(InputTest, AfterUpdateRunsOncePerFrameUntilRemoved) {
    std::vector<bool> seenDown;
    // The callback reads Input itself, which shows that it runs when the frame's key state is
    // already in place: true in the frame of the press, false in the next, where A is merely held.
    int token = in.AddAfterUpdate([&] { seenDown.push_back(Input::GetKeyDown(KeyCode::A)); });
    in.Queue(Key(Type::KeyDown, KeyCode::A));
    world.Step(2);
    in.RemoveAfterUpdate(token);
    world.Step();
    EXPECT_EQ(seenDown, (std::vector<bool>{true, false}));
}

TEST(InputKeyCodes, KeepTheGameNumbering) {
    // The numbers are written out so that reordering the enum fails here. The name of each listed
    // code must also lead back to the same code.
    const std::pair<KeyCode, int> codes[] = {
        {KeyCode::Backspace, 8}, {KeyCode::Return, 13},     {KeyCode::Escape, 27},
        {KeyCode::Space, 32},    {KeyCode::Alpha0, 48},     {KeyCode::Alpha9, 57},
        {KeyCode::A, 97},        {KeyCode::Z, 122},         {KeyCode::Delete, 127},
        {KeyCode::Keypad0, 256}, {KeyCode::UpArrow, 273},   {KeyCode::F1, 282},
        {KeyCode::F15, 296},     {KeyCode::LeftShift, 304}, {KeyCode::Mouse0, 323},
        {KeyCode::Mouse6, 329},
    };
    for (auto [code, value] : codes) {
        EXPECT_EQ(static_cast<int>(code), value) << KeyCodeName(code);
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(code)), code);
    }
    EXPECT_EQ(KeyCodeName(KeyCode::Escape), "Escape");
    EXPECT_EQ(KeyCodeFromName("NoSuchKey"), KeyCode::None);
}

TEST(InputSdl, TranslatesKeys) {
    const std::pair<int32_t, KeyCode> keys[] = {
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_AC_BACK, KeyCode::Escape},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_a, KeyCode::A},
        {SDLK_0, KeyCode::Alpha0},
        {SDLK_F5, KeyCode::F5},
        {SDLK_F13, KeyCode::F13},
        {SDLK_KP_ENTER, KeyCode::KeypadEnter},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_LSHIFT, KeyCode::LeftShift},
        {SDLK_VOLUMEUP, KeyCode::None},
    };
    for (auto [sdl, code] : keys)
        EXPECT_EQ(SdlInput::TranslateKey(sdl), code) << SDL_GetKeyName(sdl);
}

// The pump reads SDL's real queue once video is up (the offscreen driver
// needs no display).
class InputSdlPump : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL chooses the video driver when the subsystem starts, so the hint must come before the
        // init call.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        // Starting video may queue events of its own; they would reach the hook in the first step
        // and spoil the exact comparison of seen.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, where video may never have started.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    testing::World world;
};

TEST_F(InputSdlPump, FeedsKeysMouseAndWindowEvents) {
    std::vector<WindowEvent::Kind> seen;
    SdlInput::SetWindowEventHook(world.runtime(),
                                 [&](const WindowEvent& w) { seen.push_back(w.kind); });
    InputState::Of(world.runtime());

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    // SDL counts the left button as 1, Input as 0.
    m.button.button = SDL_BUTTON_LEFT;
    m.button.x = 100;
    // SDL counts rows down from the top and Input up from the bottom row 0, so row 20 of a screen
    // h high becomes h - 1 - 20 = h - 21.
    m.button.y = 20;
    SDL_PushEvent(&m);
    world.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // y flips: 20 pixels below the top edge.
    EXPECT_EQ(Vector2(Input::mousePosition()),
              Vector2(100, static_cast<float>(world.runtime().screen().height) - 21));
    // Escape by itself does not ask to quit, so the request seen below comes from the close event.
    EXPECT_FALSE(world.runtime().quitRequested());

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&w);
    world.Step();
    EXPECT_EQ(seen, std::vector<WindowEvent::Kind>{WindowEvent::Kind::CloseRequested});
    EXPECT_TRUE(world.runtime().quitRequested());
}

}  // namespace
}  // namespace ge
