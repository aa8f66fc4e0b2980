/*
 * Turns queued input events into per-frame key, mouse and touch state, and maps key codes to names
 * and back. InputState::Of hands out the runtime's state and, on first use, installs a system that
 * polls SDL and then calls Update. Update clears the edges of the previous frame, applies the
 * queue through Press and Release, derives the mouse movement and the single touch from the
 * result, and finally runs the registered callbacks, which therefore see the finished frame.
 */
#include "gameengine/input/input.h"

#include <algorithm>

#include "gameengine/core/errors.h"
#include "gameengine/core/runtime.h"
#include "gameengine/input/sdl_input.h"

namespace ge {
namespace {

struct NamedKey {
    KeyCode code;
    std::string_view name;
};

// Serves both lookups below. A key code left out has an empty name and cannot be read back, and
// changing a name changes which texts KeyCodeFromName accepts.
constexpr NamedKey kKeyNames[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Exclaim, "Exclaim"},
    {KeyCode::DoubleQuote, "DoubleQuote"},
    {KeyCode::Hash, "Hash"},
    {KeyCode::Dollar, "Dollar"},
    {KeyCode::Percent, "Percent"},
    {KeyCode::Ampersand, "Ampersand"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::LeftParen, "LeftParen"},
    {KeyCode::RightParen, "RightParen"},
    {KeyCode::Asterisk, "Asterisk"},
    {KeyCode::Plus, "Plus"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::Alpha0, "Alpha0"},
    {KeyCode::Alpha1, "Alpha1"},
    {KeyCode::Alpha2, "Alpha2"},
    {KeyCode::Alpha3, "Alpha3"},
    {KeyCode::Alpha4, "Alpha4"},
    {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"},
    {KeyCode::Alpha7, "Alpha7"},
    {KeyCode::Alpha8, "Alpha8"},
    {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::Colon, "Colon"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Less, "Less"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::Greater, "Greater"},
    {KeyCode::Question, "Question"},
    {KeyCode::At, "At"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Caret, "Caret"},
    {KeyCode::Underscore, "Underscore"},
    {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"},
    {KeyCode::Pipe, "Pipe"},
    {KeyCode::RightCurlyBracket, "RightCurlyBracket"},
    {KeyCode::Tilde, "Tilde"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::Keypad0, "Keypad0"},
    {KeyCode::Keypad1, "Keypad1"},
    {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"},
    {KeyCode::Keypad4, "Keypad4"},
    {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"},
    {KeyCode::Keypad7, "Keypad7"},
    {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"},
    {KeyCode::KeypadPeriod, "KeypadPeriod"},
    {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"},
    {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"},
    {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::F1, "F1"},
    {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"},
    {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"},
    {KeyCode::F6, "F6"},
    {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"},
    {KeyCode::F10, "F10"},
    {KeyCode::F11, "F11"},
    {KeyCode::F12, "F12"},
    {KeyCode::F13, "F13"},
    {KeyCode::F14, "F14"},
    {KeyCode::F15, "F15"},
    {KeyCode::Numlock, "Numlock"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightCommand, "RightCommand"},
    {KeyCode::LeftCommand, "LeftCommand"},
    {KeyCode::LeftWindows, "LeftWindows"},
    {KeyCode::RightWindows, "RightWindows"},
    {KeyCode::AltGr, "AltGr"},
    {KeyCode::Help, "Help"},
    {KeyCode::Print, "Print"},
    {KeyCode::SysReq, "SysReq"},
    {KeyCode::Break, "Break"},
    {KeyCode::Menu, "Menu"},
    {KeyCode::Mouse0, "Mouse0"},
    {KeyCode::Mouse1, "Mouse1"},
    {KeyCode::Mouse2, "Mouse2"},
    {KeyCode::Mouse3, "Mouse3"},
    {KeyCode::Mouse4, "Mouse4"},
    {KeyCode::Mouse5, "Mouse5"},
    {KeyCode::Mouse6, "Mouse6"},
};

}  // namespace

// The view refers to text in the static table, so it stays valid after the call; it is empty when
// the code has no entry.
std::string_view KeyCodeName(KeyCode code) {
    for (const auto& k : kKeyNames) {
        if (k.code == code)
            return k.name;
    }
    return {};
}

// Matching is exact, case included: "space" does not find "Space". An unknown name gives None, the
// same result as the name "None".
KeyCode KeyCodeFromName(std::string_view name) {
    for (const auto& k : kKeyNames) {
        if (k.name == name)
            return k.code;
    }
    return KeyCode::None;
}

InputState& InputState::Of(Runtime& rt) {
    auto& s = rt.Service<InputState>();
    // Keeps a second system from being added: another Update in the same frame would clear the
    // down and up flags the first had set.
    if (!s.installed_) {
        s.installed_ = true;
        InputState* state = &s;
        Runtime* runtime = &rt;
        // The service lives as long as the runtime, so the system may keep both.
        rt.AddSystem(FramePhase::Input, [runtime, state] {
            // Polling comes first so that the events it queues are applied in this same frame.
            SdlInput::Poll(*runtime, *state);
            state->Update(runtime->time().unscaledDeltaTime, runtime->time().unscaledTime);
        });
    }
    return s;
}

// Marks the start of a press. A key already held is ignored, so repeated KeyDown events set no new
// edge and heldCount_ counts each key once. Code 0 and codes outside the arrays are dropped.
void InputState::Press(KeyCode k) {
    int i = static_cast<int>(k);
    if (i <= 0 || i >= kKeyCodeCount || held_[i])
        return;
    held_[i] = true;
    down_[i] = true;
    anyDown_ = true;
    ++heldCount_;
}

// Ignores a key that is not held, which keeps heldCount_ in step with held_. A press and release
// within one update leave down_ and up_ both set and held_ false, so a quick tap can still be
// seen.
void InputState::Release(KeyCode k) {
    int i = static_cast<int>(k);
    if (i <= 0 || i >= kKeyCodeCount || !held_[i])
        return;
    held_[i] = false;
    up_[i] = true;
    --heldCount_;
}

void InputState::Update(float unscaledDeltaTime, double unscaledTime) {
    // The edge flags and the wheel last for one update only; held keys, the mouse position and the
    // touch carry over.
    down_.fill(false);
    up_.fill(false);
    anyDown_ = false;
    wheel_ = {};
    // Applying may queue more (a handler that injects); those wait a frame.
    std::vector<InputEvent> events;
    events.swap(queue_);
    for (const InputEvent& e : events) {
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                Press(e.key);
                break;
            case InputEvent::Type::KeyUp:
                Release(e.key);
                break;
            case InputEvent::Type::MouseMove:
                mouse_ = Vector3(e.position);
                break;
            case InputEvent::Type::MouseDown:
                // The pointer moves even when the button is out of range; only the press is
                // dropped.
                mouse_ = Vector3(e.position);
                if (e.button >= 0 && e.button < kMouseButtons)
                    Press(MouseKey(e.button));
                break;
            case InputEvent::Type::MouseUp:
                mouse_ = Vector3(e.position);
                if (e.button >= 0 && e.button < kMouseButtons)
                    Release(MouseKey(e.button));
                break;
            case InputEvent::Type::Wheel:
                // Summed, since several wheel events may arrive in one frame.
                wheel_ += e.wheel;
                break;
            case InputEvent::Type::ReleaseAll:
                // Goes through Release so that each held key gets its up flag; keys that are not
                // held stay untouched.
                for (int i = 1; i < kKeyCodeCount; ++i)
                    Release(static_cast<KeyCode>(i));
                break;
        }
    }
    Vector2 pos = mouse_;
    // Measured from the end of the previous update, so several moves in one frame add up: x going
    // from 10 to 12 to 17 gives 7.
    mouseDelta_ = pos - lastMouse_;
    lastMouse_ = pos;

    // The left button is the one touch.
    const int left = static_cast<int>(KeyCode::Mouse0);
    // An ended touch stays visible until the next update, which retires it here. This comes before
    // the press test, so a new press in that update starts a new touch.
    if (touchActive_ &&
        (touch_.phase == TouchPhase::Ended || touch_.phase == TouchPhase::Canceled)) {
        touchActive_ = false;
    }
    if (down_[left]) {
        touchActive_ = true;
        // Measured from press to press, limit included. After a first tap counted as 1, presses
        // that each come within kMultiTapTime of the one before count 2, 3 and so on; a longer gap
        // starts again at 1.
        bool again = unscaledTime - lastTapTime_ <= kMultiTapTime;
        touch_.tapCount = again ? touch_.tapCount + 1 : 1;
        lastTapTime_ = unscaledTime;
        touch_.phase = TouchPhase::Began;
        touch_.deltaPosition = {};
    } else if (touchActive_) {
        touch_.deltaPosition = mouseDelta_;
        touch_.phase = mouseDelta_.sqrMagnitude() > 0 ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    // Comes after the press test, so a press and release in one update are reported as Ended
    // rather than Began, with tapCount already set.
    if (up_[left] && touchActive_)
        touch_.phase = TouchPhase::Ended;
    touch_.fingerId = 0;
    // Follows the pointer even while no touch is active; position and rawPosition are the same
    // here.
    touch_.position = touch_.rawPosition = pos;
    touch_.deltaTime = unscaledDeltaTime;

    // Copied: a callback may add or remove callbacks.
    auto after = after_;
    // Each callback is looked up again, since an earlier one may have removed it; one added
    // meanwhile waits for the next update. Calling the copy keeps a callback that removes itself
    // alive until it returns.
    for (auto& a : after) {
        bool stillThere = std::any_of(after_.begin(), after_.end(),
                                      [&](const After& x) { return x.token == a.token; });
        if (stillThere)
            a.fn();
    }
}

// Returns a copy, so what the caller holds does not change with later updates.
Touch InputState::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw ArgumentException("Index out of bounds: no touch " + std::to_string(index));
    return touch_;
}

int InputState::AddAfterUpdate(std::function<void()> fn) {
    // Tokens count up instead of being reused, so an old token does not remove a newer callback.
    int token = nextToken_++;
    after_.push_back({token, std::move(fn)});
    return token;
}

void InputState::RemoveAfterUpdate(int token) {
    // A token that is unknown or already removed matches nothing and leaves the list as it is.
    std::erase_if(after_, [token](const After& a) { return a.token == token; });
}

InputState& Input::State() {
    return InputState::Of(Runtime::Require());
}

}  // namespace ge
