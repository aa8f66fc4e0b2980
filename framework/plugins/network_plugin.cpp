/*
 * Puts NetworkPlugin into the class registry under its namespace-qualified name.
 */
#include "framework/plugins/network_plugin.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(NetworkPlugin, "PirnEngine.NetworkPlugin");

}  // namespace PirnEngine
