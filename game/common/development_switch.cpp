/*
 * Answers false when no runtime is current; otherwise reads the runtime's own DevelopmentSwitch
 * service.
 */
#include "game/common/development_switch.h"

#include "gameengine/core/runtime.h"

namespace RareDaros::Quillory::Common {

bool DevelopmentAidsOn() {
    ge::Runtime* runtime = ge::Runtime::Current();
    return runtime && runtime->Service<DevelopmentSwitch>().enabled;
}

}  // namespace RareDaros::Quillory::Common
