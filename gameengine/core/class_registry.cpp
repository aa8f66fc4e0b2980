/*
 * Stores class descriptions and answers lookups by name, by C++ type and by ancestry. Two maps
 * index the same ClassInfo objects: byName_ owns them and byType_ points at them. Bases are kept
 * as type indexes and resolved through the registry pointer on each read, so ancestry and
 * inherited fields come from recursive walks, not from stored results. These walks give full
 * answers only once registration has finished.
 */
#include "gameengine/core/class_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "gameengine/core/errors.h"

namespace ge {

// Built on first call, so registrations in other source files can use it during static
// initialisation whatever order those files run in.
ClassRegistry& ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

ClassInfo& ClassRegistry::Add(ClassInfo info) {
    // Tested before either map changes, so a rejected duplicate leaves the registry as it was.
    if (byName_.count(info.fullName))
        throw DuplicateKeyException(info.fullName);
    // Held by pointer so the address stays fixed: ClassBuilder keeps it and goes on adding fields
    // and bases after Add returns.
    auto owned = std::make_unique<ClassInfo>(std::move(info));
    ClassInfo* raw = owned.get();
    raw->registry = this;
    byType_[raw->type] = raw;
    byName_.emplace(raw->fullName, std::move(owned));
    return *raw;
}

const ClassInfo* ClassRegistry::Find(std::string_view fullName) const {
    auto it = byName_.find(fullName);
    return it == byName_.end() ? nullptr : it->second.get();
}

// Scans in full-name order, so with "a.Button" and "ge.Button" registered, "Button" gives
// "a.Button".
const ClassInfo* ClassRegistry::FindBySimpleName(std::string_view simpleName) const {
    for (auto& [name, info] : byName_) {
        if (info->simpleName == simpleName)
            return info.get();
    }
    return nullptr;
}

const ClassInfo* ClassRegistry::FindAny(std::string_view name) const {
    if (const ClassInfo* c = Find(name))
        return c;
    // Only an undotted name falls back: "Button" can find "ge.Button", but "old.Button" gives
    // null.
    return name.find('.') == std::string_view::npos ? FindBySimpleName(name) : nullptr;
}

const ClassInfo* ClassRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::DerivedFrom(std::string_view baseName) const {
    std::vector<const ClassInfo*> out;
    for (auto& [name, info] : byName_) {
        // DerivesFrom is true for a class's own name, so this test keeps out the base asked for by
        // full name.
        if (info->fullName != baseName && info->DerivesFrom(baseName))
            out.push_back(info.get());
    }
    return out;
}

std::vector<const ClassInfo*> ClassRegistry::All() const {
    std::vector<const ClassInfo*> out;
    for (auto& [name, info] : byName_)
        out.push_back(info.get());
    return out;
}

namespace {

std::string TypeName(std::type_index type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && text ? text : type.name();
    // The demangler allocates its result with malloc, so it is freed here once copied; on failure
    // text is null, which free accepts, and the raw type name is used.
    std::free(text);
    return out;
}

// Every registered class reachable from c through declared bases, c included.
void Reachable(const ClassInfo& c, std::set<const ClassInfo*>& out) {
    // The set also marks visited classes, so a base shared by two paths is walked once.
    if (!out.insert(&c).second)
        return;
    for (const ClassInfo* b : c.Bases())
        Reachable(*b, out);
}

}  // namespace

std::vector<std::string> ClassRegistry::CheckBases() const {
    std::vector<std::string> faults;
    for (auto& [name, info] : byName_) {
        for (std::type_index b : info->baseTypes) {
            if (!Find(b))
                faults.push_back(name + ": base " + TypeName(b) + " is not registered");
        }
        // Without a probe only the check for unregistered bases can be made.
        if (!info->throwPointer)
            continue;
        std::set<const ClassInfo*> reachable;
        Reachable(*info, reachable);
        std::vector<const ClassInfo*> missing;
        for (auto& [otherName, other] : byName_) {
            // A handler for a base pointer catches a thrown derived pointer, which reveals C++
            // inheritance. The class itself is in reachable, so it is not reported as its own
            // base.
            if (!reachable.count(other.get()) && other->catchesPointerFrom &&
                other->catchesPointerFrom(info->throwPointer))
                missing.push_back(other.get());
        }
        // Only the nearest: declaring it brings in the ones above it.
        for (const ClassInfo* m : missing) {
            // If A derives from B and B from C, and A declares neither, both are missing; C's
            // handler catches B's pointer, so C is dropped and only B is reported.
            bool above = std::any_of(missing.begin(), missing.end(), [&](const ClassInfo* n) {
                return n != m && n->throwPointer && m->catchesPointerFrom(n->throwPointer);
            });
            if (!above)
                faults.push_back(name + ": derives from registered " + m->fullName +
                                 " but does not declare it as a base");
        }
    }
    return faults;
}

std::vector<const ClassInfo*> ClassInfo::Bases() const {
    std::vector<const ClassInfo*> out;
    for (std::type_index b : baseTypes) {
        // An info not yet added has no registry and so yields no bases.
        if (const ClassInfo* base = registry ? registry->Find(b) : nullptr)
            out.push_back(base);
    }
    return out;
}

std::vector<const FieldInfo*> ClassInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    for (const ClassInfo* base : Bases()) {
        for (const FieldInfo* f : base->AllFields())
            out.push_back(f);
    }
    for (auto& f : fields)
        out.push_back(&f);
    return out;
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
    // Own fields are searched before the bases, so a field hides a base field of the same name,
    // though AllFields lists both.
    for (auto& f : fields) {
        if (f.name == name)
            return &f;
    }
    for (const ClassInfo* base : Bases()) {
        if (const FieldInfo* f = base->FindField(name))
            return f;
    }
    return nullptr;
}

bool ClassInfo::DerivesFrom(std::string_view name) const {
    if (fullName == name || simpleName == name)
        return true;
    // Unregistered names are compared as text, whole or after the last dot: "ge.IFoo" matches both
    // "ge.IFoo" and "IFoo". Their own ancestors are unknown here.
    for (auto& i : implements) {
        auto dot = i.rfind('.');
        if (i == name || std::string_view(i).substr(dot == std::string::npos ? 0 : dot + 1) == name)
            return true;
    }
    for (const ClassInfo* base : Bases()) {
        if (base->DerivesFrom(name))
            return true;
    }
    return false;
}

}  // namespace ge
