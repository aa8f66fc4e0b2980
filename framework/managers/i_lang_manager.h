#pragma once
// The numeric language table (text by integer id).
// Its operations come with the language table; for now it is a runtime manager only.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class ILangManager : public IRuntimeManager {};

}  // namespace PirnEngine
