#pragma once
// The window and the renderer of a runtime, and the frame's drawing.
//
// Open makes a portrait window (resizable; by default 1080 x 1920 scaled to
// fit the display) or, headless, an SDL offscreen window drawn by the
// software renderer. It sets the runtime's screen size to the window's
// drawable size (and keeps it current on resize), and draws each frame in the
// runtime's render phase: canvases are updated (scalers, layout, meshes),
// each enabled camera by depth clears its viewport and draws its sprite
// renderers, text meshes and canvases sorted together (sorting layer, order,
// hierarchy), then overlay canvases draw on top, then the frame is shown.
//
// The window's own events (resize, close) are watched through an SDL event
// watch, so whoever drains SDL's event queue (the input module) does not
// matter. Closing the window asks the runtime to quit.
//
// One render system per runtime; it closes when the runtime shuts down.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gameengine/core/math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace ge {

class Runtime;

struct WindowOptions {
    // SDL's offscreen driver and the software renderer; no display needed.
    bool headless = false;
    // 0: the runtime's configured screen size when headless, else the design
    // size scaled to fit the display.
    int width = 0;
    int height = 0;
    std::string title = "Quillory";
};

// A frame read back from the renderer: RGBA bytes, top row first.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Screen coordinates: origin at the bottom-left.
    Color At(int x, int y) const;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int graphicsDrawn = 0;
    int graphicsCulled = 0;
};

class RenderSystem {
public:
    RenderSystem() = default;
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Opens the window for rt (again: returns the open one). Throws
    // SystemException when neither a window nor the offscreen driver works;
    // without a display a windowed request falls back to headless (logged).
    static RenderSystem& Open(Runtime& rt, WindowOptions options = {});
    // The open render system of rt, or null.
    static RenderSystem* Of(Runtime& rt);

    bool headless() const { return headless_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Resizes the window (the offscreen one too); the screen size follows.
    void Resize(int width, int height);

    // Draws the current state without showing it.
    void Draw();
    // Draws and shows a frame (the render phase calls this).
    void Frame();
    // Draws the current state and reads it back.
    FrameImage Capture();
    // Draws the current state and writes it as PNG. Throws SystemException
    // naming the path when it cannot be written.
    void SaveScreenshot(const std::filesystem::path& path);

    const RenderStats& stats() const { return stats_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    uint64_t generation() const { return generation_; }

private:
    void OpenWith(Runtime& rt, const WindowOptions& options);
    void Close();
    void SyncSize();
    static int EventWatch(void* self, SDL_Event* e);

    Runtime* rt_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool headless_ = false;
    bool videoStarted_ = false;
    int width_ = 0, height_ = 0;
    int token_ = 0;
    uint64_t generation_ = 0;
    RenderStats stats_;
};

namespace testing {
// Writes the current frame of rt's render system as PNG; opens a headless
// one at the runtime's screen size first when none is open.
void SaveScreenshot(Runtime& rt, const std::filesystem::path& path);
}  // namespace testing

}  // namespace ge
