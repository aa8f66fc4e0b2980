/*
 * Drains SDL's event queue and turns what it finds into the engine's own events. Keyboard, mouse
 * and wheel events become InputEvents queued on the InputState, while window and renderer events
 * go to the window hook as WindowEvents. The hooks live in an SdlHooks service of the runtime,
 * which the setters fill and Poll reads. For one event the raw hook runs first, then the
 * translation. Key and button state does not change here: that waits until the queued events are
 * applied.
 */
#include "gameengine/input/sdl_input.h"

#include <SDL.h>

#include "gameengine/core/runtime.h"
#include "gameengine/input/input.h"

namespace ge {
namespace {

// Callbacks set from outside, each of which may be empty: without window the WindowEvent is
// dropped, without pointer Poll flips y itself, and without raw that step is skipped.
struct SdlHooks {
    std::function<void(const WindowEvent&)> window;
    std::function<Vector2(float, float)> pointer;
    std::function<void(const SDL_Event&)> raw;
};

SdlHooks& Hooks(Runtime& rt) {
    return rt.Service<SdlHooks>();
}

// SDL numbers the buttons left 1, middle 2, right 3, while the engine counts left 0, right 1,
// middle 2, so subtracting one would swap right and middle. A button not listed gives -1, which
// Poll takes as the sign to queue nothing.
int MouseButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

// Builds the WindowEvent and hands it to the hook. SDL_Event is a union, so windowID is read only
// when the type says the window member is the live one; for the two render resets windowId stays
// 0. Width and height are filled for Resized alone and stay 0 otherwise.
void Window(Runtime& rt, SdlHooks& hooks, WindowEvent::Kind kind, const SDL_Event& e) {
    WindowEvent w;
    w.kind = kind;
    if (e.type == SDL_WINDOWEVENT)
        w.windowId = e.window.windowID;
    if (kind == WindowEvent::Kind::Resized) {
        w.width = e.window.data1;
        w.height = e.window.data2;
    }
    if (hooks.window)
        hooks.window(w);
    if (kind == WindowEvent::Kind::CloseRequested)
        rt.Quit();
}

}  // namespace

void SdlInput::SetWindowEventHook(Runtime& rt, std::function<void(const WindowEvent&)> hook) {
    Hooks(rt).window = std::move(hook);
}

void SdlInput::SetPointerMapping(Runtime& rt, std::function<Vector2(float, float)> map) {
    Hooks(rt).pointer = std::move(map);
}

void SdlInput::SetRawEventHook(Runtime& rt, std::function<void(const SDL_Event&)> hook) {
    Hooks(rt).raw = std::move(hook);
}

// Maps in three steps: codes below 128 by value, named keys by the switch, function keys by
// offset. SDL builds the codes of keys without a character from the scancode with a high bit set,
// so those lie outside the ASCII range. Zero and codes matched by no step give None, and Poll
// drops such keys.
KeyCode SdlInput::TranslateKey(int32_t k) {
    // Printable keys and the control characters SDL shares with ASCII.
    if (k > 0 && k < 128) {
        // The cast relies on both sides using the ASCII value here, so SDLK_a, 97, becomes KeyCode
        // 97. A value without a name is no key the engine knows and becomes None.
        auto code = static_cast<KeyCode>(k);
        return KeyCodeName(code).empty() ? KeyCode::None : code;
    }
    switch (k) {
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the phone's back key
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_1:
            return KeyCode::Keypad1;
        case SDLK_KP_2:
            return KeyCode::Keypad2;
        case SDLK_KP_3:
            return KeyCode::Keypad3;
        case SDLK_KP_4:
            return KeyCode::Keypad4;
        case SDLK_KP_5:
            return KeyCode::Keypad5;
        case SDLK_KP_6:
            return KeyCode::Keypad6;
        case SDLK_KP_7:
            return KeyCode::Keypad7;
        case SDLK_KP_8:
            return KeyCode::Keypad8;
        case SDLK_KP_9:
            return KeyCode::Keypad9;
        case SDLK_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS:
            return KeyCode::KeypadEquals;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDLK_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDLK_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_LGUI:
            return KeyCode::LeftWindows;
        case SDLK_RGUI:
            return KeyCode::RightWindows;
        case SDLK_MODE:
            return KeyCode::AltGr;
        case SDLK_HELP:
            return KeyCode::Help;
        case SDLK_PRINTSCREEN:
            return KeyCode::Print;
        case SDLK_SYSREQ:
            return KeyCode::SysReq;
        case SDLK_PAUSE:
            return KeyCode::Pause;
        case SDLK_MENU:
            return KeyCode::Menu;
        case SDLK_CLEAR:
            return KeyCode::Clear;
        default:
            break;
    }
    // The function keys run without gaps inside each range, so the distance from the first key
    // carries over: SDLK_F5 - SDLK_F1 is 4, giving F1 + 4. F13 needs its own range because SDL's
    // code for it does not follow F12.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_F13 && k <= SDLK_F15)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F13) + (k - SDLK_F13));
    return KeyCode::None;
}

void SdlInput::Poll(Runtime& rt, InputState& input) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SdlHooks& hooks = Hooks(rt);
    // With a screen height of 600 and no mapping set, the top row y = 0 becomes 599 and the bottom
    // row y = 599 becomes 0; the - 1 keeps the result inside 0 to 599.
    auto toScreen = [&](float x, float y) {
        if (hooks.pointer)
            return hooks.pointer(x, y);
        return Vector2(x, static_cast<float>(rt.screen().height) - 1.0f - y);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (hooks.raw)
            hooks.raw(e);
        // Fresh for each event, so no key, button or position from the previous one leaks into the
        // next.
        InputEvent in;
        switch (e.type) {
            case SDL_QUIT:
                rt.Quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // SDL repeats KEYDOWN while a key is held. Passing those on would queue presses
                // that never happened, so just the first one counts.
                if (e.key.repeat)
                    break;
                in.type =
                    e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                in.key = TranslateKey(e.key.keysym.sym);
                if (in.key != KeyCode::None)
                    input.Queue(in);
                break;
            case SDL_MOUSEMOTION:
                in.type = InputEvent::Type::MouseMove;
                in.position =
                    toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                input.Queue(in);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                in.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown
                                                        : InputEvent::Type::MouseUp;
                in.button = MouseButton(e.button.button);
                in.position =
                    toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (in.button >= 0)
                    input.Queue(in);
                break;
            case SDL_MOUSEWHEEL: {
                in.type = InputEvent::Type::Wheel;
                // With flipped scrolling SDL reports the values reversed, so a y of -1 is turned
                // back to 1 and up stays positive.
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                in.wheel = Vector2(e.wheel.preciseX * flip, e.wheel.preciseY * flip);
                input.Queue(in);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    // SDL sends SIZE_CHANGED both for a resize by the user and for one made
                    // through its API, while RESIZED covers just the former and comes along with
                    // it. Listening to this one alone reports each change once.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        Window(rt, hooks, WindowEvent::Kind::Resized, e);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        Window(rt, hooks, WindowEvent::Kind::CloseRequested, e);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        Window(rt, hooks, WindowEvent::Kind::Minimized, e);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        Window(rt, hooks, WindowEvent::Kind::Restored, e);
                        break;
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        Window(rt, hooks, WindowEvent::Kind::Maximized, e);
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                        Window(rt, hooks, WindowEvent::Kind::Shown, e);
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        Window(rt, hooks, WindowEvent::Kind::Hidden, e);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        Window(rt, hooks, WindowEvent::Kind::Exposed, e);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        Window(rt, hooks, WindowEvent::Kind::FocusGained, e);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        Window(rt, hooks, WindowEvent::Kind::FocusLost, e);
                        // Keys released while away never reach us.
                        in.type = InputEvent::Type::ReleaseAll;
                        // Queued behind the key and button events drained before it, so a press
                        // made just before the focus went is applied first and then let go.
                        input.Queue(in);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
                Window(rt, hooks, WindowEvent::Kind::RenderTargetsReset, e);
                break;
            case SDL_RENDER_DEVICE_RESET:
                Window(rt, hooks, WindowEvent::Kind::RenderDeviceReset, e);
                break;
            default:
                break;
        }
    }
}

}  // namespace ge
