// The program itself, run as a child process: its switches, start-ups that
// cannot reach the start module, and the ways to end it (signals, the
// window's close request) in every state, and the fallback without display.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "gameengine/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using apptest::ChildProcess;
using apptest::Ended;
using Env = std::map<std::string, std::string>;

// The content folder the build assembles, with the pictures made from the
// art; the source folder lacks those, and a language asset names one.
const fs::path kShipped = fs::path(QL_CONTENT_DIR);
// Debug builds with sanitizers start slowly; the limits only bound a hang.
constexpr double kStartSeconds = 60;
constexpr double kEndSeconds = 20;

// The program's own environment: its data in a temporary folder, no display
// unless a test gives one.
class ProgramTest : public ::testing::Test {
protected:
    Env Environment(const Env& changes = {}) const {
        Env env = {
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_VIDEODRIVER", ""},
            // The embedded JVM leaves allocations LeakSanitizer reports at
            // exit; leaks are the unit tests' concern, and an exit code here
            // must be the program's own.
            {"LSAN_OPTIONS", "detect_leaks=0"},
        };
        for (const auto& [name, value] : changes)
            env[name] = value;
        return env;
    }

    // A copy of the shipped content (what the program reads), changed by `edit`.
    fs::path ContentWith(const std::function<void(const fs::path&)>& edit) const {
        const fs::path dir = home.path() / "content";
        fs::create_directories(dir);
        for (const char* part : {"Scenes", "Resources"})
            fs::copy(kShipped / part, dir / part, fs::copy_options::recursive);
        edit(dir);
        return dir;
    }

    // A first scene without the framework's entry: nothing starts and
    // nothing ever reads input.
    fs::path IdleContent() const {
        const fs::path dir = home.path() / "idle";
        fs::create_directories(dir / "Scenes");
        std::ofstream(dir / "Scenes/Enter.scene.xml")
            << "<scene><node name=\"Idle\"><transform position=\"0 0 0\"/></node></scene>";
        return dir;
    }

    fs::path Content(bool started) const { return started ? kShipped : IdleContent(); }
    // The line the program logs once it is in the state.
    static const char* Marker(bool started) {
        return started ? "start-up done: the start module 'Login' is awake"
                       : "scene 'Enter' loaded";
    }

    ge::testing::TempFolder home;
};

std::string LastLine(const std::string& text) {
    std::string line, last;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty())
            last = line;
    }
    return last;
}

// ---- switches

struct SwitchCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    bool onStdout;  // else on stderr
    const char* says;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class Switches : public ProgramTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, ExitWithTheirCodeAndText) {
    const SwitchCase& c = GetParam();
    ChildProcess p(QL_PROGRAM, c.args, Environment());
    Ended e = p.Wait(kEndSeconds);
    EXPECT_EQ(e.exitCode, c.exitCode) << p.err();
    EXPECT_NE((c.onStdout ? p.out() : p.err()).find(c.says), std::string::npos)
        << "stdout:\n"
        << p.out() << "\nstderr:\n"
        << p.err();
}

INSTANTIATE_TEST_SUITE_P(
    Program, Switches,
    ::testing::Values(
        SwitchCase{"Help", {"--help"}, 0, true, "--frames N         stop after N frames; 0"},
        SwitchCase{"ShortHelp", {"-h"}, 0, true, "Closing the window, Ctrl-C or SIGTERM"},
        SwitchCase{"NegativeFrames", {"--frames", "-1"}, 2, false, "--frames wants a whole"},
        SwitchCase{"Unknown", {"--nope"}, 2, false, "unknown argument --nope"},
        SwitchCase{"HelpNamesLevel", {"--help"}, 0, true, "--level N          development:"},
        SwitchCase{"LevelZero", {"--level", "0"}, 2, false, "--level wants a level from 1 to 260"},
        SwitchCase{"LevelAboveTheLast", {"--level", "261"}, 2, false, "--level wants a level"},
        SwitchCase{"LevelNegative", {"--level", "-3"}, 2, false, "--level wants a level"},
        SwitchCase{"LevelNotANumber", {"--level", "7x"}, 2, false, "--level wants a level"},
        SwitchCase{"LevelWithoutValue", {"--level"}, 2, false, "--level needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- start-ups that cannot reach the start module

void Remove(const fs::path& file) {
    ASSERT_TRUE(fs::remove(file)) << file;
}
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::trunc) << text;
}
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    Write(file, text.replace(at, from.size(), to));
}

struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> edit;
    const char* names;  // what the message must name
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenStartUp : public ProgramTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenStartUp, EndsWithExitCode1AndSaysWhatBroke) {
    const BrokenCase& c = GetParam();
    const fs::path content = ContentWith(c.edit);
    ChildProcess p(QL_PROGRAM,
                   // Paced frames: the scenes load in the background in real time, so
                   // a count of unpaced frames could end the run before they fail.
                   {"--headless", "--frames", "300", "--content", content.string()}, Environment());
    Ended e = p.Wait(kStartSeconds);
    EXPECT_EQ(e.exitCode, 1) << p.err();
    const std::string last = LastLine(p.err());
    EXPECT_EQ(last.rfind("quillory: start-up failed: ", 0), 0u) << p.err();
    EXPECT_NE(last.find(c.names), std::string::npos) << last;
}

INSTANTIATE_TEST_SUITE_P(
    Program, BrokenStartUp,
    ::testing::Values(
        BrokenCase{"MainMissing", [](const fs::path& d) { Remove(d / "Scenes/Main.scene.xml"); },
                   "no scene file"},
        BrokenCase{"MainUnparsable",
                   [](const fs::path& d) { Write(d / "Scenes/Main.scene.xml", "<scene><node"); },
                   "Main.scene.xml:1"},
        BrokenCase{"MainNamesAnUnknownClass",
                   [](const fs::path& d) {
                       Replace(d / "Scenes/Main.scene.xml", "\"PirnEngine.Engine\"",
                               "\"PirnEngine.Missing\"");
                   },
                   "unknown component class 'PirnEngine.Missing'"},
        BrokenCase{"MainWithoutEngine",
                   [](const fs::path& d) {
                       Write(d / "Scenes/Main.scene.xml", "<scene><node name=\"Empty\"/></scene>");
                   },
                   "no app started the modules"},
        BrokenCase{"ValuesEmpty",
                   [](const fs::path& d) { Write(d / "Resources/AppMeta/values.xml", ""); },
                   "values:1:"},
        BrokenCase{"ValuesMissing",
                   [](const fs::path& d) { Remove(d / "Resources/AppMeta/values.xml"); },
                   "no resource 'AppMeta/values'"},
        BrokenCase{"ValuesUnparsable",
                   [](const fs::path& d) {
                       Write(d / "Resources/AppMeta/values.xml", "<values><value key=");
                   },
                   "values:1:"},
        BrokenCase{"PluginsEmpty",
                   [](const fs::path& d) { Write(d / "Resources/plugins.xml", ""); }, "plugins:1:"},
        BrokenCase{"PluginsMissing", [](const fs::path& d) { Remove(d / "Resources/plugins.xml"); },
                   "plugins.xml is not exists!"},
        BrokenCase{
            "PluginsUnparsable",
            [](const fs::path& d) { Write(d / "Resources/plugins.xml", "<plugins><plugin"); },
            "plugins:1:"},
        BrokenCase{"PluginsWithoutModuleSystem",
                   [](const fs::path& d) { Write(d / "Resources/plugins.xml", "<plugins/>"); },
                   "no module system among the plug-ins"},
        BrokenCase{"NoStartModule",
                   [](const fs::path& d) {
                       Replace(d / "Resources/AppMeta.asset.xml",
                               "<field name=\"m_startModule\">Login</field>",
                               "<field name=\"m_startModule\"></field>");
                   },
                   "names no start module"},
        BrokenCase{"StartModuleNotListed",
                   [](const fs::path& d) {
                       Replace(d / "Resources/AppMeta/modules.xml", "module=\"Login\"",
                               "module=\"Elsewhere\"");
                   },
                   "the module list has no module 'Login'"},
        BrokenCase{"StartModuleClassUnknown",
                   [](const fs::path& d) {
                       Replace(d / "Resources/AppMeta/modules.xml",
                               "RareDaros.Quillory.Login.LoginModule",
                               "RareDaros.Quillory.Login.Missing");
                   },
                   "RareDaros.Quillory.Login.Missing is not exists!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, TheShippedStartUpReachesTheStartModuleAndEndsWith0) {
    // Paced, as above: 90 frames at the app's 30 a second leave the
    // background loads 3 s of real time.
    ChildProcess p(QL_PROGRAM, {"--headless", "--frames", "90"}, Environment());
    Ended e = p.Wait(kStartSeconds);
    EXPECT_EQ(e.exitCode, 0) << p.err();
    EXPECT_NE(p.err().find(Marker(true)), std::string::npos) << p.err();
    EXPECT_EQ(p.err().find("start-up failed"), std::string::npos) << p.err();
}

// The development switch reaches the map: its first wake-up opens the
// popup of that level, whatever the fresh profile's current level is.
TEST_F(ProgramTest, TheLevelSwitchMakesTheMapOpenThatLevel) {
    for (const char* level : {"1", "260"}) {
        // Paced: the start-up's time limit counts game time, which an
        // unpaced fixed frame time races through before the scene loads.
        ChildProcess p(QL_PROGRAM, {"--headless", "--level", level}, Environment());
        const std::string chosen = std::string("Hall: level ") + level + " chosen";
        ASSERT_TRUE(p.WaitForStderr(chosen, kStartSeconds)) << p.err();
        p.Signal(SIGTERM);
        Ended e = p.Wait(kEndSeconds);
        EXPECT_EQ(e.exitCode, 0) << p.err();
    }
}

// ---- ending a program that runs until closed

struct QuitCase {
    const char* name;
    int signal;
    bool started;  // the start-up reached its start module; else idle
};
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class Quitting : public ProgramTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, ASignalEndsTheProgramWith0) {
    const QuitCase& c = GetParam();
    ChildProcess p(QL_PROGRAM, {"--headless", "--content", Content(c.started).string()},
                   Environment());
    ASSERT_TRUE(p.WaitForStderr(Marker(c.started), kStartSeconds)) << p.err();
    p.Signal(c.signal);
    Ended e = p.Wait(kEndSeconds);
    EXPECT_FALSE(e.timedOut) << "still running after the signal";
    EXPECT_EQ(e.exitCode, 0) << p.err();
}

INSTANTIATE_TEST_SUITE_P(Program, Quitting,
                         ::testing::Values(QuitCase{"TermWhenIdle", SIGTERM, false},
                                           QuitCase{"IntWhenIdle", SIGINT, false},
                                           QuitCase{"TermWhenStarted", SIGTERM, true},
                                           QuitCase{"IntWhenStarted", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A real window on a virtual X display, closed as a window manager asks.
class WindowClose : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowClose, EndsTheProgramWith0) {
    const bool started = GetParam();
    apptest::VirtualDisplay display;
    if (!display.started())
        GTEST_SKIP() << display.problem();
    ChildProcess p(QL_PROGRAM, {"--size", "270x480", "--content", Content(started).string()},
                   Environment({{"DISPLAY", display.name()}}));
    ASSERT_TRUE(p.WaitForStderr(Marker(started), kStartSeconds)) << p.err();
    ASSERT_TRUE(apptest::RequestWindowClose(display.name(), "Quillory", kEndSeconds)) << p.err();
    Ended e = p.Wait(kEndSeconds);
    EXPECT_FALSE(e.timedOut) << "still running after the close request";
    EXPECT_EQ(e.exitCode, 0) << p.err();
}

INSTANTIATE_TEST_SUITE_P(Program, WindowClose, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WhenStarted" : "WhenIdle");
});

// ---- no display

class NoDisplay : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoDisplay, AWindowedRunSaysItFallsBackToTheOffscreenDriver) {
    ChildProcess p(QL_PROGRAM, {"--frames", "3", "--content", IdleContent().string()},
                   Environment({{"DISPLAY", GetParam()}}));
    Ended e = p.Wait(kStartSeconds);
    EXPECT_EQ(e.exitCode, 0) << p.err();
    EXPECT_NE(p.err().find("falling back to SDL's offscreen driver"), std::string::npos) << p.err();
}

// No DISPLAY at all, and one that nobody answers.
INSTANTIATE_TEST_SUITE_P(Program, NoDisplay, ::testing::Values("", ":4747"), [](const auto& info) {
    return std::string(*info.param ? "Unanswered" : "Unset");
});

}  // namespace
