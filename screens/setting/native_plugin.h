#pragma once
// The native components the settings and rating panels use (the e-mail
// composer, push), asked for by name and read as their class. A component
// the native manager cannot make, or one of another class under that name,
// is a logged warning naming it and what goes without it, and reads as
// none: the panel still opens, and the buttons that need it skip it.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Setting {

template <class T>
std::shared_ptr<T> NativePlugin(const std::string& name, std::string_view without) {
    std::string why;
    try {
        if (auto plugin =
                std::dynamic_pointer_cast<T>(PirnEngine::HotfixedObject::GetNativeComponent(name)))
            return plugin;
        why = "not of its class";
    } catch (const std::exception& e) {
        why = e.what();
    }
    ge::Log::Warning(ge::Format("Setting: no {0} ({1}); {2}", name, why, without));
    return nullptr;
}

}  // namespace RareDaros::Quillory::Setting
