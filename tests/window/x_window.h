#pragma once
// The program's window on an X display, seen and driven as a player does:
// its picture read back from the server, and pointer and key events sent
// through the XTEST extension by xdotool, so they reach the program as real
// input.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "template_rect.h"

using Display = struct _XDisplay;

namespace windowtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
    Rgb At(int x, int y) const;
    // The mean of the square of side 2 * radius + 1 around (x, y).
    Rgb Mean(int x, int y, int radius) const;
    bool SavePng(const std::filesystem::path& file) const;
};

class XWindow {
public:
    explicit XWindow(std::string display);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // Finds the top-level window titled `title`; false after `seconds`.
    bool Find(const std::string& title, double seconds);
    int width() const { return width_; }
    int height() const { return height_; }
    Image Capture() const;

    // Pointer and keys, in window pixels. Each returns false when xdotool
    // failed (its message is in problem()).
    bool Tap(Point p);
    // Presses at `from`, moves in `steps` to `to`, holds still there for
    // `holdSeconds` (so a scroll view keeps no speed), releases.
    bool Drag(Point from, Point to, int steps, double holdSeconds);
    bool Key(const std::string& key);
    const std::string& problem() const { return problem_; }

private:
    bool Run(const std::string& args);

    std::string display_;
    Display* x_ = nullptr;
    unsigned long window_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string problem_;
};

}  // namespace windowtest
