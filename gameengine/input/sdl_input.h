#pragma once
// The SDL event pump. Every SDL event of the process is read here, once per
// frame in the input phase: keys, mouse and wheel go to the runtime's
// InputState, window events to a hook the window code sets, a close request
// (or SDL_QUIT) ends the frame loop through Runtime::Quit.
//
// When SDL video is not initialised (no window, headless tests) nothing is
// polled. Main thread only.

#include <cstdint>
#include <functional>

#include "gameengine/core/math.h"
#include "gameengine/input/key_code.h"

union SDL_Event;

namespace ge {

class Runtime;
class InputState;

struct WindowEvent {
    enum class Kind {
        Resized,  // width, height: the new drawable size in window pixels
        CloseRequested,
        Minimized,
        Restored,
        Maximized,
        Shown,
        Hidden,
        Exposed,
        FocusGained,
        FocusLost,
        RenderTargetsReset,  // textures of render targets must be redrawn
        RenderDeviceReset    // every texture must be made again
    };
    Kind kind = Kind::Exposed;
    uint32_t windowId = 0;
    int width = 0;
    int height = 0;
};

class SdlInput {
public:
    // Window events of this runtime's frames go to `hook` (empty: dropped).
    // The close request reaches the hook before the runtime is told to quit.
    static void SetWindowEventHook(Runtime& rt, std::function<void(const WindowEvent&)> hook);
    // Maps an SDL mouse position (window pixels, origin top left) to screen
    // pixels (origin bottom left). The default flips y against the screen
    // height: y' = Screen.height - 1 - y.
    static void SetPointerMapping(Runtime& rt, std::function<Vector2(float x, float y)> map);
    // Sees every SDL event before it is translated (text input, drops, ...).
    static void SetRawEventHook(Runtime& rt, std::function<void(const SDL_Event&)> hook);

    // Drains SDL's queue into `input` (the input phase calls this).
    static void Poll(Runtime& rt, InputState& input);
    // The code for an SDL key code (SDL_Keycode); None when it has none.
    static KeyCode TranslateKey(int32_t sdlKey);
};

}  // namespace ge
