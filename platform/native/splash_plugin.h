#pragma once
// The launch-splash component ("SplashPlugin"): the login module hides the
// splash when it wakes. The bridge variant calls "__hideSplash"() on the Java
// object ("com.pirn.engine.splash", "SplashPlugin"); the desktop program
// shows no splash, so its Java side only logs the request. See
// native_component.h for variants and soft failure. Main thread only.

#include <memory>
#include <string>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

class SplashPlugin : public NativeComponent {
public:
    std::string Name() const { return "SplashPlugin"; }
    static std::shared_ptr<SplashPlugin> GetComponent();

    void HideSplash() { __hideSplash(); }

protected:
    // Spelled as the program spells it (a name C++ reserves, kept on purpose).
    virtual void __hideSplash() = 0;
};

class SplashPluginAnd final : public SplashPlugin {
public:
    const ge::java::JavaObject& PluginAndroidAdapter();

protected:
    void __hideSplash() override;

private:
    ge::java::JavaObject mPluginAndroidAdapter;
};

class SplashPluginWin final : public SplashPlugin {
protected:
    void __hideSplash() override {}
};

}  // namespace PirnEngine::Native
