#pragma once
// Music and sound effects by clip name, volumes and their persistence.
// Its operations come with the audio manager; for now it is a runtime manager only.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IAudioManager : public IRuntimeManager {};

}  // namespace PirnEngine
