/*
 * Builds and tears down the small engine world in which the framework tests run. EngineWorld
 * writes its setup as content files, puts TestApp and the engine on an inactive object, and wakes
 * them in Start; TestApp then loads plug-ins and starts modules if asked. The journal, the locator
 * slots and the configuration values are shared by the whole process, so the destructor clears
 * them, and two worlds must not be alive at once.
 */
#include "support.h"

#include "framework/core/class_factory.h"
#include "framework/events/i_event_dispatcher.h"
#include "framework/modules/hotfixed_plugin.h"
#include "framework/modules/modules_plugin.h"
#include "gameengine/core/class_registry.h"

namespace fwtest {

using namespace PirnEngine;

GE_REGISTER(TestApp, "Tests.Framework.TestApp")
    .Field("loadPlugins", &TestApp::loadPlugins)
    .Field("startModules", &TestApp::startModules);

// The list is made on first use and returned by reference, so notes from different source files
// land in the same journal.
Lines& Journal() {
    static Lines lines;
    return lines;
}

// The base class goes first because meta() is read below. Plug-ins come before the events, since
// both events are addressed to ModulesPlugin. The module list is published synchronously, so it is
// handled before the queued wake-up names a module from it.
void TestApp::OnAppLoad(std::shared_ptr<AppMeta> appMeta) {
    GameApp::OnAppLoad(appMeta);
    if (loadPlugins)
        engine()->GetPluginManager()->LoadPlugins();
    if (startModules) {
        PostSync(EventMessage::Get(ModulesPlugin::kLoadModuleMetas));
        Post(EventMessage::Get(ModulesPlugin::kModuleEvent, meta()->GetStartModule(),
                               ModuleEventType::WAKEUP));
    }
}

std::shared_ptr<IPlugin> TestApp::CreatePluginInstance(const std::string&, const std::string&,
                                                       const std::string&,
                                                       const std::string& pluginType) {
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(pluginType);
    if (!info)
        throw ge::SystemException(ge::Format("plugin with type: {0} is not exists!", pluginType));
    // The instance is made for the app's own object. A class that is no IPlugin gives null, while
    // an unknown name has already thrown above.
    return std::dynamic_pointer_cast<IPlugin>(CreateInstance(*info, gameObject()));
}

std::string FilledSlots() {
    std::string out;
    auto add = [&](const char* name, bool filled) {
        // The separator is added only after a first name, so filled app and engine slots give "app
        // engine" without outer spaces.
        if (filled)
            out += out.empty() ? name : std::string(" ") + name;
    };
    add("app", InternalGobalDefine::app.load());
    add("engine", InternalGobalDefine::engine.load());
    add("eventDispatcher", InternalGobalDefine::eventDispatcher.load());
    add("res", InternalGobalDefine::res.load());
    add("nativeManager", InternalGobalDefine::nativeManager.load());
    add("dataCacher", InternalGobalDefine::dataCacher.load());
    add("uimanager", InternalGobalDefine::uimanager.load());
    add("inputmanager", InternalGobalDefine::inputmanager.load());
    add("lang", InternalGobalDefine::lang.load());
    add("audioManager", InternalGobalDefine::audioManager.load());
    return out;
}

void WriteMeta(ge::testing::World& world, const std::string& path, const std::string& startModule,
               const std::string& modulesXml, const std::string& valuesXml,
               const std::string& extraFields) {
    world.WriteContent("Resources/" + path + "/modules.xml", modulesXml);
    world.WriteContent("Resources/" + path + "/values.xml", valuesXml);
    // The asset names its two texts by resource path without "Resources/" or ".xml": for
    // "TestMeta" the module list is "TestMeta/modules". These must match the two files written
    // above.
    world.WriteContent("Resources/" + path + ".asset.xml",
                       "<asset type=\"PirnEngine.AppMeta\">"
                       "<field name=\"m_startModule\">" +
                           startModule +
                           "</field>"
                           "<field name=\"m_modulesAsset\">" +
                           path +
                           "/modules</field>"
                           "<field name=\"m_valueMetasAsset\">" +
                           path + "/values</field>" + extraFields + "</asset>");
}

EngineWorld::EngineWorld(EngineSetup s) : setup(std::move(s)) {
    Journal().clear();
    if (!setup.managersXml.empty())
        world.WriteContent("Resources/managers.xml", setup.managersXml);
    if (!setup.pluginsXml.empty())
        world.WriteContent("Resources/plugins.xml", setup.pluginsXml);
    WriteMeta(world, "TestMeta", setup.startModule, setup.modulesXml, setup.valuesXml);
    // Inactive until Start, so the engine's fields can be set before it wakes.
    host = ge::GameObject::Create("Engine");
    hostHandle = host;
    host->SetActive(false);
    if (setup.withApp) {
        app = host->AddComponent<TestApp>();
        app->loadPlugins = setup.loadPlugins;
        app->startModules = setup.startModules;
    }
    engine = host->AddComponent<Engine>();
    if (setup.withMeta)
        engine->m_appMeta = LoadMeta("TestMeta");
}

// The engine goes first, so its shutdown still finds the slots and the configuration. Logging is
// switched on again in case a test turned it off, and the journal is cleared last to drop notes
// made during shutdown.
EngineWorld::~EngineWorld() {
    DestroyEngine();
    HotfixedPlugin::networkReceiver = nullptr;
    InternalGobalDefine::Clear();
    AppMeta::UnLoad();
    ge::Log::SetEnabled(true);
    Journal().clear();
}

void EngineWorld::Start() {
    host->SetActive(true);
}

void EngineWorld::DestroyEngine() {
    // The handle gives null once the object is gone, so the destructor may call this again after a
    // test has done so.
    if (ge::GameObject* go = hostHandle.get())
        ge::DestroyImmediate(go);
    hostHandle.Reset();
    host = nullptr;
}

std::shared_ptr<AppMeta> EngineWorld::LoadMeta(const std::string& path) {
    return ge::Resources::Load<AppMeta>(path);
}

}  // namespace fwtest
