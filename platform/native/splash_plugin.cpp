/*
 * Picks the splash variant for the running platform; HideSplash then either goes to the Java
 * object through CallAdapter or does nothing.
 */
#include "platform/native/splash_plugin.h"

#include "gameengine/core/class_registry.h"
#include "platform/native/native_manager.h"

namespace PirnEngine::Native {

GE_REGISTER(SplashPlugin, "PirnEngine.Native.SplashPlugin");
PIRN_NATIVE_GET_COMPONENT(SplashPlugin);

std::shared_ptr<SplashPlugin> SplashPlugin::GetComponent() {
    if (RunningPlatform() == Runtime::Android)
        return std::make_shared<SplashPluginAnd>();
    return std::make_shared<SplashPluginWin>();
}

const ge::java::JavaObject& SplashPluginAnd::PluginAndroidAdapter() {
    // Only a lookup that found the object is kept; an empty result is looked up again next time.
    if (!mPluginAndroidAdapter)
        mPluginAndroidAdapter = FindPluginObject("com.pirn.engine.splash", "SplashPlugin");
    return mPluginAndroidAdapter;
}

void SplashPluginAnd::__hideSplash() {
    CallAdapter(*this, "SplashPlugin", "__hideSplash");
}

}  // namespace PirnEngine::Native
