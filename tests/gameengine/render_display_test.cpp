// The windowed renderer: which one the machine gets, read from a setting or
// worked out, and a real window on a private X server (Xvfb) drawn by SDL's
// software renderer without loading the OpenGL stack, showing every frame
// as it was drawn.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "render_fixture.h"

// Last: Xlib's macros (None, Bool, Status) would rewrite the headers above.
// clang-format off
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

extern char** environ;

// SDL's X11 video starts libdbus (screensaver inhibition, input methods),
// which keeps its connection data until dbus_shutdown; SDL 2.26 never calls
// it, so that memory is still held at exit. Matched by module, so it needs
// no symbolizer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace ge {
namespace {

TEST(RendererChoiceText, SettingsAndGlRenderers) {
    struct Setting {
        const char* text;
        std::optional<RendererChoice> choice;
    };
    const Setting settings[] = {
        {"software", RendererChoice::Software},
        {"GPU", RendererChoice::Gpu},
        {"Auto", RendererChoice::Auto},
        {"", std::nullopt},
        {"opengl", std::nullopt},
        {"soft", std::nullopt},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(ParseRendererChoice(s.text), s.choice);
    }
    struct Gl {
        const char* renderer;
        bool cpu;
    };
    const Gl gls[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"swrast", true},
        // Hardware drivers that are built on LLVM say so too.
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const Gl& g : gls) {
        SCOPED_TRACE(g.renderer);
        EXPECT_EQ(IsSoftwareGl(g.renderer), g.cpu);
    }
}

// Sets (or, with null, removes) an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A private X server for one test; DISPLAY points at it while it lives.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "640x480x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Its complaints about missing fonts and keymaps are not the test's.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        display_ = ":" + number;
        env_.Set(display_.c_str());
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return !display_.empty(); }

private:
    ScopedEnv env_{"DISPLAY", std::getenv("DISPLAY")};
    pid_t pid_ = 0;
    std::string display_;
};

// Libraries of the OpenGL stack mapped into this process.
std::string GlLibrariesLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* lib : {"libGL", "libEGL", "libgallium", "_dri.so", "libLLVM"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line)) {
            if (line.find(lib) != std::string::npos) {
                found += line.substr(line.rfind(' ') + 1) + " ";
                break;
            }
        }
    }
    return found;
}

TEST(RenderDisplay, SoftwareWindowDrawsWithoutOpenGl) {
    struct Case {
        const char* name;
        RendererChoice choice;
    };
    const Case cases[] = {
        {"asked for", RendererChoice::Software},
        {"chosen for a machine without a GPU", RendererChoice::Auto},
    };
    XServer x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    ScopedEnv noSetting("QL_RENDERER", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.choice == RendererChoice::Auto && MachineHasGpuDevice())
            continue;  // a GPU machine may rightly choose OpenGL
        testing::World world;
        RenderSystem& rs =
            RenderSystem::Open(world.runtime(), {.width = 90, .height = 160, .renderer = c.choice});
        EXPECT_FALSE(rs.headless());
        EXPECT_EQ(rs.rendererName(), "software");
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto* image = GameObject::Create("Fill", canvas->transform())->AddComponent<Image>();
        image->SetColor(Color::green());
        image->rectTransform()->SetAnchorMin({0, 0});
        image->rectTransform()->SetAnchorMax({1, 1});
        image->rectTransform()->SetSizeDelta({0, 0});
        world.Step(3);
        EXPECT_EQ(rs.framesPresented(), 1u);
        EXPECT_PIXEL(rs.Capture(), 45, 80, Color::green(), 0.01f);
        EXPECT_EQ(GlLibrariesLoaded(), "");
    }
}

// The pixels of the window that differ from the frame the renderer holds.
int PixelsUnlikeTheFrame(RenderSystem& rs) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(rs.window(), &info) || info.subsystem != SDL_SYSWM_X11) {
        ADD_FAILURE() << "not an X11 window";
        return -1;
    }
    Display* server = info.info.x11.display;
    // Every request sent so far has been carried out once this returns.
    XSync(server, False);
    XImage* shown = XGetImage(server, info.info.x11.window, 0, 0, static_cast<unsigned>(rs.width()),
                              static_cast<unsigned>(rs.height()), AllPlanes, ZPixmap);
    if (!shown) {
        ADD_FAILURE() << "cannot read the window";
        return -1;
    }
    const FrameImage drawn = rs.ReadBack();
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((pixel >> shift) & mask);
    };
    int differ = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const unsigned long p = XGetPixel(shown, x, y);
            const uint8_t* d = &drawn.rgba[(static_cast<size_t>(y) * drawn.width + x) * 4];
            differ += channel(p, shown->red_mask) != d[0] ||
                      channel(p, shown->green_mask) != d[1] || channel(p, shown->blue_mask) != d[2];
        }
    }
    XDestroyImage(shown);
    return differ;
}

SpriteRenderer* AddSprite(const char* name, const std::shared_ptr<Texture>& texture, Vector3 at,
                          Color color) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->SetSprite(Sprite::Create(texture, {}, {0.5f, 0.5f}, 4));
    sr->SetColor(color);
    return sr;
}

// A window on a real X server shows what the renderer drew, frame after
// frame, however the frame reached it: whole through SDL, or as the image
// requests of its changed rects that nothing waits for. The window's pixels
// are read back from the server and compared with the frame.
TEST(RenderDisplay, TheWindowShowsEveryFrameAsItWasDrawn) {
    XServer x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    testing::World world;
    RenderSystem& rs = RenderSystem::Open(
        world.runtime(), {.width = 160, .height = 120, .renderer = RendererChoice::Software});
    ASSERT_FALSE(rs.headless());

    GameObject* camNode = GameObject::Create("Camera");
    camNode->transform()->SetPosition({0, 0, -10});
    auto* cam = camNode->AddComponent<Camera>();
    cam->SetOrthographicSize(6);
    cam->SetBackgroundColor(Color(0.1f, 0.2f, 0.3f, 1));
    // A patterned picture under a sprite that drifts, one that turns and
    // one that fades: each frame changes a few small rects.
    auto pattern = Texture::Create(32, 32, Color::white());
    for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px)
            pattern->SetPixel(px, py, Color(px / 31.0f, py / 31.0f, (px ^ py) % 2, 1));
    auto solid = Texture::Create(4, 4, Color::white());
    AddSprite("Picture", pattern, {0, 0, 0}, Color::white());
    auto* drifting = AddSprite("Drifting", solid, {-4, 2, 0}, Color(1, 0.5f, 0, 0.7f));
    drifting->SetSortingOrder(1);
    auto* turning = AddSprite("Turning", solid, {3, -2, 0}, Color::green());
    turning->SetSortingOrder(1);
    auto* fading = AddSprite("Fading", solid, {-3, -3, 0}, Color::red());
    fading->SetSortingOrder(1);

    world.Step(3);
    EXPECT_EQ(PixelsUnlikeTheFrame(rs), 0) << "after the first, whole frames";
    const uint64_t sent = rs.framesSent();
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        drifting->transform()->SetPosition({-4 + 0.23f * frame, 2, 0});
        turning->transform()->SetRotation(Quaternion::Euler(0, 0, 7.0f * frame));
        fading->SetColor(Color(1, 0, 0, 1 - frame / 30.0f));
        world.Step();
        ASSERT_EQ(PixelsUnlikeTheFrame(rs), 0);
    }
    EXPECT_GE(rs.framesSent() - sent, 25u) << "the changed rects went out without a wait";
    // Most of the window changed: shown through SDL's shared image again.
    cam->SetBackgroundColor(Color(0.8f, 0.7f, 0.1f, 1));
    world.Step();
    EXPECT_EQ(PixelsUnlikeTheFrame(rs), 0) << "a whole frame after sent ones";
}

}  // namespace
}  // namespace ge
