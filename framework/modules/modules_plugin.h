#pragma once
// The module system: a plug-in component (on the engine's object) that reads
// the module list of the app configuration, creates modules by class name,
// loads them with their Onload routine and wakes, sleeps and unloads them on
// module events. Every change of module state is a module event.
//
// Named events handled (subscribed in Load, removed in UnLoad or when the
// plug-in is destroyed):
// - "modules.loadmodulemetas": reads the module list (pre-loaded modules
//   start loading at once).
// - "modules.configcallbacks": a sender that is a ModuleCreator replaces the
//   module creator; no sender keeps it; another sender is an error.
// - "modules.moduleevent": starts a frame-stepped routine for the event on
//   this component; its first step runs inside the publication.
//
// Module list (XML): every root child <module module="Name" class="Full.Class"
// scene="" prefab="" assembly="" bundle="" loadModule="" preLoad="1"
// isInner="1" permanent="1"/> is one module; the three flags are true only
// for "1"; other tags are skipped.
//
// A load routine that throws (or is stopped) leaves its module unloaded: the
// failure is logged naming the module, wake-ups waiting for the load go on
// without it, and the next wake-up or load event loads it again. OnUnload is
// not called for a load that never finished.
//
// Ownership: records and module instances are held here (shared, so a load
// routine still running when its module was unloaded keeps the instance it
// loads). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "framework/modules/module.h"
#include "gameengine/core/routine.h"

namespace PirnEngine {

class IModulesPlugin : public IPlugin {};

// Makes a module instance from (class name, package name, code name, inner
// flag); the result is taken as IModule (anything else counts as none).
using ModuleCreator = std::function<std::shared_ptr<ge::Object>(
    const std::string& className, const std::string& packageName, const std::string& assemblyName,
    bool isInner)>;

class ModulesPlugin final : public GBehavior, public IModulesPlugin {
public:
    static constexpr const char* kModuleEvent = "modules.moduleevent";
    static constexpr const char* kLoadModuleMetas = "modules.loadmodulemetas";
    static constexpr const char* kConfigCallbacks = "modules.configcallbacks";

    ModulesPlugin() = default;

    void Load(IPluginManager* pluginManager) override;
    void UnLoad() override;

    // Finds className in the class registry and makes it by its parameterless
    // constructor; throws ge::SystemException "Class named: {0} is not
    // exists!" when no class has that name. A component class is not a
    // module.
    static std::shared_ptr<ge::Object> DefaultCreateModule(const std::string& className,
                                                           const std::string& packageName,
                                                           const std::string& assemblyName,
                                                           bool isInner);

    // Sleeps the module when awake, unloads it and forgets its record.
    void DoUnloadModule(const std::shared_ptr<ModuleMeta>& meta, const EventMessagePtr& evt);
    // Waits 7 seconds, then drops the cached resources nobody holds.
    ge::Routine DelayToUnload();

    // Test and tool door: the record of a module name, or null.
    std::shared_ptr<ModuleMeta> FindModuleMeta(const std::string& moduleName) const;
    // Module names of the created and the awake modules, in list order.
    std::vector<std::string> loadedModuleNames() const;
    std::vector<std::string> awakeModuleNames() const;
    // Whether the module of that name is awake.
    bool IsAwake(const std::string& moduleName) const;

private:
    void OnLoadModuleMetas(const EventMessagePtr& evt);
    void OnConfigCallbacks(const EventMessagePtr& evt);
    void OnModuleEvent(const EventMessagePtr& evt);

    ge::Routine DoModuleEvent(EventMessagePtr evt);
    ge::Routine DoLoadModule(std::shared_ptr<ModuleMeta> meta, EventMessagePtr evt);
    void WakeUp(const std::shared_ptr<ModuleMeta>& meta, const EventMessagePtr& evt);
    void WakeUpUnique(const std::shared_ptr<ModuleMeta>& meta, const EventMessagePtr& evt);
    void Sleep(const std::shared_ptr<ModuleMeta>& meta, const EventMessagePtr& evt);
    bool IsAwake(const std::shared_ptr<ModuleMeta>& meta) const;

    class LoadGuard;

    std::map<std::string, std::shared_ptr<ModuleMeta>> m_metas;
    std::vector<std::shared_ptr<ModuleMeta>> m_loadModules;
    std::vector<std::shared_ptr<ModuleMeta>> m_wakeUpModules;
    ModuleCreator m_createModuleBrige;
    std::vector<ge::Connection> subscriptions_;
};

}  // namespace PirnEngine
