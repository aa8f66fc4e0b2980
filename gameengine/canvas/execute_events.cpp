/*
 * Decides which components an event may reach and logs handler failures by class and name.
 */
#include "gameengine/canvas/execute_events.h"

#include <string>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"

namespace ge::ExecuteEvents::detail {

bool ShouldSendTo(const Component& c) {
    if (auto* b = dynamic_cast<const Behaviour*>(&c))
        return b->isActiveAndEnabled();
    // A component that is not a Behaviour is not asked for an enabled state, so it passes.
    return true;
}

void LogHandlerError(const Component& c, std::string_view what) {
    const ClassInfo* info = c.classInfo();
    std::string cls = info ? info->fullName : "component";
    Log::Error("event handler " + cls + " on '" + c.name() + "': " + std::string(what));
}

}  // namespace ge::ExecuteEvents::detail
