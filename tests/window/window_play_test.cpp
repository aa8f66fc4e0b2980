// The release program in a real window on a virtual X display, played only
// through real pointer and key events: the login, the map, level 1 won by
// aimed shots, level 2 unlocked, level 1 lost, the map scrolled by dragging,
// and the back key ending the program. Where to tap comes from the widget
// templates; what state the game is in comes from its log and from the
// analytics record it keeps (analytics.jsonl in its data folder), and the
// board is read off the window's picture. Pictures of the way go to the
// test output folder.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app/child_process.h"
#include "board_reader.h"
#include "gameengine/testing/testing.h"
#include "template_rect.h"
#include "x_window.h"

namespace {

namespace fs = std::filesystem;
using namespace windowtest;
using Clock = std::chrono::steady_clock;

const fs::path kSource = QL_SOURCE_DIR;
const fs::path kPrefabs = kSource / "content/Resources/Prefabs";
// The design's aspect ratio at half its size: the canvas scales evenly.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The rows of a level in tools/levels/hand_levels.txt, colours only.
std::vector<std::string> HandLevel(int level) {
    std::ifstream in(kSource / "tools/levels/hand_levels.txt");
    std::string line;
    const std::string head = "level " + std::to_string(level) + " ";
    std::vector<std::string> rows;
    bool inLevel = false;
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) == 0) {
            inLevel = true;
            continue;
        }
        if (!inLevel)
            continue;
        if (line.empty())
            break;
        rows.push_back(line);
    }
    return rows;
}

std::string Show(const BoardView::Cells& cells) {
    std::string out;
    for (const std::string& row : cells)
        out += "\n  " + row;
    return out;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.started())
            GTEST_SKIP() << display_.problem();
        program_ = std::make_unique<apptest::ChildProcess>(
            QL_PROGRAM,
            std::vector<std::string>{"--size",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight)},
            std::map<std::string, std::string>{
                // A fresh profile, so the run starts at level 1.
                {"XDG_DATA_HOME", (home_.path() / "data").string()},
                {"XDG_CACHE_HOME", (home_.path() / "cache").string()},
                {"DISPLAY", display_.name()},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""},
                {"SDL_AUDIODRIVER", "dummy"}});
        window_ = std::make_unique<XWindow>(display_.name());
    }

    // Waits for a log line holding `text` that came after the last one
    // waited for; the lines before stay behind.
    bool WaitLog(const std::string& text, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            const size_t at = program_->err().find(text, logSeen_);
            if (at != std::string::npos) {
                logSeen_ = at + text.size();
                return true;
            }
            if (Clock::now() >= end)
                return false;
            // Reads the program's output for a moment (the marker never comes).
            if (!program_->WaitForStderr("\x01", 0.1) && Ended())
                return program_->err().find(text, logSeen_) != std::string::npos;
        }
    }
    // Reads what the program wrote so far without waiting.
    void Drain() { program_->WaitForStderr("\x01", 0.01); }
    bool Ended() { return kill(program_->pid(), 0) != 0 || ProgramGone(); }
    bool ProgramGone() {
        std::ifstream stat("/proc/" + std::to_string(program_->pid()) + "/stat");
        std::string text;
        std::getline(stat, text);
        return text.empty() || text.find(") Z ") != std::string::npos;
    }

    // The analytics call `method` with `level` ("level-001") was recorded.
    bool Recorded(const std::string& method, const std::string& level) const {
        std::ifstream in(home_.path() / "data/RareDaros/Quillory/analytics.jsonl");
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"method\":\"" + method + "\"") != std::string::npos &&
                line.find("\"" + level + "\"") != std::string::npos)
                return true;
        return false;
    }
    bool WaitRecorded(const std::string& method, const std::string& level, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!Recorded(method, level)) {
            if (Clock::now() >= end)
                return false;
            Drain();
            Sleep(0.2);
        }
        return true;
    }

    Point At(const std::string& widget, const std::string& path, const Moves& moves = {}) const {
        return screen_.ToWindow(layout_.Rect(widget, path, moves).Centre());
    }
    void Tap(const std::string& widget, const std::string& path, const Moves& moves = {}) {
        ASSERT_TRUE(window_->Tap(At(widget, path, moves))) << window_->problem();
    }
    void Picture(const std::string& name) {
        const fs::path file = ge::testing::PictureFolder() / name;
        EXPECT_TRUE(window_->Capture().SavePng(file)) << file;
    }

    // The map's content as it is at the start: scrolled to its end, where
    // the first levels are.
    Moves MapAtItsStart() const {
        const std::string content = "Scroll View/Viewport/Content";
        const double rest = layout_.Rect("Hall/HallView", content).height() -
                            layout_.Rect("Hall/HallView", "Scroll View/Viewport").height();
        return {{content, {0, rest}}};
    }
    std::string LevelDisc(int level) const {
        return "Scroll View/Viewport/Content/Levels/Level (" + std::to_string(level - 1) + ")";
    }

    // Shoots until the level is decided: `win` aims at the biggest fall, else
    // at places where nothing pops. Ends when `done` holds.
    template <class Done>
    void Play(bool win, const Done& done, double seconds, const std::string& what) {
        const BoardView board(layout_, screen_);
        const Point launcher = board.LauncherLocal();
        const auto end = std::min(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds)),
                                  deadline_);
        bool swapped = false;
        int shots = 0;
        int tips = 0;
        BoardView::Cells last;
        while (!done()) {
            if (Clock::now() >= end) {
                Picture(what + "-undecided.png");
                FAIL() << what << ": undecided after " << shots
                       << " shots; the board read:" << Show(last);
            }
            ASSERT_FALSE(Ended()) << what << ": the program ended:\n" << program_->err();
            const Image image = window_->Capture();
            if (TipShown(image)) {
                // The tips: one waits for its button, the tutorial's pages
                // for a tap on the screen beside them (the sky left of the
                // launcher, clear of both, and of the HUD, which keeps taps).
                Sleep(0.5);
                if (tips++ % 2 == 0) {
                    Tap("Game/GuideSignView", "Content/BtnConfirm");
                } else {
                    const Point l = board.LauncherInWindow();
                    ASSERT_TRUE(window_->Tap({l.x * 0.4, l.y - kHeight * 0.1}))
                        << window_->problem();
                }
                if (HasFatalFailure())
                    return;
                Sleep(1);
                continue;
            }
            last = board.Read(image);
            const char colour = board.Launcher(image);
            if (colour == '.' || last.empty()) {
                Drain();
                Sleep(0.3);
                continue;
            }
            std::optional<Aim> aim;
            if (win) {
                aim = BestAim(last, colour, launcher);
                const char next = board.NextBubble(image);
                if (!aim && !swapped && next != '.' && next != colour &&
                    BestAim(last, next, launcher)) {
                    // Tapping the launcher swaps its two bubbles.
                    ASSERT_TRUE(window_->Tap(board.LauncherInWindow())) << window_->problem();
                    swapped = true;
                    Sleep(0.6);
                    continue;
                }
                if (!aim)
                    aim = JoinAim(last, colour, launcher);
            }
            if (!aim)
                aim = HarmlessAim(last, colour, launcher);
            ASSERT_TRUE(aim) << what << ": nothing to aim at in" << Show(last);
            swapped = false;
            const Point from = board.LauncherInWindow();
            const Point to = board.ToWindow(BoardView::CellLocal(aim->row, aim->col),
                                            static_cast<int>(last.size()));
            const Point press{from.x + (to.x - from.x) * 0.4, from.y + (to.y - from.y) * 0.4};
            ASSERT_TRUE(window_->Drag(press, to, 5, 0.15)) << window_->problem();
            ++shots;
            WaitUntilStill(board);
        }
    }
    // How far the picture's middle moved down from `before` to `after`: the
    // shift that matches the two best (the HUD, the side buttons and the
    // bottom bar stay where they are and are left out).
    static double VerticalShift(const Image& before, const Image& after) {
        const int h = before.height, w = before.width;
        int best = 0;
        double bestDiff = 1e18;
        for (int dy = 0; dy < h * 6 / 10; ++dy) {
            double diff = 0;
            int n = 0;
            for (int y = h / 8; y + dy < h * 88 / 100; y += 3)
                for (int x = w * 22 / 100; x < w * 78 / 100; x += 5) {
                    const Rgb a = before.At(x, y), b = after.At(x, y + dy);
                    diff += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                    ++n;
                }
            if (n > 500 && diff / n < bestDiff) {
                bestDiff = diff / n;
                best = dy;
            }
        }
        return best;
    }
    // The level's tip panel is up: its cream shows at both lower corners of
    // its rect, where the board has no such colour.
    bool TipShown(const Image& image) const {
        const DesignRect panel = layout_.Rect("Game/GuideSignView", "Content");
        const double inset = 50;
        for (const Point corner : {Point{panel.min.x + inset, panel.min.y + inset},
                                   Point{panel.max.x - inset, panel.min.y + inset}}) {
            const Point p = screen_.ToWindow(corner);
            const Rgb c = image.Mean(static_cast<int>(p.x), static_cast<int>(p.y), 3);
            if (!(c.r > 225 && c.g > 210 && c.b > 170 && c.r - c.b >= 5))
                return false;
        }
        return true;
    }
    // Until two pictures of the board a moment apart read the same.
    void WaitUntilStill(const BoardView& board) {
        Sleep(0.8);
        BoardView::Cells before = board.Read(window_->Capture());
        for (int i = 0; i < 20; ++i) {
            Drain();
            Sleep(0.3);
            const Image image = window_->Capture();
            BoardView::Cells now = board.Read(image);
            if (now == before && board.Launcher(image) != '.')
                return;
            before = std::move(now);
        }
    }

    apptest::VirtualDisplay display_;
    ge::testing::TempFolder home_;
    std::unique_ptr<apptest::ChildProcess> program_;
    std::unique_ptr<XWindow> window_;
    TemplateLayout layout_{kPrefabs};
    WindowScale screen_{kWidth, kHeight};
    size_t logSeen_ = 0;
    // The whole run's bound, well inside the test's time limit, so the test
    // ends itself (and its display and program) before anything kills it.
    const Clock::time_point deadline_ = Clock::now() + std::chrono::seconds(600);
};

TEST_F(RealWindow, LoginMapALevelWonALevelLostAndTheBackKeyEndsTheProgram) {
    // -- the login, then the map under the day's sign-in
    ASSERT_TRUE(WaitLog("Login: woken", 60)) << program_->err();
    ASSERT_TRUE(window_->Find("Quillory", 10)) << window_->problem();
    ASSERT_EQ(window_->width(), kWidth);
    ASSERT_EQ(window_->height(), kHeight);
    // The first frames are black; the login's own come soon after.
    for (int i = 0; i < 100; ++i) {
        const Image image = window_->Capture();
        const Rgb middle = image.Mean(kWidth / 2, kHeight / 2, 20);
        if (middle.r + middle.g + middle.b > 30)
            break;
        Sleep(0.1);
    }
    Picture("login.png");
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Hall.HallModule", 60)) << program_->err();
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Sign.SignModule", 30)) << program_->err();
    Sleep(1.5);
    Tap("Sign/SignView", "Content/Close");
    Sleep(1.5);
    Picture("map-level-1.png");

    // -- level 1 from its disc and its popup's Start
    Tap("Hall/HallView", LevelDisc(1), MapAtItsStart());
    ASSERT_TRUE(WaitLog("Hall: level 1 chosen", 10)) << "the tap on level 1 opened nothing";
    Sleep(1.2);
    Tap("Start/StartClearView", "Content/Start");
    ASSERT_TRUE(WaitRecorded("__startLevel", "level-001", 30)) << program_->err();

    // The board on the screen is level 1's, read where the templates put it.
    const BoardView board(layout_, screen_);
    const std::vector<std::string> level1 = HandLevel(1);
    ASSERT_FALSE(level1.empty());
    BoardView::Cells read;
    for (int i = 0; i < 40 && read != level1; ++i) {
        Sleep(0.3);
        read = board.Read(window_->Capture());
    }
    Picture("window-level-1.png");
    ASSERT_EQ(read, level1) << "the board read from the window:" << Show(read);

    Play(
        true, [&] { return Recorded("__finishLevel", "level-001"); }, 240, "level 1");
    if (HasFatalFailure())
        return;
    Sleep(3);
    Picture("window-won.png");
    Tap("Game/WinClearView", "Content/BtnNext");
    ASSERT_TRUE(WaitLog("onNextLevel", 10)) << "the win popup's next button did nothing";
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Hall.HallModule", 30)) << program_->err();
    Sleep(2.5);

    // -- level 2 is open now: its disc opens its popup, closed again (the
    // tip that starts level 2 takes no tap yet: the level's input mask lies
    // over it)
    Tap("Hall/HallView", LevelDisc(2), MapAtItsStart());
    if (!WaitLog("Hall: level 2 chosen", 6)) {
        Picture("map-after-win.png");
        FAIL() << "level 2's disc opened nothing after level 1 was won";
    }
    Sleep(1.2);
    Tap("Start/StartDragonView", "Content/Close");
    Sleep(1.5);

    // -- level 1 again, lost: shots where nothing pops, then no continue
    Tap("Hall/HallView", LevelDisc(1), MapAtItsStart());
    ASSERT_TRUE(WaitLog("Hall: level 1 chosen", 10)) << "the tap on level 1 opened nothing";
    Sleep(1.2);
    Tap("Start/StartClearView", "Content/Start");
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Game.GameModule", 30)) << program_->err();
    const auto lost = [&] { return Recorded("__failLevel", "level-001"); };
    bool offered = false;
    const auto end = std::min(Clock::now() + std::chrono::seconds(240), deadline_);
    while (!lost()) {
        ASSERT_LT(Clock::now(), end) << "level 1 was never lost";
        Play(
            false,
            [&] {
                // The launcher stays empty once the shots are gone.
                if (lost() || board.Launcher(window_->Capture()) != '.')
                    return lost();
                for (int i = 0; i < 10; ++i) {
                    Sleep(0.3);
                    if (board.Launcher(window_->Capture()) != '.')
                        return false;
                }
                return true;
            },
            200, "level 1 again");
        if (HasFatalFailure())
            return;
        if (lost())
            break;
        // The continue offer: its close button declines it.
        Sleep(1);
        Tap("Game/BuyToContinueClearView", "Content/BtnClose");
        offered = true;
        Sleep(1.5);
    }
    EXPECT_TRUE(offered) << "the loss came without the continue offer";
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Lose.LoseClearModule", 10)) << program_->err();
    Sleep(1.5);
    Picture("window-lost.png");
    Tap("Lose/LoseClearView", "Content/Close");
    ASSERT_TRUE(WaitLog("RareDaros.Quillory.Hall.HallModule", 30)) << program_->err();
    Sleep(2.5);

    // -- the map dragged up to level 130
    const Moves start = MapAtItsStart();
    const double rise = layout_.Rect("Hall/HallView", LevelDisc(130), start).Centre().y -
                        layout_.Rect("Hall/HallView", LevelDisc(1), start).Centre().y;
    // Level 130 to where level 1 was, in strokes of under half the window
    // that stop before letting go (so the scroll keeps no speed); each
    // stroke's real travel is measured on the pictures before and after it,
    // as a stroke loses its first pixels to the drag threshold.
    double left = rise * screen_.k();
    const double x = kWidth * 0.12;
    Image before = window_->Capture();
    for (int strokes = 0; left > 3; ++strokes) {
        ASSERT_LT(strokes, 60) << "the map does not follow the drags; " << left << " px left";
        const double stroke = std::min(left + 12, kHeight * 0.45);
        ASSERT_TRUE(window_->Drag({x, kHeight * 0.2}, {x, kHeight * 0.2 + stroke}, 12, 0.3))
            << window_->problem();
        Sleep(0.6);
        Image after = window_->Capture();
        left -= VerticalShift(before, after);
        before = std::move(after);
    }
    Sleep(1);
    Picture("map-level-130.png");
    // The disc of level 130 now sits where level 1's was: a tap there opens
    // nothing (it is locked), and no popup of an open level comes up.
    Tap("Hall/HallView", LevelDisc(1), start);
    EXPECT_FALSE(WaitLog("Hall: level 1 chosen", 2)) << "the map did not scroll away from level 1";

    // -- the back key on the map ends the program with 0
    ASSERT_TRUE(window_->Key("Escape")) << window_->problem();
    ASSERT_TRUE(WaitLog("application quit", 10)) << "Escape on the map did not quit";
    const apptest::Ended ended = program_->Wait(20);
    EXPECT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << program_->err();
}

}  // namespace
