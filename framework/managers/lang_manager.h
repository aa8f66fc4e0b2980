#pragma once
// Stand-in until the real LangManager is written: a runtime manager that loads
// and does nothing else. The real one replaces this file and keeps the
// registered class name "PirnEngine.LangManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_lang_manager.h"

namespace PirnEngine {

class LangManager final : public GObject, public ILangManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
};

}  // namespace PirnEngine
