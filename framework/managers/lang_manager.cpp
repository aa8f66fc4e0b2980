#include "framework/managers/lang_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(LangManager, "PirnEngine.LangManager");

}  // namespace PirnEngine
