#pragma once
// Stand-in until the real InputManager is written: a runtime manager that loads
// and does nothing else. The real one replaces this file and keeps the
// registered class name "PirnEngine.InputManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_input_manager.h"

namespace PirnEngine {

class InputManager final : public GBehavior, public IInputManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
};

}  // namespace PirnEngine
