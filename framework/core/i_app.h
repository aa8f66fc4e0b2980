#pragma once
// The app as the framework sees it: its configuration and the texts of it.

#include <memory>
#include <string>

namespace PirnEngine {

class AppMeta;

class IApp {
public:
    virtual ~IApp() = default;
    // The current configuration; null until the app has loaded one.
    virtual std::shared_ptr<AppMeta> meta() const = 0;
    virtual std::string AppName() const = 0;
    virtual int AppId() const = 0;
    virtual std::string AppVersion() const = 0;
    virtual std::string EngineVersion() const = 0;
};

}  // namespace PirnEngine
