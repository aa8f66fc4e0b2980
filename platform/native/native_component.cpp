/*
 * Holds the platform setting that decides component variants, and looks up Java objects through
 * one bridge class. The lookups let exceptions out, so callers such as CallAdapter and
 * NativeDevice::Load catch them and pass them to LogJavaFailure.
 */
#include "platform/native/native_component.h"

namespace PirnEngine::Native {
namespace {
// Has no lock, hence the main-thread rule for the setter.
Runtime runningPlatform = Runtime::Android;
}

Runtime RunningPlatform() {
    return runningPlatform;
}

void SetRunningPlatform(Runtime platform) {
    runningPlatform = platform;
}

void NativeComponent::Load(const std::string&) {}

void NativeComponent::DoAction(int, const nlohmann::json&, ge::Action<std::string>) {}

ge::java::JavaObject FindPluginObject(const char* package, const char* className) {
    ge::java::JavaClass bridge("com.pirn.engine.Native");
    return bridge.CallStatic<ge::java::JavaObject>("findNativeComponent", package, className);
}

ge::java::JavaObject FindDeviceObject(const char* name) {
    ge::java::JavaClass bridge("com.pirn.engine.Native");
    return bridge.CallStatic<ge::java::JavaObject>("findNativeComponent", name);
}

void LogJavaFailure(std::string_view component, std::string_view operation,
                    const std::exception& error) {
    LogUtil::LogWarningFormat("{0}: {1} failed: {2}", component, operation, error.what());
}

}  // namespace PirnEngine::Native
