#pragma once
// The app component: it sits beside the engine component, takes the app
// configuration from the engine at start-up (OnAppLoad) and starts the
// plug-ins and the modules. The development and device apps derive from it.
// Main thread only.

#include <memory>
#include <string>

#include "framework/core/gobject.h"

namespace PirnEngine {

class AppMeta;

class GameApp : public GBehavior, public IApp {
public:
    std::shared_ptr<AppMeta> meta() const override { return m_appMeta; }
    void SetMeta(std::shared_ptr<AppMeta> meta) { m_appMeta = std::move(meta); }

    // The texts of the configuration that appMeta() returns (the meta of the
    // app in the locator, which is this app once the engine attached it).
    std::string AppName() const override;
    int AppId() const override;
    std::string AppVersion() const override;
    std::string EngineVersion() const override;

    // Fills the configuration value table from appMeta (AppMeta::Init) and
    // makes it current. Derived apps call it first.
    virtual void OnAppLoad(std::shared_ptr<AppMeta> appMeta);
    virtual void OnAppUnload() = 0;

protected:
    GameApp() = default;

private:
    std::shared_ptr<AppMeta> m_appMeta;
};

}  // namespace PirnEngine
