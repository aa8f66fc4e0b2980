#pragma once
// The development app: the app the engine adds when "Main" carries none,
// and the start-up road that completes. Everything comes from the program
// itself: plug-ins and modules are classes compiled into it. Main thread only.
//
// OnAppLoad(appMeta), in order:
// 1. GameApp::OnAppLoad (the configuration values are read);
// 2. the engine-log line "========= start load plugins ==========";
// 3. the engine loads the plug-ins of "plugins";
// 4. the UI manager reads the widget paths of the configuration;
// 5. "modules.loadmodulemetas" is published at once (the module list is read);
// 6. the wake-up of the configuration's start module is queued: the module
//    system gets it in the bus's next publishing pass. A start module whose
//    class does not exist is the module system's logged error;
// 7. the runtime's StartupWatch learns the start module (ModulesStarted).

#include <memory>
#include <string>

#include "framework/core/game_app.h"
#include "framework/core/interfaces.h"

namespace ge {
class GameObject;
}

namespace PirnEngine {

// The plug-in of class pluginType: found among the registered classes, the
// component of that class on `host` (else a new one added to it) or a new
// plain instance; null when it is not a plug-in. An unknown class throws
// ge::SystemException "plugin with type: {0} is not exists!".
std::shared_ptr<IPlugin> CreatePluginOfType(const std::string& pluginType, ge::GameObject* host);

class AppDev : public GameApp, public IPluginLoader {
public:
    void OnAppLoad(std::shared_ptr<AppMeta> appMeta) override;
    void OnAppUnload() override {}

    // CreatePluginOfType on the app's object; the names, package and code
    // name are not used.
    std::shared_ptr<IPlugin> CreatePluginInstance(const std::string& pluginName,
                                                  const std::string& packageName,
                                                  const std::string& assemblyName,
                                                  const std::string& pluginType) override;
};

}  // namespace PirnEngine
