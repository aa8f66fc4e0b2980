// The program: opens the window (or draws offscreen), loads the first scene
// and runs the frame loop until it is closed, the frame count is reached or
// the start-up fails. `quillory --help` lists the switches.
//
// --screenshot writes the last frame as PNG when the loop ends (after N
// frames, or when the window is closed). Exit codes: 0 done, 1 start-up or
// screenshot failure, 2 bad arguments.

#include <SDL.h>
#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/startup/startup_watch.h"
#include "game/common/development_switch.h"
#include "game/common/game_constant.h"
#include "gameengine/core/runtime.h"
#include "gameengine/input/input.h"
#include "gameengine/render/render_system.h"
#include "screens/hall/hall_module.h"

namespace {

struct Options {
    bool headless = false;
    int frames = 0;
    double fixedDt = 0;
    std::filesystem::path content = QL_CONTENT_DIR;
    std::filesystem::path screenshot;
    int width = 0, height = 0;
    int level = 0;  // 0: the map opens the current level
    bool dev = false;
};

constexpr const char* kUsage =
    "usage: quillory [--headless] [--frames N] [--fixed-dt S] [--content DIR]\n"
    "                [--screenshot PATH] [--size WxH] [--level N] [--dev] [--help]\n"
    "\n"
    "  --headless         no window: draw offscreen (SDL's offscreen driver)\n"
    "  --frames N         stop after N frames; 0, or no --frames: run until closed\n"
    "  --fixed-dt S       every frame lasts S seconds of game time\n"
    "  --content DIR      another content folder\n"
    "  --screenshot PATH  write the last frame as PNG\n"
    "  --size WxH         the window's size in pixels\n"
    "  --level N          development: the map first opens level N (1 to 260),\n"
    "                     locked or not, instead of the current level\n"
    "  --dev              development: the map shows its aids (delete every\n"
    "                     stored setting, jump to level 120)\n"
    "  --help             this text\n"
    "\n"
    "Closing the window, Ctrl-C or SIGTERM ends the program (Escape is the game's\n"
    "back key). Exit codes: 0 done, 1 start-up failed (with a message), 2 bad\n"
    "switches.\n";

[[noreturn]] void Usage(const std::string& error) {
    std::fprintf(stderr, "quillory: %s\n%s", error.c_str(), kUsage);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                Usage(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            auto v = value();
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.frames);
            if (ec != std::errc() || p != v.data() + v.size() || o.frames < 0)
                Usage("--frames wants a whole number");
        } else if (a == "--fixed-dt") {
            auto v = value();
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.fixedDt);
            if (ec != std::errc() || p != v.data() + v.size() ||
                !(o.fixedDt > 0 && o.fixedDt < 10)) {
                Usage("--fixed-dt wants seconds between 0 and 10");
            }
        } else if (a == "--content") {
            o.content = std::string(value());
        } else if (a == "--screenshot") {
            o.screenshot = std::string(value());
            if (o.screenshot.empty())
                Usage("--screenshot wants a file name");
        } else if (a == "--size") {
            auto v = value();
            auto x = v.find('x');
            int w = 0, h = 0;
            bool ok = x != std::string_view::npos;
            if (ok) {
                auto [p1, e1] = std::from_chars(v.data(), v.data() + x, w);
                auto [p2, e2] = std::from_chars(v.data() + x + 1, v.data() + v.size(), h);
                ok = e1 == std::errc() && e2 == std::errc() && p1 == v.data() + x &&
                     p2 == v.data() + v.size() && w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
            }
            if (!ok)
                Usage("--size wants WIDTHxHEIGHT, 16 to 8192 each");
            o.width = w;
            o.height = h;
        } else if (a == "--level") {
            auto v = value();
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.level);
            if (ec != std::errc() || p != v.data() + v.size() || o.level < 1 ||
                o.level > RareDaros::Quillory::Common::GameConstant::LEVEL_COUNT) {
                Usage("--level wants a level from 1 to 260");
            }
        } else if (a == "--dev") {
            o.dev = true;
        } else {
            Usage("unknown argument " + std::string(a));
        }
    }
    return o;
}

bool Set(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

void SayOffscreen(const char* why) {
    std::fprintf(stderr,
                 "quillory: %s: falling back to SDL's offscreen driver, as --headless does; "
                 "nothing is shown\n",
                 why);
}

// One run; what went wrong is printed after the runtime has shut down, so it
// is the last line.
int RunProgram(const Options& options) {
    std::string failure;
    try {
        if (!std::filesystem::is_directory(options.content)) {
            throw std::runtime_error("content folder not found: " + options.content.string());
        }
        // Before SDL starts, which then leaves the handlers alone.
        ge::Runtime::QuitOnSignals();
        ge::RuntimeConfig config;
        config.contentDir = options.content;
        config.fixedFrameTime = options.fixedDt;
        config.pace = !options.headless || options.fixedDt <= 0;
        ge::Runtime runtime(config);
        runtime.Service<RareDaros::Quillory::Hall::HallStartLevel>().level = options.level;
        runtime.Service<RareDaros::Quillory::Common::DevelopmentSwitch>().enabled = options.dev;
        ge::WindowOptions window;
        window.headless = options.headless;
        window.width = options.width;
        window.height = options.height;
        // Without any display SDL would still try each of its drivers (and
        // print their complaints) before it settles on the offscreen one.
        if (!window.headless && !Set("SDL_VIDEODRIVER") && !Set("DISPLAY") &&
            !Set("WAYLAND_DISPLAY")) {
            SayOffscreen("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            window.headless = true;
        }
        ge::RenderSystem& render = ge::RenderSystem::Open(runtime, window);
        const char* current = SDL_GetCurrentVideoDriver();
        const std::string_view driver = current ? current : "";
        if (!window.headless && (driver == "offscreen" || driver == "dummy"))
            SayOffscreen("no display answered");
        // The event pump runs from the first frame, whatever reads input, so
        // the window's close request ends the program in every state.
        ge::InputState::Of(runtime);
        runtime.LoadScene("Enter");
        runtime.Run(options.frames);
        const PirnEngine::StartupWatch& watch = PirnEngine::StartupWatch::Of(runtime);
        if (watch.state() == PirnEngine::StartupWatch::State::Failed) {
            failure = "start-up failed: " + watch.failure();
        } else if (!options.screenshot.empty()) {
            try {
                render.SaveScreenshot(options.screenshot);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
    } catch (const std::exception& e) {
        failure = std::string("start-up failed: ") + e.what();
    }
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "quillory: %s\n", failure.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Pixel buffers (textures, their renderer copies, glyph atlases) come and
    // go by the megabyte. glibc raises its mmap threshold after the first big
    // free, up to 32 MB, and from then on serves them from the heap, where
    // freed buffers stay resident between live ones: about 25 MB in a level.
    // A fixed threshold keeps every big buffer in its own mapping, returned
    // to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return RunProgram(Parse(argc, argv));
}
