#pragma once
// The key-input manager: key-down callbacks by key code, polled every frame.
//
// The two operations are the ones the module facade forwards
// (HotfixedObject); they are declared here ahead of the key-input manager,
// which overrides them. Until it does, each throws
// ge::NotImplementedException naming itself. Main thread only.

#include <string>

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/input/key_code.h"

namespace PirnEngine {

class IInputManager : public IRuntimeManager {
public:
    // Adds the action to the key's list unless it holds it already.
    virtual void RegisterKeyDownEvent(ge::KeyCode /*keyCode*/, ge::Action<> /*keyDownEvent*/) {
        Missing("RegisterKeyDownEvent");
    }
    // Removes the action's first occurrence from the key's list.
    virtual void UnRegisterKeyDownEvent(ge::KeyCode /*keyCode*/,
                                        const ge::Action<>& /*keyDownEvent*/) {
        Missing("UnRegisterKeyDownEvent");
    }

private:
    [[noreturn]] static void Missing(const char* operation) {
        throw ge::NotImplementedException(std::string("IInputManager.") + operation +
                                          " comes with the key-input manager");
    }
};

}  // namespace PirnEngine
