#pragma once
// The pre-level and loss popups on the shipped content: the scene "Main"
// starts the engine and the module system, the test wakes a popup module
// the way the map or the level does, taps its nodes by path, and reads what
// it sent: every module event on the bus (the modules it talks to are not
// built, so nothing answers them), the analytics record the desktop bridge
// writes, and the coins in the profile.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/modules_plugin.h"
#include "game/common/user_info.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/gui_behavior.h"

namespace popuptest {

using PirnEngine::EventMessagePtr;
using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::UserInfo;

// A module event as sent: "Guide wake start.add5", "Game load 21".
struct Sent {
    std::string module;
    int type = 0;
    EventMessagePtr message;
    std::string Line() const {
        static const char* const kTypes[] = {"wake", "sleep", "load", "unload", "unique"};
        std::string line = module + " " + kTypes[type];
        if (!message->stringValue.empty())
            line += " " + message->stringValue;
        if (message->intValue != 0)
            line += " " + std::to_string(message->intValue);
        return line;
    }
};

class PopupWorld : public ::testing::Test {
protected:
    PopupWorld()
        : world(ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR)}) {
        Reset();
    }
    ~PopupWorld() override {
        connection.Disconnect();
        Reset();
    }
    void SetUp() override {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
        ge::PlayerPrefs::SetInt(RareDaros::I18n::I18n::KEY_LANGUAGE, 10);
        world.runtime().LoadScene("Main");
        ASSERT_TRUE(world.StepUntil([] { return static_cast<bool>(HotfixedObject::gbehavior); }));
        world.Step(2);
        connection = HotfixedObject::Subscribe(
            PirnEngine::ModulesPlugin::kModuleEvent, [this](const EventMessagePtr& m) {
                sent.push_back({m->stringValueInternal(), m->intValueInternal(), m});
            });
        sent.clear();
    }

    // ---- driving
    void Post(const EventMessagePtr& m) { HotfixedObject::Post(m); }
    EventMessagePtr Wake(const std::string& module) {
        return HotfixedObject::CreateModuleWakeUpEvent(module);
    }
    // Waits until the node is shown and its slide has settled.
    void WaitShown(const std::string& path) {
        ASSERT_TRUE(world.StepUntil(
            [&] {
                try {
                    return ui.IsActive(path);
                } catch (const std::exception&) {
                    return false;  // not built yet
                }
            },
            600))
            << path << "\n"
            << ::testing::PrintToString(world.log().lines());
        world.StepSeconds(0.6);
    }
    void Tap(const std::string& path) { ui.Tap(path); }
    // The same node twice in a row, the second tap one frame after the
    // first: the widget is still sliding out.
    void DoubleTap(const std::string& path) {
        const ge::Vector2 at = ui.CenterOf(path);
        ui.TapAt(at);
        ui.TapAt(at);
    }
    int coins() const { return UserInfo::GetInstance()->coin(); }
    void SetCoins(int n) { UserInfo::GetInstance()->SetCoin(n); }

    // ---- reading what was sent
    // The lines of the module events sent so far to other modules (the
    // popup's own events are left out unless `own` names it), then cleared.
    std::vector<std::string> TakeSent(const std::string& own = "") {
        std::vector<std::string> lines;
        for (const Sent& s : sent) {
            if (s.module.rfind("Start", 0) == 0 || s.module.rfind("Lose", 0) == 0) {
                if (s.module != own || s.type == ModuleEventType::WAKEUP)
                    continue;
            }
            lines.push_back(s.Line());
        }
        sent.clear();
        return lines;
    }
    const Sent* Find(const std::string& module, int type) const {
        for (const Sent& s : sent)
            if (s.module == module && s.type == type)
                return &s;
        return nullptr;
    }
    // The Action a module event carries under the key (empty when none).
    static ge::Action<> Callback(const Sent& s, const char* key) {
        auto it = s.message->find(key);
        if (it == s.message->end())
            return {};
        const auto* action = std::any_cast<ge::Action<>>(&it->second);
        return action ? *action : ge::Action<>();
    }
    static PirnEngine::UIManager* manager() {
        return dynamic_cast<PirnEngine::UIManager*>(
            PirnEngine::InternalGobalDefine::uimanager.load());
    }
    // The analytics calls recorded so far: "__onEvent openview_start",
    // "__buy item_add5 1 50.0".
    std::vector<std::string> Analytics() {
        std::vector<std::string> calls;
        std::ifstream in(world.runtime().persistentDataPath() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line);
            std::string call = j["method"].get<std::string>();
            for (const auto& a : j["args"])
                call += " " + (a.is_string() ? a.get<std::string>() : a.dump());
            calls.push_back(call);
        }
        return calls;
    }

    void Save(const std::string& name) {
        const std::filesystem::path file = ge::testing::PictureFolder() / name;
        ui.SaveScreenshot(file);
        ASSERT_TRUE(std::filesystem::exists(file));
        std::cout << "[ picture  ] " << file.string() << "\n";
    }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    std::vector<Sent> sent;
    ge::Connection connection;

private:
    static void Reset() {
        UserInfo::ResetInstance();
        PirnEngine::InternalGobalDefine::Clear();
        PirnEngine::GUIBehavior::m_internalMainUICamera.Reset();
        RareDaros::I18n::I18n::Reset();
    }
};

}  // namespace popuptest
