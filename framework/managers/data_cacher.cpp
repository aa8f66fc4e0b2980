#include "framework/managers/data_cacher.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(DataCacher, "PirnEngine.DataCacher");

}  // namespace PirnEngine
