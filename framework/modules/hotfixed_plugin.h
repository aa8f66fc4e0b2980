#pragma once
// The plug-in that makes the engine component the host of the module
// facade's frame-stepped routines and hands the plug-in named "NetworkPlugin"
// to the module network facade. List it after the network plug-in in
// "plugins". Main thread only.

#include <functional>

#include "framework/core/interfaces.h"
#include "gameengine/core/object.h"

namespace PirnEngine {

class HotfixedPlugin final : public ge::Object, public IPlugin {
public:
    // Where the network plug-in goes. The network facade lives above the
    // framework, so it installs this receiver; unset, the plug-in is still
    // looked up (and must be loaded) but kept nowhere. It gets null again
    // when this plug-in unloads, so the facade holds no unloaded plug-in.
    static inline std::function<void(IPlugin* network)> networkReceiver;

    // pluginManager must be the engine (a GBehavior): else
    // ge::ArgumentNullException("pluginManager is not a GBehavior!").
    // Throws GetPlugin's error while "NetworkPlugin" is not loaded.
    void Load(IPluginManager* pluginManager) override;
    void UnLoad() override;

private:
    bool handedNetwork_ = false;
};

}  // namespace PirnEngine
