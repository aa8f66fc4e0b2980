#pragma once
// Stand-in until the real network plug-in is written: a plug-in component
// that loads and does nothing else, so that "plugins" can name it under
// "NetworkPlugin" before HotfixedPlugin. The real one replaces this file and
// keeps the registered class name "PirnEngine.NetworkPlugin".

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"

namespace PirnEngine {

class NetworkPlugin final : public GBehavior, public IPlugin {
public:
    void Load(IPluginManager*) override {}
    void UnLoad() override {}
};

}  // namespace PirnEngine
