#pragma once
// Stand-in until the real AudioManager is written: a runtime manager that loads
// and does nothing else. The real one replaces this file and keeps the
// registered class name "PirnEngine.AudioManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_audio_manager.h"

namespace PirnEngine {

class AudioManager final : public GBehavior, public IAudioManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
};

}  // namespace PirnEngine
