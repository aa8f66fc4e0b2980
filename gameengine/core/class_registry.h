#pragma once
// Classes found by name: a closed, compiled-in set filled by GE_REGISTER next
// to each class, keyed by full name ("RareDaros.Quillory.Hall.HallModule").
// Components are told from plain classes; both can be default-constructed by
// name. Registered fields are what templates and scene files set and what
// Instantiate copies.
//
//   GE_REGISTER(Enter, "RareDaros.Quillory.Enter").Field("m_sceneName", &Enter::m_sceneName);
//
// Filled during static initialisation, read-only afterwards: safe to read
// from any thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/field.h"

namespace ge {

struct ClassInfo {
    std::string fullName;
    std::string simpleName;
    bool isComponent = false;
    std::type_index type = typeid(void);
    // Makes a default instance (a component is not attached yet).
    std::function<std::unique_ptr<Object>()> createObject;
    // For plain (non-Object) classes: a default instance as a shared pointer.
    std::function<std::shared_ptr<void>()> createPlain;
    std::function<bool(const Object&)> isInstance;
    // Its own fields; AllFields adds those of registered bases.
    std::vector<FieldInfo> fields;
    // Full names of the direct bases and interfaces.
    std::vector<std::string> bases;

    // Base fields first, then its own.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view name) const;
    // True for its own name too; walks registered bases transitively.
    bool DerivesFrom(std::string_view fullOrSimpleName) const;
};

class ClassRegistry {
public:
    static ClassRegistry& Instance();

    const ClassInfo* Find(std::string_view fullName) const;
    // First class whose simple name (after the last dot) matches.
    const ClassInfo* FindBySimpleName(std::string_view simpleName) const;
    // The full name, or else the simple name.
    const ClassInfo* FindAny(std::string_view name) const;
    const ClassInfo* Find(std::type_index type) const;
    template <class T>
    const ClassInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    // Classes deriving from a base or interface (by full or simple name), in
    // name order.
    std::vector<const ClassInfo*> DerivedFrom(std::string_view baseName) const;

    ClassInfo& Add(ClassInfo info);

private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
    std::map<std::type_index, ClassInfo*> byType_;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(std::string fullName) {
        ClassInfo info;
        info.fullName = std::move(fullName);
        auto dot = info.fullName.rfind('.');
        info.simpleName = dot == std::string::npos ? info.fullName : info.fullName.substr(dot + 1);
        info.type = typeid(T);
        if constexpr (std::is_base_of_v<Object, T>) {
            info.isComponent = std::is_base_of_v<Component, T>;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
                info.createObject = [] { return std::unique_ptr<Object>(new T()); };
            }
            info.isInstance = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
        } else if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            info.createPlain = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        }
        info_ = &ClassRegistry::Instance().Add(std::move(info));
    }

    template <class C, class V>
    ClassBuilder Field(std::string name, V C::*member) const {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        info_->fields.push_back(MakeField<T>(std::move(name), member));
        return *this;
    }
    // A registered base: its fields and bases count as this class's too.
    // Resolved when read, so registration order does not matter.
    template <class B>
    ClassBuilder Base(std::string baseFullName) const {
        static_assert(std::is_base_of_v<B, T>);
        info_->bases.push_back(std::move(baseFullName));
        return *this;
    }
    // Names an interface or base that has no registration of its own.
    ClassBuilder Implements(std::string fullName) const {
        info_->bases.push_back(std::move(fullName));
        return *this;
    }

private:
    ClassInfo* info_;
};

#define GE_CONCAT_INNER(a, b) a##b
#define GE_CONCAT(a, b) GE_CONCAT_INNER(a, b)
#define GE_REGISTER(Type, FullName)                                                                \
    [[maybe_unused]] static const ::ge::ClassBuilder<Type> GE_CONCAT(ge_registration_, __LINE__) = \
        ::ge::ClassBuilder<Type>(FullName)

}  // namespace ge
