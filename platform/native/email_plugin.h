#pragma once
// The e-mail component ("EmailPlugin"): opens the mail composer for a URI
// (the rating and settings screens pass the configuration value
// "email_uri"). The bridge variant calls "__openEmail"(uri) on the Java
// object ("com.pirn.engine.email", "EmailPlugin"), which on this build opens
// a mailto URI with xdg-open, without a shell, and refuses anything else.
// See native_component.h for variants and soft failure. Main thread only.

#include <memory>
#include <string>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

class EmailPlugin : public NativeComponent {
public:
    // The name the native manager registers it under.
    std::string Name() const { return "EmailPlugin"; }
    // A new variant of the running platform.
    static std::shared_ptr<EmailPlugin> GetComponent();

    void OpenEmail(const std::string& uri) { _openEmail(uri); }

protected:
    virtual void _openEmail(const std::string& uri) = 0;
};

class EmailPluginAnd final : public EmailPlugin {
public:
    // The Java object, found on first use and kept; an empty result is
    // looked up again next time. Java errors reach the caller.
    const ge::java::JavaObject& PluginAndroidAdapter();

protected:
    void _openEmail(const std::string& uri) override;

private:
    ge::java::JavaObject mPluginAndroidAdapter;
};

class EmailPluginWin final : public EmailPlugin {
protected:
    void _openEmail(const std::string&) override {}
};

}  // namespace PirnEngine::Native
