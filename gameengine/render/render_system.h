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
// The frame is recorded as a list of drawing commands first; when the list
// is the one the window already shows (same operations on the same texture
// contents) and the window has not asked to be drawn again (exposed,
// resized, restored), nothing is rasterised or presented. With the software
// renderer, whose target keeps its pixels, a frame that differs in places
// is drawn and presented only within the rects where its commands differ
// from the shown frame's; on X11 a frame changed in a few small rects is
// sent to the server without waiting for it (x11_update.h). The frame loop,
// and with it the game, runs on regardless.
//
// The renderer (windowed): SDL's software renderer drawing into the
// window's surface where the machine has no GPU acceleration, which keeps
// the OpenGL stack (and its rasteriser threads) out of the process; SDL's
// accelerated renderer where it has. WindowOptions::renderer, or
// QL_RENDERER=software|gpu|auto in the environment, forces one.
//
// The window's own events (resize, close) are watched through an SDL event
// watch, so whoever drains SDL's event queue (the input module) does not
// matter. Closing the window asks the runtime to quit.
//
// One render system per runtime; it closes when the runtime shuts down.
// Main thread only.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/core/math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace ge {

class Runtime;
class DrawCommands;
class X11Update;
struct Damage;

enum class RendererChoice {
    // QL_RENDERER when set; else software unless the machine has a GPU
    // device and its OpenGL driver is not a CPU rasteriser.
    Auto,
    Software,
    // SDL's accelerated renderer even when it rasterises on the CPU.
    Gpu
};

// "software", "gpu" or "auto", any case; nullopt for anything else.
std::optional<RendererChoice> ParseRendererChoice(std::string_view text);
// A GPU device node exists (/dev/dri/*, /dev/nvidia0). Without one OpenGL can
// only rasterise on the CPU.
bool MachineHasGpuDevice();
// True for an OpenGL renderer string of a CPU rasteriser (Mesa's llvmpipe,
// softpipe and swrast).
bool IsSoftwareGl(std::string_view glRenderer);

struct WindowOptions {
    // SDL's offscreen driver and the software renderer; no display needed.
    bool headless = false;
    // 0: the runtime's configured screen size when headless, else the design
    // size scaled to fit the display.
    int width = 0;
    int height = 0;
    std::string title = "Quillory";
    // Windowed only: headless always draws in software.
    RendererChoice renderer = RendererChoice::Auto;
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
    RenderSystem();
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
    // Draws and shows a frame when it differs from the one shown or the
    // window must be drawn again; else leaves the window as it is (the
    // render phase calls this).
    void Frame();
    // The next Frame draws and shows even when nothing changed.
    void Invalidate() { mustPresent_ = true; }
    // Frames shown, those of them drawn and shown only where they changed,
    // and frames left out as unchanged.
    uint64_t framesPresented() const { return framesPresented_; }
    uint64_t framesPartial() const { return framesPartial_; }
    uint64_t framesSkipped() const { return framesSkipped_; }
    // Partial frames an X11 window was sent as image requests of their
    // changed rects, without waiting for the server.
    uint64_t framesSent() const { return framesSent_; }
    // The pixels of the last frame drawn, read back without drawing.
    FrameImage ReadBack();
    // SDL's name of the renderer in use ("software", "opengl", ...).
    const std::string& rendererName() const { return rendererName_; }
    // Draws the current state and reads it back.
    FrameImage Capture();
    // Draws the current state and writes it as PNG. Throws SystemException
    // naming the path when it cannot be written.
    void SaveScreenshot(const std::filesystem::path& path);

    const RenderStats& stats() const { return stats_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    uint64_t generation() const { return generation_; }

    // Render internals: the enabled world renderers in hierarchy order, as
    // the last walk over the scenes found them; walked again only when the
    // hierarchy changed.
    struct WorldRenderers;
    WorldRenderers& worldRenderers() { return *world_; }

private:
    void OpenWith(Runtime& rt, const WindowOptions& options);
    // Opens the window and its renderer as choice says (why: the reason, for
    // the log); false when either cannot be made.
    bool MakeWindowRenderer(RendererChoice choice, const WindowOptions& options, int w, int h,
                            std::string& why);
    void Record(DrawCommands& out);
    // What next_ must draw over the target's pixels (shown_), into damage_;
    // whole when the target may hold anything else or most of it changed.
    void FindDamage(bool must);
    // Shows the target's pending damage in the window.
    void PresentPending();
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
    std::string rendererName_;
    // What the target holds (the window shows it once presented), and the
    // frame being made.
    std::unique_ptr<DrawCommands> shown_, next_;
    std::unique_ptr<WorldRenderers> world_;
    // The software renderer draws into the window's surface, which keeps
    // its pixels between frames, so a frame can be drawn only where it
    // changed. A GPU renderer's back buffer is undefined after presenting.
    bool retained_ = false;
    // Where next_ differs from shown_, and where the target differs from
    // what the window shows (a capture draws without presenting).
    std::unique_ptr<Damage> damage_, pending_;
    // Set by window events, which SDL may deliver from another thread.
    std::atomic<bool> mustPresent_{true};
    uint64_t framesPresented_ = 0;
    uint64_t framesPartial_ = 0;
    uint64_t framesSkipped_ = 0;
    uint64_t framesSent_ = 0;
    // Windowed software rendering on X11 only.
    std::unique_ptr<X11Update> x11_;
};

namespace testing {
// Writes the current frame of rt's render system as PNG; opens a headless
// one at the runtime's screen size first when none is open.
void SaveScreenshot(Runtime& rt, const std::filesystem::path& path);
}  // namespace testing

}  // namespace ge
