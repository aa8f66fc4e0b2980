/*
 * Picks the push component for the running platform and, on Android, forwards its three calls to a
 * Java object by class and method name.
 */
#include "platform/native/umeng_push_plugin.h"

#include "gameengine/core/class_registry.h"
#include "platform/native/native_manager.h"

namespace PirnEngine::Native {

GE_REGISTER(UMengPushPlugin, "PirnEngine.Native.UMengPushPlugin");
PIRN_NATIVE_GET_COMPONENT(UMengPushPlugin);

std::shared_ptr<UMengPushPlugin> UMengPushPlugin::GetComponent() {
    // Every call builds a new component, so nothing one instance has looked up is shared with the
    // next.
    if (RunningPlatform() == Runtime::Android)
        return std::make_shared<UMengPushPluginAnd>();
    return std::make_shared<UMengPushPluginWin>();
}

const ge::java::JavaObject& UMengPushPluginAnd::PluginAndroidAdapter() {
    // Looked up on first use and then kept; while the lookup yields nothing, the next call tries
    // again.
    if (!mPluginAndroidAdapter)
        mPluginAndroidAdapter = FindPluginObject("com.pirn.engine.umeng", "UMengPushPlugin");
    return mPluginAndroidAdapter;
}

void UMengPushPluginAnd::_init() {
    CallAdapter(*this, "UMengPushPlugin", "__init");
}
void UMengPushPluginAnd::_enable() {
    CallAdapter(*this, "UMengPushPlugin", "__enable");
}
void UMengPushPluginAnd::_disable() {
    CallAdapter(*this, "UMengPushPlugin", "__disable");
}

}  // namespace PirnEngine::Native
