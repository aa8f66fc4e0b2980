/*
 * Puts changed rects of a window's surface on an X11 window through SDL's own display connection.
 * For accepts a window of depth 24 or 32 and gives it a graphics context; Send then compares the
 * surface's masks with the visual on each call, wraps the pixels in a temporary XImage and puts
 * each rect at its own place. The display and window are borrowed from SDL, while the graphics
 * context is owned here.
 */
#include "gameengine/render/x11_update.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace ge {

struct X11Update::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
};

std::unique_ptr<X11Update> X11Update::For(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller has, so it must be set before
    // the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return nullptr;
    auto st = std::make_unique<State>();
    st->display = info.info.x11.display;
    st->window = info.info.x11.window;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(st->display, st->window, &attrs) || !attrs.visual ||
        (attrs.depth != 24 && attrs.depth != 32))
        return nullptr;
    st->visual = attrs.visual;
    st->depth = attrs.depth;
    st->gc = XCreateGC(st->display, st->window, 0, nullptr);
    if (!st->gc)
        return nullptr;
    return std::unique_ptr<X11Update>(new X11Update(std::move(st)));
}

X11Update::X11Update(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Freeing the context needs the display still open, so this object must go before SDL closes its
// video.
X11Update::~X11Update() {
    if (state_->gc)
        XFreeGC(state_->display, state_->gc);
}

bool X11Update::Send(SDL_Surface* surface, const SDL_Rect* rects, int count) {
    const State& st = *state_;
    const SDL_PixelFormat* f = surface ? surface->format : nullptr;
    if (!f || f->BitsPerPixel != 32 || f->Rmask != st.visual->red_mask ||
        f->Gmask != st.visual->green_mask || f->Bmask != st.visual->blue_mask)
        return false;
    XImage* image =
        XCreateImage(st.display, st.visual, static_cast<unsigned>(st.depth), ZPixmap, 0,
                     static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                     static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (!image)
        return false;
    // The surface's pixels are in this machine's byte order.
    image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        // Clips to the surface: x -5 with width 20 becomes 0 to 15. A rect left empty is skipped.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, surface->w), y1 = std::min(r.y + r.h, surface->h);
        if (x1 > x0 && y1 > y0)
            XPutImage(st.display, st.window, st.gc, image, x0, y0, x0, y0,
                      static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
    }
    // Xlib has copied what it sends: the pixels stay the surface's.
    image->data = nullptr;
    XDestroyImage(image);
    // Writes the queued requests out without waiting for a reply.
    XFlush(st.display);
    return true;
}

}  // namespace ge
