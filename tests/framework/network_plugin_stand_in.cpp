// The framework's and UI's tests start the engine without the net layer, where the
// real network plug-in lives. This stand-in takes its registered name in this
// binary only: it loads and does nothing else.

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "gameengine/core/class_registry.h"

namespace fwtest {
namespace {

class NetworkPluginStandIn final : public PirnEngine::GBehavior, public PirnEngine::IPlugin {
public:
    void Load(PirnEngine::IPluginManager*) override {}
    void UnLoad() override {}
};

GE_REGISTER(NetworkPluginStandIn, "PirnEngine.NetworkPlugin");

}  // namespace
}  // namespace fwtest
