#include "framework/managers/res_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(ResManager, "PirnEngine.ResManager");

}  // namespace PirnEngine
