/*
 * Sets the engine as the facade's static host on load and passes the network plug-in on to an
 * installed receiver, which gets null on unload.
 */
#include "framework/modules/hotfixed_plugin.h"

#include "framework/core/gobject.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"

namespace PirnEngine {

GE_REGISTER(HotfixedPlugin, "PirnEngine.HotfixedPlugin");

void HotfixedPlugin::Load(IPluginManager* pluginManager) {
    auto* host = dynamic_cast<GBehavior*>(pluginManager);
    if (!host)
        throw ge::ArgumentNullException("pluginManager is not a GBehavior!");
    HotfixedObject::gbehavior = host;
    IPlugin* network = pluginManager->GetPlugin("NetworkPlugin");
    if (networkReceiver) {
        networkReceiver(network);
        handedNetwork_ = true;
    }
}

void HotfixedPlugin::UnLoad() {
    // A receiver installed only after Load was handed nothing, so it gets no null either.
    if (handedNetwork_ && networkReceiver)
        networkReceiver(nullptr);
    handedNetwork_ = false;
}

}  // namespace PirnEngine
