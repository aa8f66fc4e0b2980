/*
 * Starts the framework, holds its runtime managers and plug-ins, and takes them down again.
 * Start-up finds or adds the app component, loads the managers named in a text resource, then the
 * fixed ones, and last hands the app its meta data. Both kinds of manager, and those asked for by
 * type, go through LoadManager, which gives back one already held. Plug-ins wait for a call to
 * LoadPlugins. Update drives the tickers each frame, and ShutDown unloads plug-ins, then managers,
 * before it clears the global slots.
 */
#include "framework/core/engine.h"

#include <algorithm>
#include <exception>

#include <pugixml.hpp>

#include "framework/core/class_factory.h"
#include "framework/core/game_app.h"
#include "framework/managers/i_audio_manager.h"
#include "framework/managers/i_data_cacher.h"
#include "framework/managers/i_input_manager.h"
#include "framework/managers/i_lang_manager.h"
#include "framework/managers/i_native_manager.h"
#include "framework/managers/i_res_manager.h"
#include "framework/managers/i_ui_manager.h"
#include "framework/meta/app_meta.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"

namespace PirnEngine {

GE_REGISTER(Engine, "PirnEngine.Engine")
    .Field("m_appMeta", &Engine::m_appMeta)
    .Field("m_enableLog", &Engine::m_enableLog)
    .Field("TestResume", &Engine::TestResume)
    .Field("m_isRunInBackground", &Engine::m_isRunInBackground)
    .Field("m_runtime", &Engine::m_runtime);

namespace {

constexpr const char* kLoadedText = "Load runtime manager ：{0} success!";
constexpr const char* kFailedText = "Load runtime manager ：{0} failed!";

// A built-in text, or null when the resource does not exist.
std::shared_ptr<ge::TextAsset> BuiltInText(const char* path) {
    // Asking Locate first lets the caller decide what a missing text means: LoadManagersText goes
    // on without it, LoadPlugins throws.
    if (ge::Resources::Locate(typeid(ge::TextAsset), path).empty())
        return nullptr;
    return ge::Resources::Load<ge::TextAsset>(path);
}

// The node returned is only a handle into doc, so the caller must keep doc alive while it walks
// the children.
pugi::xml_node RootOf(pugi::xml_document& doc, const ge::TextAsset& text) {
    return ge::ParseXml(doc, text.text(), text.name());
}

}  // namespace

Logger& Engine::mLogger() {
    static Logger logger("Engine", "#B23AEE", "hh/mm/ss");
    return logger;
}

// ---- start-up

void Engine::Awake() {
    StartUp();
}

void Engine::StartUp() {
    ge::Screen::SetOrientation(ge::ScreenOrientation::Portrait);
    ge::Screen::SetAutorotateToPortrait(false);
    ge::Screen::SetAutorotateToLandscapeLeft(false);
    ge::Screen::SetAutorotateToLandscapeRight(false);
    ge::Screen::SetAutorotateToPortraitUpsideDown(false);

    ge::Log::SetEnabled(m_enableLog);

    GBehavior::UnDestroyedGameObject = gameObject();
    // Keeps this node across scene loads, and with it the managers that are components on it.
    ge::DontDestroyOnLoad(gameObject());

    // A GameApp already on the node is used as it is; AppDev is added only when there is none.
    m_app = GetComponent<GameApp>();
    if (!m_app) {
        const ge::ClassInfo* dev = ge::ClassRegistry::Instance().Find("PirnEngine.AppDev");
        if (!dev)
            throw ge::SystemException("Class named: PirnEngine.AppDev is not exists!");
        // If the class is not a GameApp the cast gives null, and LoadApp then does nothing.
        m_app = dynamic_cast<GameApp*>(gameObject()->AddComponent(*dev));
    }
    InternalGobalDefine::app = m_app;

    ge::Log::Info("===== start load runtime managers =====");
    LoadManagersText();
    // Set after the managers from the text and before the fixed ones. A manager loaded from the
    // text gets the engine as the first argument of Load, not from this slot.
    InternalGobalDefine::engine = this;
    LoadFixedManagers();
    LoadApp();
}

void Engine::LoadManagersText() {
    std::shared_ptr<ge::TextAsset> text = BuiltInText("managers");
    if (!text)
        return;
    pugi::xml_document doc;
    for (pugi::xml_node node : RootOf(doc, *text).children("manager")) {
        const std::string type = node.attribute("type").value();
        const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(type);
        if (!info)
            throw ge::SystemException(ge::Format(kFailedText, type));
        pugi::xml_attribute params = node.attribute("params");
        // Without a params attribute the manager gets one empty std::any; with params="" it gets
        // an empty string, so its Load can tell the two apart.
        Senders senders{params ? std::any(std::string(params.value())) : std::any()};
        LoadManager(*info, senders);
    }
}

void Engine::LoadFixedManagers() {
    // Each slot is filled right after its manager is made, so a manager's
    // Load sees the slots of those before it.
    struct Fixed {
        const char* className;
        bool startFlag;
        // Casts the manager to the interface of its slot; a class that does not implement that
        // interface leaves the slot null.
        void (*store)(ILoadableObject*);
    };
    static const Fixed fixed[] = {
        {"PirnEngine.EventDispatcher", true,
         [](ILoadableObject* m) {
             InternalGobalDefine::eventDispatcher = dynamic_cast<IEventDispatcher*>(m);
         }},
        {"PirnEngine.ResManager", false,
         [](ILoadableObject* m) { InternalGobalDefine::res = dynamic_cast<IResManager*>(m); }},
        {"PirnEngine.NativeManager", false,
         [](ILoadableObject* m) {
             InternalGobalDefine::nativeManager = dynamic_cast<INativeManager*>(m);
         }},
        {"PirnEngine.DataCacher", false,
         [](ILoadableObject* m) {
             InternalGobalDefine::dataCacher = dynamic_cast<IDataCacher*>(m);
         }},
        {"PirnEngine.UIManager", false,
         [](ILoadableObject* m) { InternalGobalDefine::uimanager = dynamic_cast<IUIManager*>(m); }},
        {"PirnEngine.InputManager", false,
         [](ILoadableObject* m) {
             InternalGobalDefine::inputmanager = dynamic_cast<IInputManager*>(m);
         }},
        {"PirnEngine.LangManager", false,
         [](ILoadableObject* m) { InternalGobalDefine::lang = dynamic_cast<ILangManager*>(m); }},
        {"PirnEngine.AudioManager", false,
         [](ILoadableObject* m) {
             InternalGobalDefine::audioManager = dynamic_cast<IAudioManager*>(m);
         }},
    };
    for (const Fixed& f : fixed) {
        const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(f.className);
        // If the text has already loaded this class, LoadManager returns the held manager and
        // these arguments go unused, but its slot is still filled below.
        ILoadableObject* manager =
            info ? LoadManager(*info, f.startFlag ? Senders{std::any(true)} : Senders{}) : nullptr;
        // These managers are required: an unregistered class, or one that is not a runtime
        // manager, stops start-up.
        if (!manager)
            throw ge::SystemException(ge::Format(kFailedText, f.className));
        f.store(manager);
    }
}

// ---- runtime managers

ILoadableObject* Engine::FindManager(std::type_index type) const {
    // Compares the exact type a manager was loaded by, not its bases; one found through an
    // abstract class is held under the type of that abstract class.
    for (const HeldManager& h : m_loadableObjects) {
        if (h.type == type)
            return h.manager.get();
    }
    return nullptr;
}

ILoadableObject* Engine::GetRuntimeManager(std::type_index type, const Senders& senders) {
    // The senders matter only for the first request; once the manager is held they are ignored.
    if (ILoadableObject* held = FindManager(type))
        return held;
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(type);
    return info ? LoadManager(*info, senders) : nullptr;
}

ILoadableObject* Engine::LoadManager(const ge::ClassInfo& info, const Senders& senders) {
    if (ILoadableObject* held = FindManager(info.type))
        return held;
    std::shared_ptr<ge::Object> made = CreateLoadObject(info);
    // The cast shares ownership with made: a component stays owned by its game object, while any
    // other manager is kept alive by the table.
    auto manager = std::dynamic_pointer_cast<IRuntimeManager>(made);
    if (!manager)
        return nullptr;
    manager->Load(this, senders);
    // Entered only once Load has returned, so a Load that throws leaves no entry to unload, and a
    // lookup made during Load does not find this manager yet.
    m_loadableObjects.push_back({info.type, manager});
    ge::Log::Info(ge::Format(kLoadedText, info.fullName));
    return manager.get();
}

std::shared_ptr<ge::Object> Engine::CreateLoadObject(const ge::ClassInfo& info) {
    // An abstract class stands for an interface: only a component that is
    // one already can serve; nothing is created.
    if (!info.createObject) {
        if (!info.isInstance)
            return nullptr;
        for (const auto& c : gameObject()->components()) {
            // The first live match in component order is taken, and the pointer does not own it.
            if (c->alive() && info.isInstance(*c))
                return Unowned<ge::Object>(c.get());
        }
        return nullptr;
    }
    return CreateInstance(info, gameObject());
}

// ---- the app

void Engine::LoadApp() {
    if (!m_app)
        return;
    // An app without meta data is an error, while a missing app is accepted above.
    if (!m_appMeta)
        throw ge::ArgumentNullException("AppMeta");
    m_app->OnAppLoad(m_appMeta);
}

// Only releases things: the asset packages, when there is a resource manager, and the meta data.
// Nothing is loaded again here.
void Engine::ReloadApp() {
    if (IResManager* r = res())
        r->ReleaseAssetPackages();
    AppMeta::UnLoad();
}

// ---- plug-ins

IPlugin* Engine::GetPlugin(const std::string& pluginName) {
    for (const HeldPlugin& p : m_plugins) {
        if (p.name == pluginName)
            return p.plugin.get();
    }
    // An unknown name throws rather than giving null, unlike a manager lookup, so callers need no
    // null check.
    throw ge::SystemException(ge::Format("Plugin with type: {0} is not exists!", pluginName));
}

// Lists the plug-ins in load order. The engine's table holds them until ShutDown, so the pointers
// must not be kept past it.
std::vector<IPlugin*> Engine::LoadedPlugins() const {
    std::vector<IPlugin*> out;
    out.reserve(m_plugins.size());
    for (const HeldPlugin& p : m_plugins)
        out.push_back(p.plugin.get());
    return out;
}

void Engine::LoadPlugins() {
    m_pluginLoader = GetComponent<IPluginLoader>();
    std::shared_ptr<ge::TextAsset> text = BuiltInText("plugins");
    if (!text)
        throw ge::SystemException("plugins.xml is not exists!");
    if (!m_pluginLoader)
        throw ge::NullReferenceException("IPluginLoader");
    pugi::xml_document doc;
    for (pugi::xml_node node : RootOf(doc, *text).children("plugin")) {
        const std::string name = node.attribute("name").value();
        const std::string type = node.attribute("type").value();
        // Names are unique in the table, which lets GetPlugin stop at the first match. A second
        // call to LoadPlugins loads only entries whose name is not held yet.
        bool held = std::any_of(m_plugins.begin(), m_plugins.end(),
                                [&](const HeldPlugin& p) { return p.name == name; });
        if (held)
            continue;
        std::shared_ptr<IPlugin> plugin = m_pluginLoader->CreatePluginInstance(
            name, node.attribute("package").value(), node.attribute("assembly").value(), type);
        if (!plugin)
            throw ge::NullReferenceException(
                ge::Format("Plugin with type: {0} is not exists!", type));
        // Load comes before the table entry: a plug-in can find those listed before it, but not
        // itself, and one whose Load throws is not held.
        plugin->Load(this);
        m_plugins.push_back({name, std::move(plugin)});
        ge::Log::Info(ge::Format("Load plugin：{0} success!", type));
    }
}

// ---- tickers and executors

void Engine::AddTicker(std::shared_ptr<ITicker> ticker) {
    // A ticker listed twice would run twice a frame, so a repeated one is ignored, as is null.
    if (!ticker || std::find(m_tickers.begin(), m_tickers.end(), ticker) != m_tickers.end())
        return;
    m_tickers.push_back(std::move(ticker));
}

void Engine::RemoveTicker(const ITicker* ticker) {
    auto found = std::find_if(m_tickers.begin(), m_tickers.end(),
                              [&](const auto& t) { return t.get() == ticker; });
    if (found != m_tickers.end())
        m_tickers.erase(found);
}

void Engine::Update() {
    // Every ticker in the list when the pass starts runs once, in order; one
    // added during the pass waits for the next frame, one removed during it
    // before its turn does not run.
    const std::vector<std::shared_ptr<ITicker>> pass = m_tickers;
    const float dt = ge::Time::deltaTime();
    for (const auto& ticker : pass) {
        if (std::find(m_tickers.begin(), m_tickers.end(), ticker) == m_tickers.end())
            continue;
        // A true result means the ticker is finished and comes off the list. The copy in pass
        // keeps it alive through the call even if it removes itself, in which case RemoveTicker
        // finds nothing to do.
        if (ticker->OnUpdate(dt))
            RemoveTicker(ticker.get());
    }
}

void Engine::OnTaskExecutorCreate(IBaseTaskExecutor* executor) {
    // The list holds plain pointers and owns nothing, so an executor has to report its disposal
    // before it goes away.
    mTaskExecutorList.push_back(executor);
}

void Engine::OnDisposeTaskExecutor(IBaseTaskExecutor* executor) {
    auto found = std::find(mTaskExecutorList.begin(), mTaskExecutorList.end(), executor);
    // An executor that is not listed, such as one already disposed, is ignored without a log
    // entry.
    if (found == mTaskExecutorList.end())
        return;
    mTaskExecutorList.erase(found);
    // typeid reads the dynamic type through the pointer, so the executor must still be a whole
    // object when it reports its disposal.
    mLogger().LogFormat("Dispose a TaskExecutor : {0} success!", TypeFullName(typeid(*executor)));
}

void Engine::DisposeAllTaskExecutor() {
    // Disposing takes an executor off the list: walk a copy.
    const std::vector<IBaseTaskExecutor*> all = mTaskExecutorList;
    for (IBaseTaskExecutor* e : all)
        e->Dispose();
    // The count comes from the copy, as the list itself shrinks while the executors are disposed.
    mLogger().LogWarningFormat("Dispose {0} Executors success!", static_cast<int>(all.size()));
    // Drops any executor whose Dispose did not report back.
    mTaskExecutorList.clear();
}

// ---- pause and resume

void Engine::OnResumeCallback(const void*, int code, int) {
    // Code 0 pauses and any other value resumes; the remaining arguments are not used.
    if (code == 0) {
        DoApplicationPause();
    } else {
        DoApplicationResume();
    }
}

void Engine::DoApplicationPause() {
    // The bus and the native manager are checked separately, so a pause still does its part when
    // one of them is missing.
    if (IEventDispatcher* bus = InternalGobalDefine::eventDispatcher)
        bus->CleanUpdate();
    if (INativeManager* native = nativeManager()) {
        native->DoBeforeApplicationPause();
        native->DoApplicationPause();
    }
    ge::Log::Info("Engine - Engine is paused.");
}

void Engine::DoApplicationResume() {
    if (INativeManager* native = nativeManager())
        native->DoApplicationResume();
    ge::Log::Info("Engine - Engine is resumed.");
}

void Engine::OnKeyDownEvent(const void*, int, int) {}

// ---- shutdown

void Engine::OnDestroy() {
    ShutDown();
}

void Engine::ShutDown() {
    if (shutDown_)
        return;
    // Set before any work, so a call that comes back in from an UnLoad or a quit handler returns
    // at once.
    shutDown_ = true;
    // What the tables held stays alive until the quit handlers have run.
    std::vector<HeldPlugin> plugins = std::move(m_plugins);
    m_plugins.clear();
    std::vector<HeldManager> managers = std::move(m_loadableObjects);
    // From here on lookups find neither plug-ins nor managers in the tables, even while the UnLoad
    // calls below are running.
    m_loadableObjects.clear();

    // One failing step must not leave the slots pointing at what goes next.
    auto guarded = [](const char* what, auto&& step) {
        // Logs the failure and lets the next step run; only exceptions derived from std::exception
        // are caught.
        try {
            step();
        } catch (const std::exception& e) {
            ge::Log::Error(std::string("Engine shutdown, ") + what + ": " + e.what());
        }
    };
    // Plug-ins go first, while the managers are still loaded. Both groups are unloaded in the
    // order they were loaded, not in reverse.
    for (HeldPlugin& p : plugins)
        guarded("plugin UnLoad", [&] { p.plugin->UnLoad(); });
    for (HeldManager& m : managers)
        guarded("runtime manager UnLoad", [&] { m.manager->UnLoad(); });
    AppMeta::UnLoad();
    guarded("asset bundles", [] { ge::AssetBundle::UnloadAllAssetBundles(true); });
    // The handlers run after every UnLoad and after the bundles are gone, but before the global
    // slots are cleared.
    if (!OnApplicationQuit.empty())
        guarded("OnApplicationQuit", [] { OnApplicationQuit.Invoke(); });

    // Comes after the steps above because their code may still reach the framework through these
    // slots.
    InternalGobalDefine::Clear();
    GBehavior::UnDestroyedGameObject.Reset();
    m_tickers.clear();
    mTaskExecutorList.clear();
    // The app and the plug-in loader are components, owned by their game object, so the pointers
    // are dropped and nothing is deleted.
    m_app = nullptr;
    m_pluginLoader = nullptr;
}

}  // namespace PirnEngine
