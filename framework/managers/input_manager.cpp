/*
 * Puts InputManager into the class registry under its full class name.
 */
#include "framework/managers/input_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(InputManager, "PirnEngine.InputManager");

}  // namespace PirnEngine
