/*
 * Forwards a URI to the Java mail object on Android, through CallAdapter so that failures are only
 * logged, and does nothing on other platforms.
 */
#include "platform/native/email_plugin.h"

#include "gameengine/core/class_registry.h"
#include "platform/native/native_manager.h"

namespace PirnEngine::Native {

GE_REGISTER(EmailPlugin, "PirnEngine.Native.EmailPlugin");
PIRN_NATIVE_GET_COMPONENT(EmailPlugin);

std::shared_ptr<EmailPlugin> EmailPlugin::GetComponent() {
    // Read at each call, so a changed platform affects only components made afterwards.
    if (RunningPlatform() == Runtime::Android)
        return std::make_shared<EmailPluginAnd>();
    return std::make_shared<EmailPluginWin>();
}

const ge::java::JavaObject& EmailPluginAnd::PluginAndroidAdapter() {
    if (!mPluginAndroidAdapter)
        mPluginAndroidAdapter = FindPluginObject("com.pirn.engine.email", "EmailPlugin");
    return mPluginAndroidAdapter;
}

void EmailPluginAnd::_openEmail(const std::string& uri) {
    CallAdapter(*this, "EmailPlugin", "__openEmail", uri);
}

}  // namespace PirnEngine::Native
