// The windowed renderer: which one the machine gets, read from a setting or
// worked out, and a real window on a private X server (Xvfb) drawn by SDL's
// software renderer without loading the OpenGL stack.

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
#include "render_fixture.h"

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

}  // namespace
}  // namespace ge
