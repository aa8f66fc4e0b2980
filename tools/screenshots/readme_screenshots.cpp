// The README's pictures: the shipped program run headless in this process
// from its first scene and driven as a player drives it (taps through the
// real event system): the map, the pre-level popup of level 1, and level 1
// in play with the aiming line out. Each is written as PNG into the folder
// given; a frame-stepped run, so the same content gives the same pictures.
//
//   readme_screenshots OUT_DIR

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "framework/modules/modules_plugin.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/transform.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModal = "Engine/UIRoot/ModalRoot/";
constexpr const char* kNormal = "Engine/UIRoot/NormalRoot/";

class Run {
public:
    Run() : world_(ge::testing::WorldOptions{.contentDir = fs::path(QL_CONTENT_DIR)}), ui_(world_) {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
    }

    bool Awake(const std::string& module) {
        ge::GameObject* engine = Found("Engine");
        auto* modules = engine ? engine->GetComponent<PirnEngine::ModulesPlugin>() : nullptr;
        return modules && modules->IsAwake(module);
    }
    ge::GameObject* Found(const std::string& path) const {
        try {
            return ui_.Find(path);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    bool Shown(const std::string& path) const { return Found(path) && ui_.IsActive(path); }
    // Steps until `path` is shown; fails the run with `what` otherwise.
    void WaitShown(const std::string& path, const char* what, int frames = 1200) {
        if (!world_.StepUntil([&] { return Shown(path); }, frames))
            throw std::runtime_error(std::string("never shown: ") + what + " (" + path + ")");
    }
    void Until(const std::function<bool()>& pred, const char* what, int frames = 1800) {
        if (!world_.StepUntil(pred, frames))
            throw std::runtime_error(std::string("never came: ") + what);
    }
    bool GuideUp() const {
        for (const char* root : {kNormal, kModal})
            if (Shown(std::string(root) + "GuideView"))
                return true;
        return false;
    }
    // Taps away a tutorial page, if one is up.
    bool TapAwayGuide() {
        for (const char* root : {kNormal, kModal}) {
            const std::string overlay = std::string(root) + "GuideView";
            if (!Shown(overlay))
                continue;
            ge::Transform* t = ui_.Find(overlay)->transform();
            for (int i = 0; i < t->childCount(); ++i) {
                ge::Transform* page = t->GetChild(i);
                if (!page->gameObject()->activeSelf())
                    continue;
                const std::string path = overlay + "/" + page->name();
                ui_.Tap(page->Find("BtnClose") ? path + "/BtnClose" : path);
                return true;
            }
        }
        return false;
    }

    ge::testing::World world_;
    ge::testing::UiDriver ui_;
};

void Make(const fs::path& out) {
    Run run;
    auto& ui = run.ui_;
    auto& world = run.world_;
    world.runtime().LoadScene("Enter");
    run.Until([&] { return run.Awake("Hall") && !run.Awake("Loading"); }, "the map");
    // The day's sign-in comes up over the map at the start.
    const std::string sign = std::string(kModal) + "SignView";
    run.WaitShown(sign + "/Content/Close", "the day's sign-in");
    world.StepSeconds(1);
    ui.Tap(sign + "/Content/Close");
    run.Until([&] { return !run.Awake("Sign"); }, "the sign-in closed", 300);
    world.StepSeconds(1.5);
    ui.SaveScreenshot(out / "map.png");

    const std::string disc =
        std::string(kNormal) + "HallView/Scroll View/Viewport/Content/Levels/Level (0)";
    ui.Tap(disc);
    const std::string popup = std::string(kModal) + "StartClearView";
    run.WaitShown(popup + "/Content/Start", "the pre-level popup of level 1");
    world.StepSeconds(1.5);
    ui.SaveScreenshot(out / "level-popup.png");

    ui.Tap(popup + "/Content/Start");
    run.Until([&] { return run.Awake("Game"); }, "level 1");
    // The intro, then the tutorial's pages, tapped away as a player does.
    for (int i = 0; i < 3; ++i) {
        if (!world.StepUntil([&] { return run.GuideUp(); }, i == 0 ? 600 : 120))
            break;
        world.StepSeconds(0.8);
        run.TapAwayGuide();
        // A page still fading out takes no tap; one on the board would shoot.
        world.StepUntil([&] { return !run.GuideUp(); }, 120);
        world.StepSeconds(0.5);
    }
    world.StepSeconds(1);
    // Aim up to the right and hold: the aiming line shows where it goes.
    const ge::Rect screen = ui.ScreenRect(std::string(kNormal) + "GameView");
    const ge::Vector2 from{screen.center().x, screen.center().y};
    ui.Down(from);
    ui.DragBy({screen.width * 0.18f, screen.height * 0.12f}, 8);
    world.StepSeconds(0.3);
    ui.SaveScreenshot(out / "level.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: readme_screenshots OUT_DIR\n";
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    try {
        Make(out);
    } catch (const std::exception& e) {
        std::cerr << "readme_screenshots: " << e.what() << "\n";
        return 1;
    }
    std::cout << "pictures in " << out.string() << "\n";
    return 0;
}
