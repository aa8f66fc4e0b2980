/*
 * Answers the app's text and id queries from the configuration reached through the locator, which
 * OnAppLoad puts in place.
 */
#include "framework/core/game_app.h"

#include "framework/meta/app_meta.h"
#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(GameApp, "PirnEngine.GameApp");

namespace {

const AppMeta& Current(const GameApp& app) {
    std::shared_ptr<AppMeta> meta = app.appMeta();
    if (!meta)
        throw ge::NullReferenceException("appMeta");
    // The local pointer ends here, so the reference is good only while the app keeps holding this
    // configuration.
    return *meta;
}

}  // namespace

std::string GameApp::AppName() const {
    return Current(*this).AppName();
}
int GameApp::AppId() const {
    return Current(*this).AppId();
}
std::string GameApp::AppVersion() const {
    return Current(*this).AppVersion();
}
std::string GameApp::EngineVersion() const {
    return Current(*this).EngineVersion();
}

void GameApp::OnAppLoad(std::shared_ptr<AppMeta> appMeta) {
    if (!appMeta)
        throw ge::ArgumentNullException("appMeta");
    // Init comes before the store: if it throws, the previous configuration stays current.
    appMeta->Init();
    m_appMeta = std::move(appMeta);
}

}  // namespace PirnEngine
