#pragma once
// The engine object: the component that starts and holds the framework.
//
// When it wakes (its component's Awake, on the main thread) it fixes the
// screen to portrait, switches the engine log by m_enableLog, keeps its game
// object across scene loads, attaches the app (the GameApp on its object,
// else an added PirnEngine.AppDev), creates the runtime managers named in the
// built-in text "managers", then fills the locator and creates the eight
// fixed managers (EventDispatcher, ResManager, NativeManager, DataCacher,
// UIManager, InputManager, LangManager, AudioManager, each by its registered
// class name), and hands the app its configuration (LoadApp).
//
// Every frame (Update) it runs the static ticker list. When its object is
// destroyed it unloads the plug-ins (load order), then the managers
// (creation order), empties the configuration values, unloads the asset
// bundles and raises OnApplicationQuit; the managers are still alive while
// the quit handlers run. After that the locator slots, the ticker list and
// the executor registry are emptied.
//
// Ownership: the engine owns the managers and plug-ins it made. Component
// managers and plug-ins live on its game object; plain ones are held here.
// Main thread only.
//
// Built-in texts (XML resources "managers" and "plugins"): every root child
// <manager type="PirnEngine.X" params="..."/> names a manager to create
// before the fixed ones (params, when present, is its one sender); every
// <plugin name="..." type="..." package="..." assembly="..."/> names a
// plug-in, held under its name. Other tags are skipped; a missing attribute
// reads as empty text.

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "framework/log/log_util.h"
#include "gameengine/core/delegate.h"

namespace ge {
struct ClassInfo;
}

namespace PirnEngine {

class AppMeta;
class GameApp;

class Engine final : public GBehavior, public IEngine, public IPluginManager {
public:
    Engine() = default;

    // The engine's tagged logger: tag "Engine", colour "#B23AEE", time "hh/mm/ss".
    static Logger& mLogger();
    // Raised last at shutdown when it has a handler.
    static inline ge::Event<> OnApplicationQuit;

    // ---- scene settings
    std::shared_ptr<AppMeta> m_appMeta;
    bool m_isDev = true;
    // Defaults on here; the scene sets it.
    bool m_enableLog = true;
    bool TestResume = false;
    bool m_isRunInBackground = false;
    PirnEngine::Runtime m_runtime = PirnEngine::Runtime::Android;

    // ---- IEngine
    std::string EngineVersion() const override { return "1.0.0"; }
    using IEngine::GetRuntimeManager;
    ILoadableObject* GetRuntimeManager(std::type_index type, const Senders& senders) override;
    IPluginManager* GetPluginManager() override { return this; }
    // No app: nothing. No m_appMeta: ge::ArgumentNullException("AppMeta").
    // Otherwise the app's OnAppLoad(m_appMeta).
    void LoadApp() override;
    // Releases the resource manager's asset packages and empties the
    // configuration values; loads nothing again.
    void ReloadApp() override;

    // ---- IPluginManager
    using IPluginManager::GetPlugin;
    IPlugin* GetPlugin(const std::string& pluginName) override;
    // Reads "plugins" ("plugins.xml is not exists!" when absent) and loads
    // every plug-in not yet held under its name through the app's loader.
    void LoadPlugins() override;
    std::vector<IPlugin*> LoadedPlugins() const override;

    // ---- tickers and executors (static lists, main thread)
    // Appends the ticker unless the list holds it.
    static void AddTicker(std::shared_ptr<ITicker> ticker);
    static void RemoveTicker(const ITicker* ticker);
    static const std::vector<std::shared_ptr<ITicker>>& tickers() { return m_tickers; }
    // The registry does not own executors; each takes itself out on disposal.
    static void OnTaskExecutorCreate(IBaseTaskExecutor* executor);
    static void OnDisposeTaskExecutor(IBaseTaskExecutor* executor);
    static void DisposeAllTaskExecutor();
    static const std::vector<IBaseTaskExecutor*>& taskExecutors() { return mTaskExecutorList; }

    // ---- pause and resume (entries for native code; main thread)
    // code 0 pauses, any other code resumes; data is not read.
    void OnResumeCallback(const void* data, int code, int dataLength);
    // Removes every bus updater, runs the native manager's before-pause and
    // pause callbacks, and logs "Engine - Engine is paused.".
    void DoApplicationPause();
    // Runs the native manager's resume callbacks and logs "Engine - Engine is resumed.".
    void DoApplicationResume();
    void OnKeyDownEvent(const void* data, int code, int dataLength);
    void InitResumeMechanism() {}

    GameApp* attachedApp() const { return m_app; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct HeldManager {
        std::type_index type;
        std::shared_ptr<IRuntimeManager> manager;
    };
    struct HeldPlugin {
        std::string name;
        std::shared_ptr<IPlugin> plugin;
    };

    void StartUp();
    void LoadManagersText();
    void LoadFixedManagers();
    ILoadableObject* FindManager(std::type_index type) const;
    ILoadableObject* LoadManager(const ge::ClassInfo& info, const Senders& senders);
    std::shared_ptr<ge::Object> CreateLoadObject(const ge::ClassInfo& info);
    void ShutDown();

    GameApp* m_app = nullptr;
    std::vector<HeldManager> m_loadableObjects;
    std::vector<HeldPlugin> m_plugins;
    IPluginLoader* m_pluginLoader = nullptr;
    bool shutDown_ = false;

    static inline std::vector<std::shared_ptr<ITicker>> m_tickers;
    static inline std::vector<IBaseTaskExecutor*> mTaskExecutorList;
};

}  // namespace PirnEngine
