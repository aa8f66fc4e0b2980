#pragma once
// Keys, mouse and touch as the game reads them, one consistent picture per
// frame.
//
// Raw events (from the SDL pump or from ge::testing) are queued and applied
// together in the frame's input phase, before any Update runs, so every
// reader in a frame sees the same state:
// - GetKeyDown / GetKeyUp hold for exactly the frame the key went down / up
//   (both in one frame when it went down and up between two frames);
//   GetKey while it is held.
// - The mouse is the single touch: touchCount is 1 while the left button is
//   held and in the frame it is released; GetTouch(0) tells its phase.
// - Positions are screen pixels with the origin at the bottom left.
// Main thread only. The facade `Input` reads the current runtime.

#include <array>
#include <functional>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/input/key_code.h"

namespace ge {

class Runtime;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 rawPosition;
    Vector2 deltaPosition;
    float deltaTime = 0;
    int tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
};

// One raw input happening, in screen pixels.
struct InputEvent {
    enum class Type {
        KeyDown,
        KeyUp,
        MouseMove,  // position
        MouseDown,  // button (0 left, 1 right, 2 middle, 3.. extra), position
        MouseUp,
        Wheel,      // wheel: x right, y away from the user (scroll up)
        ReleaseAll  // focus lost: every held key and button lets go
    };
    Type type = Type::MouseMove;
    KeyCode key = KeyCode::None;
    int button = 0;
    Vector2 position;
    Vector2 wheel;
};

class InputState {
public:
    static constexpr int kMouseButtons = 7;
    // Two presses at most this far apart (seconds) count as one multi-tap.
    static constexpr float kMultiTapTime = 0.3f;

    // The runtime's input; the first call hooks its update (and the SDL
    // pump) into the runtime's input phase.
    static InputState& Of(Runtime& rt);

    // Applied at the next input phase, in order.
    void Queue(const InputEvent& e) { queue_.push_back(e); }
    // Runs by itself in the input phase; public for code that owns a frame
    // loop of its own.
    void Update(float unscaledDeltaTime, double unscaledTime);

    bool GetKey(KeyCode k) const { return Flag(held_, k); }
    bool GetKeyDown(KeyCode k) const { return Flag(down_, k); }
    bool GetKeyUp(KeyCode k) const { return Flag(up_, k); }
    bool anyKey() const { return heldCount_ > 0; }
    bool anyKeyDown() const { return anyDown_; }

    bool GetMouseButton(int b) const { return GetKey(MouseKey(b)); }
    bool GetMouseButtonDown(int b) const { return GetKeyDown(MouseKey(b)); }
    bool GetMouseButtonUp(int b) const { return GetKeyUp(MouseKey(b)); }
    Vector3 mousePosition() const { return mouse_; }
    // Movement since the previous frame.
    Vector2 mouseDelta() const { return mouseDelta_; }
    Vector2 mouseScrollDelta() const { return wheel_; }
    bool mousePresent() const { return true; }

    int touchCount() const { return touchActive_ ? 1 : 0; }
    // Throws ArgumentException for an index not below touchCount.
    Touch GetTouch(int index) const;
    bool touchSupported() const { return true; }
    // The switch exists for the game's settings; with one pointer it changes
    // nothing.
    bool multiTouchEnabled() const { return multiTouch_; }
    void SetMultiTouchEnabled(bool v) { multiTouch_ = v; }

    // Runs at the end of Update each frame (the event system's processing).
    // Returns a token for RemoveAfterUpdate.
    int AddAfterUpdate(std::function<void()> fn);
    void RemoveAfterUpdate(int token);

private:
    static KeyCode MouseKey(int b) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b);
    }
    static bool Flag(const std::array<bool, kKeyCodeCount>& t, KeyCode k) {
        int i = static_cast<int>(k);
        return i >= 0 && i < kKeyCodeCount && t[i];
    }
    void Press(KeyCode k);
    void Release(KeyCode k);

    std::vector<InputEvent> queue_;
    std::array<bool, kKeyCodeCount> held_{};
    std::array<bool, kKeyCodeCount> down_{};
    std::array<bool, kKeyCodeCount> up_{};
    int heldCount_ = 0;
    bool anyDown_ = false;
    Vector3 mouse_;
    Vector2 lastMouse_;
    Vector2 mouseDelta_;
    Vector2 wheel_;
    bool multiTouch_ = true;

    bool touchActive_ = false;
    Touch touch_;
    double lastTapTime_ = -1e9;

    struct After {
        int token;
        std::function<void()> fn;
    };
    std::vector<After> after_;
    int nextToken_ = 1;
    bool installed_ = false;
};

// Static reads of the current runtime's input.
class Input {
public:
    static bool GetKey(KeyCode k) { return State().GetKey(k); }
    static bool GetKeyDown(KeyCode k) { return State().GetKeyDown(k); }
    static bool GetKeyUp(KeyCode k) { return State().GetKeyUp(k); }
    static bool anyKey() { return State().anyKey(); }
    static bool anyKeyDown() { return State().anyKeyDown(); }
    static bool GetMouseButton(int b) { return State().GetMouseButton(b); }
    static bool GetMouseButtonDown(int b) { return State().GetMouseButtonDown(b); }
    static bool GetMouseButtonUp(int b) { return State().GetMouseButtonUp(b); }
    static Vector3 mousePosition() { return State().mousePosition(); }
    static Vector2 mouseScrollDelta() { return State().mouseScrollDelta(); }
    static bool mousePresent() { return true; }
    static int touchCount() { return State().touchCount(); }
    static Touch GetTouch(int index) { return State().GetTouch(index); }
    static bool touchSupported() { return true; }
    static bool multiTouchEnabled() { return State().multiTouchEnabled(); }
    static void SetMultiTouchEnabled(bool v) { State().SetMultiTouchEnabled(v); }

private:
    static InputState& State();
};

}  // namespace ge
