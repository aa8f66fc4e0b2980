/*
 * Runs the life cycle of the modules in a configured list, driven by three named events. One reads
 * the list into records, one may replace the function that creates instances, and one names a
 * module and an action code and starts a routine that loads, wakes or sleeps it. All steps share
 * the records: m_metas finds them by name, m_loadModules keeps them in order of creation,
 * m_wakeUpModules in order of waking. The list has to be read before a module event can find its
 * record.
 */
#include "framework/modules/modules_plugin.h"

#include <algorithm>

#include <pugixml.hpp>

#include "framework/core/class_factory.h"
#include "framework/meta/app_meta.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"

namespace PirnEngine {

GE_REGISTER(ModulesPlugin, "PirnEngine.ModulesPlugin");

namespace {

// Only the exact text "1" counts as true; "true" reads as false, and so does an absent attribute,
// whose value is "".
bool Flag(const pugi::xml_node& node, const char* name) {
    return std::string_view(node.attribute(name).value()) == "1";
}

// The module name and class are what a record is; the rest may be absent.
std::shared_ptr<ModuleMeta> ReadRecord(const pugi::xml_node& node) {
    // Tests presence only: class="" passes here, and DoLoadModule throws for it when the module is
    // to be loaded.
    for (const char* required : {"module", "class"}) {
        if (!node.attribute(required))
            throw ge::ArgumentNullException(required);
    }
    auto meta = std::make_shared<ModuleMeta>();
    meta->moduleName = node.attribute("module").value();
    meta->className = node.attribute("class").value();
    meta->sceneName = node.attribute("scene").value();
    meta->assembly = node.attribute("assembly").value();
    meta->assetBundle = node.attribute("bundle").value();
    meta->loadModule = node.attribute("loadModule").value();
    meta->preLoad = Flag(node, "preLoad");
    meta->isInner = Flag(node, "isInner");
    meta->permanent = Flag(node, "permanent");
    return meta;
}

void Erase(std::vector<std::shared_ptr<ModuleMeta>>& list, const std::shared_ptr<ModuleMeta>& m) {
    auto it = std::find(list.begin(), list.end(), m);
    if (it != list.end())
        list.erase(it);
}

bool Contains(const std::vector<std::shared_ptr<ModuleMeta>>& list,
              const std::shared_ptr<ModuleMeta>& m) {
    return std::find(list.begin(), list.end(), m) != list.end();
}

}  // namespace

// Lives in the load routine's frame. An exception in a module's load step
// ends the whole routine, frame and all, without running the code after the
// load; so does stopping it. Whatever ended it, the module must not stay
// "loading", or every wake-up waiting for it would wait forever.
class ModulesPlugin::LoadGuard {
public:
    LoadGuard(ModulesPlugin* plugin, std::shared_ptr<ModuleMeta> meta,
              std::shared_ptr<IModule> module)
        : plugin_(plugin), meta_(std::move(meta)), module_(std::move(module)) {}
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;
    ~LoadGuard() {
        if (finished_)
            return;
        // Cleared before the instance check below, since waiting wake-ups watch this flag even
        // when a scene test has already taken the instance away.
        meta_->isLoading = false;
        // A scene test may have unloaded it meanwhile; then nothing is left.
        if (meta_->module != module_)
            return;
        meta_->module.reset();
        meta_->isLoad = false;
        meta_->isAwaked = false;
        // Gone with its host: the lists went with it.
        if (ModulesPlugin* plugin = plugin_.get())
            Erase(plugin->m_loadModules, meta_);
        ge::Log::Error(
            ge::Format("Modules ==> module {0} did not finish loading; it stays unloaded and the "
                       "next wake-up loads it again.",
                       meta_->moduleName));
    }
    void Finished() { finished_ = true; }

private:
    ge::Handle<ModulesPlugin> plugin_;
    std::shared_ptr<ModuleMeta> meta_;
    // Holding the instance keeps its address from being reused, so comparing it with meta_->module
    // tells this load's instance from a later one.
    std::shared_ptr<IModule> module_;
    bool finished_ = false;
};

// ---- plug-in

void ModulesPlugin::Load(IPluginManager*) {
    // Set before the subscriptions, so a creator is in place for the first event that loads a
    // module.
    m_createModuleBrige = &ModulesPlugin::DefaultCreateModule;
    subscriptions_.push_back(
        Subscribe(kLoadModuleMetas, GE_BIND(this, ModulesPlugin::OnLoadModuleMetas)));
    subscriptions_.push_back(
        Subscribe(kConfigCallbacks, GE_BIND(this, ModulesPlugin::OnConfigCallbacks)));
    subscriptions_.push_back(Subscribe(kModuleEvent, GE_BIND(this, ModulesPlugin::OnModuleEvent)));
}

void ModulesPlugin::UnLoad() {
    subscriptions_.clear();
}

// The creator used until a config event replaces it. It looks at the class name alone. An
// unregistered class throws, while a component class gives null, which DoLoadModule takes as "no
// instance" and ends quietly.
std::shared_ptr<ge::Object> ModulesPlugin::DefaultCreateModule(const std::string& className,
                                                               const std::string&,
                                                               const std::string&, bool) {
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(className);
    if (!info)
        throw ge::SystemException(ge::Format("Class named: {0} is not exists!", className));
    if (info->isComponent)
        return nullptr;
    return CreateInstance(*info, nullptr);
}

// ---- named events

void ModulesPlugin::OnLoadModuleMetas(const EventMessagePtr& evt) {
    std::shared_ptr<AppMeta> meta = appMeta();
    std::shared_ptr<ge::TextAsset> list = meta ? meta->LoadModuleTextMeta() : nullptr;
    if (!list) {
        throw ge::SystemException(
            ge::Format("Modules: config named: {0} is not exists!", evt->stringValue));
    }
    // Reached only with a list in hand, so a missing list leaves the earlier records in place.
    m_metas.clear();
    pugi::xml_document doc;
    for (pugi::xml_node node : ge::ParseXml(doc, list->text(), list->name()).children("module")) {
        std::shared_ptr<ModuleMeta> record;
        try {
            record = ReadRecord(node);
        } catch (const ge::Exception& e) {
            ge::Log::Info(ge::Format("ModuleManager: {0}", e.what()));
            continue;
        }
        // A record without a required attribute costs only itself, but a repeated module name ends
        // the whole read. Records before it stay registered, and their preloads have already been
        // started.
        if (!m_metas.emplace(record->moduleName, record).second)
            throw ge::DuplicateKeyException(record->moduleName);
        if (record->preLoad)
            StartCoroutine(DoLoadModule(record, evt));
    }
}

void ModulesPlugin::OnConfigCallbacks(const EventMessagePtr& evt) {
    if (!evt->sender.has_value())
        return;
    // any_cast matches the exact type only: a callable stored as anything but ModuleCreator gives
    // null here and throws. An empty ModuleCreator passes, but leaves the current creator in use.
    const ModuleCreator* creator = std::any_cast<ModuleCreator>(&evt->sender);
    if (!creator)
        throw ge::SystemException("Specified cast is not valid.");
    if (*creator)
        m_createModuleBrige = *creator;
}

// Each event gets its own routine, so a long load holds back only the events that wait for that
// module.
void ModulesPlugin::OnModuleEvent(const EventMessagePtr& evt) {
    StartCoroutine(DoModuleEvent(evt));
}

// ---- routines

ge::Routine ModulesPlugin::DoModuleEvent(EventMessagePtr evt) {
    const std::string name = evt->stringValueInternal();
    if (name.empty())
        throw ge::ArgumentNullException("ModuleName");
    auto found = m_metas.find(name);
    if (found == m_metas.end()) {
        ge::Log::Error(ge::Format("Modules ==> ModuleMeta named {0} is not registered!", name));
        ge::Log::Info(ge::Format("Modules ==> Module: {0} is not exist!", name));
        co_return;
    }
    // A counted copy, not the map's iterator: the list may be read again while this routine waits,
    // which clears m_metas. The evt parameter is taken by value for the same reason, to outlive
    // the wait.
    std::shared_ptr<ModuleMeta> meta = found->second;
    const int code = evt->intValueInternal();
    if (code == ModuleEventType::WAKEUP || code == ModuleEventType::WAKEUP_UNIQUE) {
        // The first wake-up does the loading itself. One that arrives during that load skips this,
        // waits below for isLoading to drop, and then wakes the same instance.
        if (!meta->isLoad && !meta->isLoading)
            co_await DoLoadModule(meta, evt);
        if (meta->isLoading) {
            // A named awaitable: GCC 12 destroys a temporary with a
            // non-trivial destructor twice when it sits in a co_await.
            ge::WaitUntil loaded{[meta] { return !meta->isLoading; }};
            co_await std::move(loaded);
        }
        // No instance: its creation failed, or a scene test unloaded it.
        if (meta->module) {
            if (code == ModuleEventType::WAKEUP_UNIQUE) {
                WakeUpUnique(meta, evt);
            } else {
                WakeUp(meta, evt);
            }
        }
    } else if (code == ModuleEventType::SLEEP) {
        // isLoad is still false during the load, so a sleep event that arrives then is dropped,
        // not kept for later.
        if (meta->module && meta->isLoad)
            Sleep(meta, evt);
    } else if (code == ModuleEventType::LOAD) {
        if (!meta->isLoad && !meta->isLoading)
            co_await DoLoadModule(meta, evt);
    }
    co_await ge::NextFrame{};
}

ge::Routine ModulesPlugin::DoLoadModule(std::shared_ptr<ModuleMeta> meta, EventMessagePtr evt) {
    if (meta->module) {
        ge::Log::Warning("module is load ,but you want to load again module: " + meta->moduleName);
        co_return;
    }
    if (meta->moduleName.empty())
        throw ge::ArgumentNullException("moduleName is null!");
    if (meta->className.empty())
        throw ge::ArgumentNullException("className is null!");
    // A null from the creator and an object that is no IModule end up alike: the record stays
    // without an instance, and the next wake-up tries again.
    auto module = std::dynamic_pointer_cast<IModule>(
        m_createModuleBrige(meta->className, meta->assetBundle, meta->assembly, meta->isInner));
    if (!module)
        co_return;
    // All three are set before Onload can suspend. Other events then see a module that is loading
    // and wait, instead of creating a second instance.
    meta->module = module;
    m_loadModules.push_back(meta);
    meta->isLoading = true;
    LoadGuard guard(this, meta, module);
    co_await module->Onload(evt);
    guard.Finished();
    meta->isLoading = false;
    // A scene test may have unloaded the module while it loaded: the record
    // is then back to not created, and a later wake-up loads it afresh.
    if (meta->module == module)
        meta->isLoad = true;
}

// ---- state changes

bool ModulesPlugin::IsAwake(const std::shared_ptr<ModuleMeta>& meta) const {
    return Contains(m_wakeUpModules, meta);
}

void ModulesPlugin::WakeUp(const std::shared_ptr<ModuleMeta>& m, const EventMessagePtr& evt) {
    ge::Log::Info(m->className);
    // A module bound to another scene than the active one clears the others out before it wakes.
    // With A, B (permanent) and C created in that order and C waking, C and B are passed over and
    // A is put to sleep if awake, then unloaded. The scene names of the others play no part.
    if (!m->sceneName.empty() && m->sceneName != ge::SceneManager::GetActiveScene().name()) {
        // Module calls may change the lists: walk a copy, last created first.
        const std::vector<std::shared_ptr<ModuleMeta>> created = m_loadModules;
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            const std::shared_ptr<ModuleMeta>& other = *it;
            // The last test asks the live list, because an earlier OnSleep or OnUnload in this
            // walk may have unloaded this one already.
            if (other == m || other->permanent || !Contains(m_loadModules, other))
                continue;
            // Keeps the instance alive through both calls, even if one of them leads to the
            // record's pointer being reset.
            std::shared_ptr<IModule> instance = other->module;
            if (IsAwake(other)) {
                if (instance)
                    instance->OnSleep(evt);
                Erase(m_wakeUpModules, other);
            }
            if (instance)
                instance->OnUnload(evt);
            other->isAwaked = false;
            other->isLoad = false;
            other->module.reset();
            Erase(m_loadModules, other);
        }
        // Runs after the loop, when the records have let go of their instances and those no longer
        // keep assets in use.
        ge::Resources::UnloadUnusedAssets();
    }
    std::shared_ptr<IModule> instance = m->module;
    if (!instance)
        return;
    // Marked only after OnAwake returns, so if it throws, the next wake-up calls it again.
    if (!m->isAwaked) {
        instance->OnAwake(evt);
        m->isAwaked = true;
    }
    // Listed before the call, so the module already counts as awake inside its own OnWakeUp.
    if (!IsAwake(m)) {
        m_wakeUpModules.push_back(m);
        instance->OnWakeUp(evt);
    } else if (auto* rewake = dynamic_cast<IRewakeModule*>(instance.get())) {
        rewake->OnWakeUpWhileAwake(evt);
    }
}

// Puts every other awake module to sleep, last woken first, then wakes m if it is asleep. With A,
// B and C awake and B wanted, C sleeps, then A, and B stays. Permanent modules sleep too: that
// flag only guards against the scene test's unload.
void ModulesPlugin::WakeUpUnique(const std::shared_ptr<ModuleMeta>& m, const EventMessagePtr& evt) {
    const std::vector<std::shared_ptr<ModuleMeta>> awake = m_wakeUpModules;
    for (auto it = awake.rbegin(); it != awake.rend(); ++it) {
        const std::shared_ptr<ModuleMeta>& other = *it;
        if (other == m || !IsAwake(other))
            continue;
        if (std::shared_ptr<IModule> instance = other->module)
            instance->OnSleep(evt);
        Erase(m_wakeUpModules, other);
    }
    if (!IsAwake(m))
        WakeUp(m, evt);
}

// OnSleep runs before the removal, so the module still counts as awake during that call. For a
// module that is not awake nothing happens.
void ModulesPlugin::Sleep(const std::shared_ptr<ModuleMeta>& m, const EventMessagePtr& evt) {
    if (!IsAwake(m))
        return;
    if (std::shared_ptr<IModule> instance = m->module)
        instance->OnSleep(evt);
    Erase(m_wakeUpModules, m);
}

// Goes further than the scene test: the record leaves m_metas as well, so later events for this
// name find nothing registered until the list is read again.
void ModulesPlugin::DoUnloadModule(const std::shared_ptr<ModuleMeta>& meta,
                                   const EventMessagePtr& evt) {
    if (!meta)
        return;
    Sleep(meta, evt);
    if (std::shared_ptr<IModule> instance = meta->module)
        instance->OnUnload(evt);
    Erase(m_loadModules, meta);
    meta->isAwaked = false;
    meta->isLoad = false;
    meta->module.reset();
    // The name may by now belong to a newer record from a later read of the list; only this very
    // record is removed.
    auto it = m_metas.find(meta->moduleName);
    if (it != m_metas.end() && it->second == meta)
        m_metas.erase(it);
}

ge::Routine ModulesPlugin::DelayToUnload() {
    co_await ge::WaitForSeconds{7.0f};
    ge::Resources::UnloadUnusedAssets();
}

// ---- doors

std::shared_ptr<ModuleMeta> ModulesPlugin::FindModuleMeta(const std::string& moduleName) const {
    auto it = m_metas.find(moduleName);
    return it == m_metas.end() ? nullptr : it->second;
}

// Includes modules whose load routine is still running, since they are listed before Onload
// starts.
std::vector<std::string> ModulesPlugin::loadedModuleNames() const {
    std::vector<std::string> out;
    for (const auto& m : m_loadModules)
        out.push_back(m->moduleName);
    return out;
}

bool ModulesPlugin::IsAwake(const std::string& moduleName) const {
    return std::any_of(m_wakeUpModules.begin(), m_wakeUpModules.end(),
                       [&](const auto& m) { return m->moduleName == moduleName; });
}

std::vector<std::string> ModulesPlugin::awakeModuleNames() const {
    std::vector<std::string> out;
    for (const auto& m : m_wakeUpModules)
        out.push_back(m->moduleName);
    return out;
}

}  // namespace PirnEngine
