#pragma once
// Shared fixtures of the framework tests: a journal of calls, a test app, a
// runtime with an engine object built from test content.

#include <memory>
#include <string>
#include <vector>

#include "framework/core/engine.h"
#include "framework/core/game_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/meta/app_meta.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace fwtest {

using Lines = std::vector<std::string>;

// Calls recorded by the test classes, in order.
Lines& Journal();
inline Lines TakeJournal() {
    return std::exchange(Journal(), {});
}
inline void Note(const std::string& line) {
    Journal().push_back(line);
}

// The app of the tests: loads the plug-ins and starts the modules as the
// development app does, when asked to.
class TestApp : public PirnEngine::GameApp, public PirnEngine::IPluginLoader {
public:
    bool loadPlugins = false;
    // Publish "modules.loadmodulemetas" and queue the start module's wake-up.
    bool startModules = false;

    void OnAppLoad(std::shared_ptr<PirnEngine::AppMeta> appMeta) override;
    void OnAppUnload() override {}
    std::shared_ptr<PirnEngine::IPlugin> CreatePluginInstance(
        const std::string& pluginName, const std::string& packageName,
        const std::string& assemblyName, const std::string& pluginType) override;
};

// Which locator slots are filled, in slot-fill order: "app engine ..." .
std::string FilledSlots();

struct EngineSetup {
    std::string managersXml;  // empty: no "managers" text
    std::string pluginsXml;   // empty: no "plugins" text
    // The module list of the test configuration.
    std::string modulesXml = "<modules/>";
    std::string valuesXml = "<values><value key=\"k\" value=\"v\"/></values>";
    std::string startModule = "Login";
    bool withMeta = true;
    bool withApp = true;
    bool loadPlugins = false;
    bool startModules = false;
};

inline const char* kAllPlugins =
    "<plugins>"
    "<plugin name=\"NetworkPlugin\" type=\"PirnEngine.NetworkPlugin\"/>"
    "<plugin name=\"ModulesPlugin\" type=\"PirnEngine.ModulesPlugin\"/>"
    "<plugin name=\"HotfixedPlugin\" type=\"PirnEngine.HotfixedPlugin\"/>"
    "</plugins>";

// A runtime whose engine object is made from the setup; Start wakes it.
// Tears everything down (engine shutdown included) when it goes.
class EngineWorld {
public:
    explicit EngineWorld(EngineSetup setup = {});
    ~EngineWorld();

    // Activates the engine's object: the engine's start-up runs now.
    void Start();
    void Step(int frames = 1) { world.Step(frames); }
    // Destroys the engine's object at once (the engine shuts down).
    void DestroyEngine();
    // An AppMeta asset read from test content.
    std::shared_ptr<PirnEngine::AppMeta> LoadMeta(const std::string& path);

    ge::testing::World world;
    EngineSetup setup;
    ge::GameObject* host = nullptr;
    ge::Handle<ge::GameObject> hostHandle;
    TestApp* app = nullptr;
    PirnEngine::Engine* engine = nullptr;
};

// Writes an AppMeta asset at Resources/<path>.asset.xml whose module list and
// value text are written beside it.
void WriteMeta(ge::testing::World& world, const std::string& path, const std::string& startModule,
               const std::string& modulesXml, const std::string& valuesXml,
               const std::string& extraFields = "");

}  // namespace fwtest
