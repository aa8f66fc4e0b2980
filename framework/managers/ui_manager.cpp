/*
 * Puts UIManager into the engine's class registry under its text name.
 */
#include "framework/managers/ui_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(UIManager, "PirnEngine.UIManager");

}  // namespace PirnEngine
