#pragma once
// The data cache: an in-memory string-to-object cache shared by all modules.
// Its operations come with the data cache; for now it is a runtime manager only.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IDataCacher : public IRuntimeManager {};

}  // namespace PirnEngine
