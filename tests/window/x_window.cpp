/*
 * Finds a program's window on an X display, reads its pixels into an RGB image, and drives it by
 * running xdotool in a shell. Opening the display may fail, and that shows up later, when Find
 * reports it. Find must succeed first, because it stores the window id and size that capturing and
 * input then use. Pixels come over the Xlib connection, while input goes through a separate
 * process per call; failures of Find and of input leave their reason in problem_.
 */
#include "x_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace windowtest {

// A point outside the image reads as black instead of failing, which lets Mean run over the edges.
// At width 100, the point (2, 1) starts at byte (1 * 100 + 2) * 3 = 306.
Rgb Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Points outside the image count as black and still add to n, so a mean near an edge is darker. In
// an all-white image, radius 1 at (0, 0) has 4 of 9 samples inside: 1020 / 9 gives 113. The radius
// must not be negative, or n stays 0.
Rgb Image::Mean(int x, int y, int radius) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const Rgb c = At(x + dx, y + dy);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

bool Image::SavePng(const std::filesystem::path& file) const {
    if (width <= 0 || height <= 0)
        return false;
    std::filesystem::create_directories(file.parent_path());
    // The surface borrows the pixels of rgb instead of copying them, so rgb must outlive it, and
    // SDL_FreeSurface leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgb.data()), width, height, 24, width * 3, SDL_PIXELFORMAT_RGB24);
    if (!s)
        return false;
    const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

XWindow::XWindow(std::string display) : display_(std::move(display)) {
    x_ = XOpenDisplay(display_.c_str());
}

XWindow::~XWindow() {
    if (x_)
        XCloseDisplay(x_);
}

namespace {

bool TitleIs(Display* x, Window w, const std::string& title) {
    char* name = nullptr;
    bool is = false;
    if (XFetchName(x, w, &name) && name) {
        is = title == name;
        XFree(name);
    }
    return is;
}

}  // namespace

bool XWindow::Find(const std::string& title, double seconds) {
    if (!x_) {
        problem_ = "cannot open the display " + display_;
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 100 ms, since the program may still be starting and its window may appear at any
    // time before the deadline.
    while (std::chrono::steady_clock::now() < end) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !window_; ++i) {
                XWindowAttributes a;
                // A window can carry its title before it is mapped. Waiting for IsViewable matters
                // because XGetImage fails with an X error on a window that isn't viewable.
                if (TitleIs(x_, children[i], title) && XGetWindowAttributes(x_, children[i], &a) &&
                    a.map_state == IsViewable) {
                    window_ = children[i];
                    width_ = a.width;
                    height_ = a.height;
                }
            }
            if (children)
                XFree(children);
        }
        if (window_)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    problem_ = "no window titled " + title + " on " + display_;
    return false;
}

// The size is the one Find stored, not asked for again. On failure the image stays 0 by 0, which
// SavePng refuses.
Image XWindow::Capture() const {
    Image image;
    if (!x_ || !window_)
        return image;
    XImage* xi = XGetImage(x_, window_, 0, 0, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_), AllPlanes, ZPixmap);
    if (!xi)
        return image;
    image.width = width_;
    image.height = height_;
    image.rgb.resize(static_cast<size_t>(width_) * height_ * 3);
    size_t i = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            // The shifts are fixed, so the masks must be those of a visual with red in bits 16 to
            // 23, green in 8 to 15 and blue in 0 to 7. A pixel 0x336699 becomes 0x33, 0x66, 0x99.
            image.rgb[i++] = static_cast<uint8_t>((p & xi->red_mask) >> 16);
            image.rgb[i++] = static_cast<uint8_t>((p & xi->green_mask) >> 8);
            image.rgb[i++] = static_cast<uint8_t>(p & xi->blue_mask);
        }
    XDestroyImage(xi);
    return image;
}

bool XWindow::Run(const std::string& args) {
    // A bound on each call: xdotool waits on the server, which a stuck test
    // must not wait on for ever.
    const std::string command = "DISPLAY=" + display_ + " timeout 10 xdotool " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        problem_ = "cannot run xdotool";
        return false;
    }
    std::string out;
    char buffer[256];
    // Reads to the end before pclose, so xdotool can't block on a full pipe; 2>&1 brings its error
    // text here for problem_.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) {
        problem_ = "xdotool " + args + " failed: " + out;
        return false;
    }
    return true;
}

namespace {

// Adding 0.5 before the cast rounds a non-negative coordinate to the nearest pixel: 12.6 becomes
// 13. The leading space lets moves be chained into one command.
std::string Move(unsigned long window, Point p) {
    std::ostringstream s;
    s << " mousemove --window " << window << " " << static_cast<int>(p.x + 0.5) << " "
      << static_cast<int>(p.y + 0.5);
    return s.str();
}

}  // namespace

bool XWindow::Tap(Point p) {
    return Run(Move(window_, p) + " sleep 0.05 click 1");
}

// The whole gesture is one xdotool command, so its sleeps share the 10 second bound in Run: steps
// * 0.03 + holdSeconds must stay well below it. With 4 steps from x 100 to 200 the pointer visits
// 125, 150, 175 and 200; i starts at 1 because the press already happened at the start.
bool XWindow::Drag(Point from, Point to, int steps, double holdSeconds) {
    std::ostringstream s;
    s << Move(window_, from) << " mousedown 1";
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        s << " sleep 0.03"
          << Move(window_, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    s << " sleep " << holdSeconds << " mouseup 1";
    return Run(s.str());
}

// The key goes to whichever window has the focus, so --sync waits for the focus to arrive before
// it is sent.
bool XWindow::Key(const std::string& key) {
    std::ostringstream s;
    s << "windowfocus --sync " << window_ << " key " << key;
    return Run(s.str());
}

}  // namespace windowtest
