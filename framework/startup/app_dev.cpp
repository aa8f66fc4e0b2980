/*
 * Brings the development app from its configuration to a queued start module, and makes plug-ins
 * by class name for the engine's plug-in loading. The order in OnAppLoad matters: later steps read
 * what earlier ones loaded, and the start-up watch is told last.
 */
#include "framework/startup/app_dev.h"

#include "framework/core/class_factory.h"
#include "framework/managers/i_ui_manager.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/module.h"
#include "framework/modules/modules_plugin.h"
#include "framework/startup/startup_watch.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace PirnEngine {

GE_REGISTER(AppDev, "PirnEngine.AppDev").Base<GameApp>();

std::shared_ptr<IPlugin> CreatePluginOfType(const std::string& pluginType, ge::GameObject* host) {
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(pluginType);
    if (!info)
        throw ge::SystemException(ge::Format("plugin with type: {0} is not exists!", pluginType));
    return std::dynamic_pointer_cast<IPlugin>(CreateInstance(*info, host));
}

void AppDev::OnAppLoad(std::shared_ptr<AppMeta> appMeta) {
    // The parameter is moved from here, so the steps below read the configuration through meta()
    // and must not touch appMeta again.
    GameApp::OnAppLoad(std::move(appMeta));
    ge::Log::Info("========= start load plugins ==========");
    IEngine* e = engine();
    if (!e)
        throw ge::NullReferenceException("engine");
    e->GetPluginManager()->LoadPlugins();
    IUIManager* ui = uimanager();
    if (!ui)
        throw ge::NullReferenceException("uimanager");
    ui->InitUIWidgetPaths();
    // Synchronous on purpose: ModulesStarted below looks the start module up in the module list at
    // once, and a list not yet read would fail the start-up.
    PostSync(EventMessage::Get(ModulesPlugin::kLoadModuleMetas));
    Post(EventMessage::Get(ModulesPlugin::kModuleEvent, meta()->GetStartModule(),
                           ModuleEventType::WAKEUP));
    // The wake-up is still queued at this point, so this call only checks that it can happen; the
    // watch tests at the end of each frame whether it has.
    StartupWatch::Of(ge::Runtime::Require()).ModulesStarted(meta()->GetStartModule());
}

std::shared_ptr<IPlugin> AppDev::CreatePluginInstance(const std::string&, const std::string&,
                                                      const std::string&,
                                                      const std::string& pluginType) {
    return CreatePluginOfType(pluginType, gameObject());
}

}  // namespace PirnEngine
