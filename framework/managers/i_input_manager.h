#pragma once
// The key-input manager: key-down callbacks by key code, polled every frame.
// Its operations come with the UI framework; for now it is a runtime manager only.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IInputManager : public IRuntimeManager {};

}  // namespace PirnEngine
