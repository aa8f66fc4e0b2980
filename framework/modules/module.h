#pragma once
// A module: a class known by a module name that the module system loads,
// wakes and sleeps on module events. Each operation gets the message that
// caused it. Main thread only.
//
// Module event: a named event "modules.moduleevent" whose internal string is
// the module name and whose internal int is a ModuleEventType code; its
// public fields and payload belong to the receiving module.

#include <memory>
#include <string>

#include "framework/events/event_message.h"
#include "gameengine/core/routine.h"

namespace PirnEngine {

class IModule {
public:
    virtual ~IModule() = default;
    // Once per load: a frame-stepped routine the module system runs to its
    // end before the module counts as loaded.
    virtual ge::Routine Onload(const EventMessagePtr& evt) = 0;
    virtual void OnUnload(const EventMessagePtr& evt) = 0;
    // At the first wake-up after each load.
    virtual void OnAwake(const EventMessagePtr& evt) = 0;
    // At each wake-up of a module that is not awake.
    virtual void OnWakeUp(const EventMessagePtr& evt) = 0;
    // When an awake module is put to sleep.
    virtual void OnSleep(const EventMessagePtr& evt) = 0;
};

// A module whose wakers wait on what a wake-up carries (a callback run when
// its page closes) implements this too: a wake-up that reaches it while it
// is already awake is handed here instead of being dropped, so it can queue
// or answer it. Modules without it keep the plain rule: a wake-up reaches
// only a module that is asleep.
class IRewakeModule {
public:
    virtual ~IRewakeModule() = default;
    virtual void OnWakeUpWhileAwake(const EventMessagePtr& evt) = 0;
};

class ModuleEventType {
public:
    static constexpr int WAKEUP = 0;
    static constexpr int WAKEUP_UNIQUE = 4;
    static constexpr int SLEEP = 1;
    static constexpr int LOAD = 2;
    static constexpr int UNLOAD = 3;
};

// One entry of the module list.
struct ModuleMeta {
    bool isLoad = false;     // the load routine has finished
    bool isLoading = false;  // the load routine is running
    bool isAwaked = false;   // OnAwake has run since the last load
    std::string moduleName;
    std::string className;
    std::string sceneName;  // empty: any scene
    std::string assembly;
    bool permanent = false;  // never unloaded by a scene test
    std::string assetBundle;
    bool isInner = false;
    std::string loadModule;  // kept; nothing reads it
    bool preLoad = false;    // loaded when the list is read
    // Null until created and after an unload.
    std::shared_ptr<IModule> module;
};

}  // namespace PirnEngine
