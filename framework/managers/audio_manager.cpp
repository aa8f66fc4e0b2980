#include "framework/managers/audio_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(AudioManager, "PirnEngine.AudioManager");

}  // namespace PirnEngine
