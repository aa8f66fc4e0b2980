#pragma once
// Showing a few changed rects of an X11 window's surface without waiting for
// the X server. Internal to render/.
//
// SDL updates an X11 window from the shared-memory image behind its surface
// and then waits for the server to have read it (XSync), a round trip to the
// server and back for every frame shown. For a frame changed in a few small
// rects (a cloud drifting, a button pulsing) the rects go out instead as
// image requests that carry their own pixels: once sent, the surface can be
// drawn on again, and nothing waits. A frame changed in most of the window
// is still shown by SDL, whose shared memory copies nothing.
//
// Main thread only, like SDL's window calls.

#include <SDL.h>

#include <memory>

namespace ge {

class X11Update {
public:
    // Null unless window is an X11 window whose surface is laid out as the
    // window's visual (32 bits a pixel, the visual's masks).
    static std::unique_ptr<X11Update> For(SDL_Window* window);
    ~X11Update();
    X11Update(const X11Update&) = delete;
    X11Update& operator=(const X11Update&) = delete;

    // Sends the rects of surface (the window's surface, drawn up to date)
    // to the window. False, with nothing sent, when the surface is not laid
    // out as the window's visual (a resize made it anew): SDL must show it.
    bool Send(SDL_Surface* surface, const SDL_Rect* rects, int count);

    // At most this many pixels go out as image requests in one frame; more
    // are shown through the shared memory.
    static constexpr long kMaxPixels = 128 * 1024;

private:
    struct State;
    explicit X11Update(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace ge
