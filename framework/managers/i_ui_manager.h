#pragma once
// The UI manager: widgets by name, roots, animations, the input gate.
// Its operations come with the UI framework; for now it is a runtime manager only.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IUIManager : public IRuntimeManager {};

}  // namespace PirnEngine
