#pragma once
// The framework's contracts between the engine object, its runtime managers,
// its plug-ins and its tickers. Everything here is main thread only unless a
// comment says otherwise.

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace ge {
class Behaviour;
}

namespace PirnEngine {

// The "object array" handed to a runtime manager's Load. An empty std::any
// stands for a null element.
using Senders = std::vector<std::any>;

// Target platforms of the engine object's scene setting.
enum class Runtime { Android = 0, IOS = 1, Windows = 2 };

// A runtime manager's load and unload. rootBehavior is the engine component,
// which hosts the manager's frame-stepped routines.
class ILoadableObject {
public:
    virtual ~ILoadableObject() = default;
    virtual void Load(ge::Behaviour* rootBehavior, const Senders& senders) = 0;
    virtual void UnLoad() = 0;
};

// One instance per type, created, loaded and owned by the engine.
class IRuntimeManager : public ILoadableObject {};

class IPluginManager;

// A plug-in loaded by name from the built-in text "plugins".
class IPlugin {
public:
    virtual ~IPlugin() = default;
    virtual void Load(IPluginManager* pluginManager) = 0;
    virtual void UnLoad() = 0;
};

class IPluginManager {
public:
    virtual ~IPluginManager() = default;
    // Throws ge::SystemException "Plugin with type: {0} is not exists!".
    virtual IPlugin* GetPlugin(const std::string& pluginName) = 0;
    // The first plug-in, in load order, that is a T (or null).
    template <class T>
    T* GetPlugin() {
        for (IPlugin* p : LoadedPlugins()) {
            if (auto* t = dynamic_cast<T*>(p))
                return t;
        }
        return nullptr;
    }
    virtual void LoadPlugins() = 0;
    // The plug-ins held, in load order.
    virtual std::vector<IPlugin*> LoadedPlugins() const = 0;
};

// Makes the plug-in instances the engine loads; implemented by the apps.
// Returns null when the class made is not a plug-in. A component plug-in is
// owned by its game object and the pointer returned does not own it.
class IPluginLoader {
public:
    virtual ~IPluginLoader() = default;
    virtual std::shared_ptr<IPlugin> CreatePluginInstance(const std::string& pluginName,
                                                          const std::string& packageName,
                                                          const std::string& assemblyName,
                                                          const std::string& pluginType) = 0;
};

// A per-frame callback of the engine: OnUpdate gets the frame time in
// seconds; returning true ends the ticker (it is taken off the list).
class ITicker {
public:
    virtual ~ITicker() = default;
    virtual bool OnUpdate(float deltatime) = 0;
};

// A worker-thread executor registered with the engine.
class IBaseTaskExecutor {
public:
    virtual ~IBaseTaskExecutor() = default;
    virtual void Dispose() = 0;
};

// The full name of a type: its registered class name, else the C++ name
// with "::" written as ".". SimpleName is the part after the last dot.
std::string TypeFullName(std::type_index type);
std::string TypeSimpleName(std::type_index type);

class IEngine {
public:
    virtual ~IEngine() = default;
    virtual std::string EngineVersion() const = 0;
    // The manager held for exactly that type, else made (by its registered
    // class), loaded with senders and held. Null when the type makes no
    // runtime manager.
    virtual ILoadableObject* GetRuntimeManager(std::type_index type, const Senders& senders) = 0;
    // The same for T; throws ge::SystemException
    // "Load runtime manager ：{0} failed!" when it yields no T.
    template <class T>
    T* GetRuntimeManager(const Senders& senders = {}) {
        auto* manager = dynamic_cast<T*>(GetRuntimeManager(std::type_index(typeid(T)), senders));
        if (!manager) {
            throw ge::SystemException(
                ge::Format("Load runtime manager ：{0} failed!", TypeFullName(typeid(T))));
        }
        return manager;
    }
    virtual IPluginManager* GetPluginManager() = 0;
    virtual void LoadApp() = 0;
    virtual void ReloadApp() = 0;
};

}  // namespace PirnEngine
