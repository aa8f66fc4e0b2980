#pragma once
// The push-notification component ("UMengPushPlugin"): the settings screen
// switches notifications on and off. The bridge variant calls "__init"(),
// "__enable"() and "__disable"() on the Java object ("com.pirn.engine.umeng",
// "UMengPushPlugin"); the desktop has no push service, so its Java side keeps
// the switch and logs it. See native_component.h for variants and soft
// failure. Main thread only.

#include <memory>
#include <string>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

class UMengPushPlugin : public NativeComponent {
public:
    std::string Name() const { return "UMengPushPlugin"; }
    static std::shared_ptr<UMengPushPlugin> GetComponent();

    void Init() { _init(); }
    void Enable() { _enable(); }
    void Disable() { _disable(); }

protected:
    virtual void _init() = 0;
    virtual void _enable() = 0;
    virtual void _disable() = 0;
};

class UMengPushPluginAnd final : public UMengPushPlugin {
public:
    const ge::java::JavaObject& PluginAndroidAdapter();

protected:
    void _init() override;
    void _enable() override;
    void _disable() override;

private:
    ge::java::JavaObject mPluginAndroidAdapter;
};

class UMengPushPluginWin final : public UMengPushPlugin {
protected:
    void _init() override {}
    void _enable() override {}
    void _disable() override {}
};

}  // namespace PirnEngine::Native
