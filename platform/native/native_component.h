#pragma once
// What the native components of this layer share: the reference count of
// INativeComponent, the choice of variant that each family's static
// GetComponent() makes, and the calls of the bridge variants into their Java
// objects.
//
// Variants: each platform service (EmailPlugin, SplashPlugin,
// UMengPushPlugin, UMengAppPlugin) is an abstract component whose public
// operations forward to abstract platform operations. The bridge variant
// (suffix "And") calls one Java object found through the bridge class
// "com.pirn.engine.Native"; the desktop variant (suffix "Win") does nothing.
// GetComponent() makes the variant of the running platform: on this build
// the bridge variants, whose Java side (java/) does the desktop work, so the
// whole chain runs in every program and test.
//
// Soft failure: a bridge variant whose Java object cannot be found, or whose
// Java call fails, logs a warning naming the component and the operation and
// does nothing (an operation with a result gives 0). Nothing of the Java
// side reaches the game's flow through a component.
//
// Main thread only, as the native manager.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "framework/log/log_util.h"
#include "framework/managers/i_native_manager.h"
#include "gameengine/java/java_bridge.h"

namespace PirnEngine::Native {

// The platform the GetComponent() operations make variants for. Android (the
// default here) makes the bridge variants; Windows and IOS the desktop ones.
Runtime RunningPlatform();
// For tests and tools; main thread, before components are requested.
void SetRunningPlatform(Runtime platform);

// The INativeComponent contract as every component of this program keeps it:
// Load and DoAction do nothing, Use adds 1, UnLoad subtracts 1.
class NativeComponent : public GObject, public INativeComponent {
public:
    int refCount() const override { return m_refCount; }
    void Load(const std::string& config) override;
    void DoAction(int actionType, const nlohmann::json& data,
                  ge::Action<std::string> callback) override;
    void Use() override { ++m_refCount; }
    void UnLoad() override { --m_refCount; }

protected:
    NativeComponent() = default;
    int m_refCount = 0;
};

// The bridge class's "findNativeComponent"(package, className), with the
// class handle released again whether the call works or throws.
ge::java::JavaObject FindPluginObject(const char* package, const char* className);
// The same for "findNativeComponent"(name).
ge::java::JavaObject FindDeviceObject(const char* name);

// Logs a failed Java call of a component: "{component}: {operation} failed: {why}".
void LogJavaFailure(std::string_view component, std::string_view operation,
                    const std::exception& error);

// One call of a bridge variant into its Java object (variant.PluginAndroidAdapter()),
// failing soft as the header says.
template <class Variant, class... A>
void CallAdapter(Variant& variant, std::string_view component, std::string_view method,
                 const A&... args) noexcept {
    try {
        const ge::java::JavaObject& adapter = variant.PluginAndroidAdapter();
        if (!adapter) {
            LogUtil::LogWarningFormat("{0}: no Java object, {1} skipped", component, method);
            return;
        }
        adapter.Call(method, args...);
    } catch (const std::exception& e) {
        LogJavaFailure(component, method, e);
    }
}

}  // namespace PirnEngine::Native
