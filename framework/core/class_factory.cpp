/*
 * Turns registry entries into objects, reusing a component the host already has, and gives C++
 * types dotted names, registered or demangled.
 */
#include "framework/core/class_factory.h"

#include <cxxabi.h>

#include <cstdlib>

#include "framework/core/interfaces.h"

namespace PirnEngine {

std::shared_ptr<ge::Object> CreateInstance(const ge::ClassInfo& info, ge::GameObject* host) {
    if (info.isComponent) {
        if (!host)
            return nullptr;
        ge::Component* c = host->GetComponent(info.fullName);
        if (!c)
            c = host->AddComponent(info);
        return Unowned<ge::Object>(c);
    }
    if (!info.createObject)
        return nullptr;
    return std::shared_ptr<ge::Object>(info.createObject());
}

std::string TypeFullName(std::type_index type) {
    if (const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(type))
        return info->fullName;
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : type.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here; on failure d is null,
    // which free accepts.
    std::free(d);
    for (size_t pos = name.find("::"); pos != std::string::npos; pos = name.find("::", pos + 1))
        name.replace(pos, 2, ".");
    return name;
}

std::string TypeSimpleName(std::type_index type) {
    std::string full = TypeFullName(type);
    // A template's arguments may hold dots of their own.
    size_t end = full.find('<');
    // For "A.B<C.D>" the search runs back from the '<', finds the dot after A and gives "B<C.D>";
    // from the end it would give "D>".
    size_t dot = full.rfind('.', end == std::string::npos ? std::string::npos : end);
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace PirnEngine
