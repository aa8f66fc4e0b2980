#include "gameengine/core/class_registry.h"

#include "gameengine/core/errors.h"

namespace ge {

ClassRegistry& ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

ClassInfo& ClassRegistry::Add(ClassInfo info) {
    if (byName_.count(info.fullName))
        throw DuplicateKeyException(info.fullName);
    auto owned = std::make_unique<ClassInfo>(std::move(info));
    ClassInfo* raw = owned.get();
    byType_[raw->type] = raw;
    byName_.emplace(raw->fullName, std::move(owned));
    return *raw;
}

const ClassInfo* ClassRegistry::Find(std::string_view fullName) const {
    auto it = byName_.find(fullName);
    return it == byName_.end() ? nullptr : it->second.get();
}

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
    return name.find('.') == std::string_view::npos ? FindBySimpleName(name) : nullptr;
}

const ClassInfo* ClassRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::DerivedFrom(std::string_view baseName) const {
    std::vector<const ClassInfo*> out;
    for (auto& [name, info] : byName_) {
        if (info->fullName != baseName && info->DerivesFrom(baseName))
            out.push_back(info.get());
    }
    return out;
}

std::vector<const FieldInfo*> ClassInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    for (auto& b : bases) {
        if (const ClassInfo* base = ClassRegistry::Instance().Find(b)) {
            for (const FieldInfo* f : base->AllFields())
                out.push_back(f);
        }
    }
    for (auto& f : fields)
        out.push_back(&f);
    return out;
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
    for (auto& f : fields) {
        if (f.name == name)
            return &f;
    }
    for (auto& b : bases) {
        if (const ClassInfo* base = ClassRegistry::Instance().Find(b)) {
            if (const FieldInfo* f = base->FindField(name))
                return f;
        }
    }
    return nullptr;
}

bool ClassInfo::DerivesFrom(std::string_view name) const {
    if (fullName == name || simpleName == name)
        return true;
    for (auto& b : bases) {
        if (b == name)
            return true;
        auto dot = b.rfind('.');
        if (std::string_view(b).substr(dot == std::string::npos ? 0 : dot + 1) == name)
            return true;
        if (const ClassInfo* base = ClassRegistry::Instance().Find(b);
            base && base->DerivesFrom(name))
            return true;
    }
    return false;
}

}  // namespace ge
