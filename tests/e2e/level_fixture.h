#pragma once
// The whole program in-process from the first scene "Enter", over a copy of
// the shipped content in which levels 1, 3 and 4 are replaced by small
// boards that a few chosen shots win or lose. Helpers reach the modules by
// name, post module events as the screens do, and aim and fire with pointer
// drags at board cells through the real event system.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/modules_plugin.h"
#include "game/board/bubble_map.h"
#include "game/common/ad_merger.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "game/level/game_info.h"
#include "game/level/game_module.h"
#include "game/shooting/emit_controller.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/api.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace leveltest {

using namespace RareDaros::Quillory;
using Game::GameModule;
using Phase = GameModule::Phase;

// A level file: rows of bubble codes, the goal, the shots and the three
// star thresholds.
inline std::string LevelXml(const std::vector<std::vector<int>>& rows, int passType, int shots,
                            int star1, int star2, int star3) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<person>\n";
    int r = 1;
    for (const auto& row : rows) {
        out << "  <guanqiaTable id=\"" << r++ << "\">";
        for (size_t c = 0; c < row.size(); ++c)
            out << "<cos_" << c + 1 << ">" << row[c] << "</cos_" << c + 1 << ">";
        out << "</guanqiaTable>\n";
    }
    out << "  <gameinfo><passType>" << passType << "</passType><fasheqiu>" << shots
        << "</fasheqiu><yixing>" << star1 << "</yixing><erxing>" << star2 << "</erxing><sanxing>"
        << star3 << "</sanxing></gameinfo>\n</person>\n";
    return out.str();
}

class LevelWorld : public ::testing::Test {
protected:
    // `options` as for any world; a restarted program passes the data folder
    // of the one before it.
    explicit LevelWorld(ge::testing::WorldOptions options = {}) : world(std::move(options)) {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        Common::UserInfo::ResetInstance();
        Common::AdMerger::DestroyInstance();
        Common::LevelData::ResetAllPassTypes();
        PirnEngine::HotfixedObject::ClearCachedAssets();
        std::filesystem::copy(QL_CONTENT_DIR, world.contentDir(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // Level 1 (clear): two blue bubbles; a blue shot beside them wins.
        WriteLevel(1, {{1, 1}}, 1, 3, 10, 20, 30);
        // Level 3 (clear): four colours in a row; one shot cannot clear it.
        WriteLevel(3, {{1, 3, 5, 4, 2, 1, 3, 5, 4, 2, 1, 3}}, 1, 1, 10, 20, 30);
        // Level 4 (dragons): a blue dragon under two blue bubbles.
        WriteLevel(4, {{1, 1, 3, 5}, {6}}, 0, 2, 10, 20, 30);
        // Level 15 (dragons), where an interstitial follows its first win.
        WriteLevel(15, {{1, 1}, {6}}, 0, 3, 10, 20, 30);
    }
    ~LevelWorld() override {
        Common::UserInfo::ResetInstance();
        Common::AdMerger::DestroyInstance();
        Common::LevelData::ResetAllPassTypes();
    }

    void WriteLevel(int id, const std::vector<std::vector<int>>& rows, int passType, int shots,
                    int s1, int s2, int s3) {
        world.WriteContent("Resources/LevelData/guanqiaTable_" + std::to_string(id) + ".xml",
                           LevelXml(rows, passType, shots, s1, s2, s3));
    }

    // From the first scene to the map, which opens the popup of the current
    // level by itself; the popup is closed again, as the back key does.
    void Boot() {
        world.runtime().LoadScene("Enter");
        ASSERT_TRUE(world.StepUntil([&] { return world.log().Contains("Login: woken"); }, 900));
        profile()->SetInfiniteLife(false);
        ASSERT_TRUE(world.StepUntil([&] { return Awake("Hall") && !Awake("Loading"); }, 900));
        world.StepUntil([&] { return Awake("StartClear"); }, 300);
        world.StepSeconds(0.5);
        ClosePopups();
    }
    void ClosePopups() {
        for (const char* popup : {"StartClear", "StartBoss", "StartDragon"})
            Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent(popup, "key_escape"));
        // The day's sign-in that the map offers after the start. A sleep
        // that finds the module still loading for its wake-up is dropped
        // and the module then wakes: it is put to sleep once it has.
        auto signLoading = [&] {
            auto meta = modules() ? modules()->FindModuleMeta("Sign") : nullptr;
            return meta && meta->isLoading;
        };
        world.StepUntil([&] { return !signLoading(); }, 300);
        world.Step(2);
        Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("Sign"));
        world.StepUntil(
            [&] {
                return !Awake("StartClear") && !Awake("StartBoss") && !Awake("StartDragon") &&
                       !Awake("Sign");
            },
            120);
        world.StepSeconds(0.5);
    }

    static std::shared_ptr<Common::UserInfo> profile() { return Common::UserInfo::GetInstance(); }
    static PirnEngine::ModulesPlugin* modules() {
        PirnEngine::IEngine* engine = PirnEngine::InternalGobalDefine::engine.load();
        return engine ? engine->GetPluginManager()->GetPlugin<PirnEngine::ModulesPlugin>()
                      : nullptr;
    }
    static bool Awake(const std::string& name) {
        auto* m = modules();
        return m && m->IsAwake(name);
    }
    static GameModule* game() {
        auto* m = modules();
        auto meta = m ? m->FindModuleMeta("Game") : nullptr;
        return meta ? dynamic_cast<GameModule*>(meta->module.get()) : nullptr;
    }
    static void Post(const PirnEngine::EventMessagePtr& e) { PirnEngine::HotfixedObject::Post(e); }

    // Loads and wakes "Game" at a level as the pre-level popup does.
    void StartGame(int level, bool add5 = false, bool superEmit = false) {
        // As the start popup does when it starts a level: the map sleeps.
        Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("Hall"));
        auto load = PirnEngine::HotfixedObject::CreateModuleLoadEvent("Game");
        load->intValue = level;
        Post(load);
        auto wake = PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Game");
        wake->intValue = level;
        (*wake)["isChooseAdd5"] = add5;
        (*wake)["isChooseSuperEmit"] = superEmit;
        Post(wake);
    }
    // On the way to aiming, a tutorial page that comes up is tapped away as
    // a player does; aiming starts with no page left (the tap that closes
    // one fires nothing).
    bool StepUntilPhase(Phase phase, int frames = 1800) {
        return world.StepUntil(
            [&] {
                if (phase != Phase::Aiming)
                    return game() && game()->phase() == phase;
                if (TapAwayTutorialPage())
                    return false;
                return game() && game()->phase() == phase;
            },
            frames);
    }
    // Taps the tutorial page on screen, if one is up; true when it did.
    // Level 2's hint panel, on the level's own screen, counts as one.
    bool TapAwayTutorialPage() {
        if (Shown("GameView", "GuideSignView/Content/BtnConfirm")) {
            ui.Tap(WidgetPath("GameView", "GuideSignView/Content/BtnConfirm"));
            return true;
        }
        if (!Shown("GuideView"))
            return false;
        const std::string overlay = WidgetPath("GuideView");
        ge::Transform* root = ui.Find(overlay)->transform();
        for (int i = 0; i < root->childCount(); ++i) {
            ge::Transform* page = root->GetChild(i);
            if (!page->gameObject()->activeSelf())
                continue;
            const std::string path = overlay + "/" + page->name();
            ui.Tap(page->Find("BtnClose") ? path + "/BtnClose" : path);
            return true;
        }
        return false;
    }

    // The screen point of a board cell (or of a board point).
    ge::Vector2 ScreenOf(ge::Vector3 boardPoint) const {
        ge::Transform* container = game()->bubbleMap()->GetBubbleContainer();
        const ge::Vector3 worldPoint = container->TransformPoint(boardPoint);
        ge::Camera* camera = PirnEngine::HotfixedObject::GetUICamera();
        const ge::Vector3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }
    ge::Vector2 ScreenOfCell(int row, int col) const {
        return ScreenOf(game()->bubbleMap()->GetBubblePosition(row, col));
    }
    // Presses at `from`, drags to the cell's centre, releases there.
    void DragAndFire(int row, int col, ge::Vector2 from) {
        ui.Down(from);
        const ge::Vector2 to = ScreenOfCell(row, col);
        ui.DragBy({to.x - from.x, to.y - from.y}, 6);
        ui.Release();
    }
    void DragAndFire(int row, int col) {
        const ge::Vector2 to = ScreenOfCell(row, col);
        DragAndFire(row, col, {to.x, to.y - 200});
    }
    // The path of a node under a widget, under whichever UI root holds it
    // (empty while the widget is not loaded).
    std::string WidgetPath(const std::string& widget, const std::string& child = "") const {
        for (const char* root : {"Engine/UIRoot/NormalRoot/", "Engine/UIRoot/ModalRoot/"}) {
            std::string path = root + widget + (child.empty() ? "" : "/" + child);
            try {
                if (ui.Find(path))
                    return path;
            } catch (const std::exception&) {
            }
        }
        return {};
    }
    bool Shown(const std::string& widget, const std::string& child = "") const {
        const std::string path = WidgetPath(widget, child);
        return !path.empty() && ui.IsActive(path);
    }
    // Steps until the node is shown, then taps it.
    bool TapWhenShown(const std::string& widget, const std::string& child, int frames = 600) {
        if (!world.StepUntil([&] { return Shown(widget, child); }, frames))
            return false;
        ui.Tap(WidgetPath(widget, child));
        return true;
    }
    int ShotsLeft() const { return game()->emitController()->GetLeftEmitCount(); }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
};

}  // namespace leveltest
