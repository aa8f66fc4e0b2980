#pragma once
// Classes found by name: a closed, compiled-in set filled by GE_REGISTER next
// to each class, keyed by full name ("RareDaros.Quillory.Hall.HallModule").
// Components are told from plain classes; both can be default-constructed by
// name. Registered fields are what templates and scene files set and what
// Instantiate copies.
//
//   GE_REGISTER(Enter, "RareDaros.Quillory.Enter").Field("m_sceneName", &Enter::m_sceneName);
//   GE_REGISTER(Button, "ge.Button").Base<Selectable>();
//
// A registered base is named by its C++ type, never by text, so it cannot be
// misspelt; it is looked up when read, so registration order does not
// matter. CheckBases finds a base type nobody registered and a registered
// C++ base that a class forgot to declare (tests run it over every library).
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

class ClassRegistry;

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
    // The direct registered bases, by C++ type.
    std::vector<std::type_index> baseTypes;
    // Full names of interfaces and bases that have no registration.
    std::vector<std::string> implements;
    // The registry it belongs to; its bases are looked up there.
    const ClassRegistry* registry = nullptr;
    // Tell, without an instance, whether a pointer to this class converts to
    // a pointer to another: throwPointer throws a null pointer of this class,
    // catchesPointerFrom runs a thrower and says whether a handler for this
    // class's pointer caught it. Only CheckBases uses them.
    void (*throwPointer)() = nullptr;
    bool (*catchesPointerFrom)(void (*thrower)()) = nullptr;

    // The registered bases found in its registry (unregistered ones left out).
    std::vector<const ClassInfo*> Bases() const;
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
    // Every class, in name order.
    std::vector<const ClassInfo*> All() const;
    // What is wrong with the declared bases, one line per fault naming the
    // class: a base type that is not registered, and a registered class that
    // is a C++ base of a class but not reachable through its declared bases
    // (its fields would be lost). Empty when all is well.
    std::vector<std::string> CheckBases() const;

    ClassInfo& Add(ClassInfo info);

private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
    std::map<std::type_index, ClassInfo*> byType_;
};

// A class's description from its C++ type: what can make it, what tells
// its instances, and the probes CheckBases uses.
template <class T>
ClassInfo DescribeClass(std::string fullName) {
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
    info.throwPointer = [] { throw static_cast<T*>(nullptr); };
    info.catchesPointerFrom = [](void (*thrower)()) {
        try {
            thrower();
        } catch (T*) {
            return true;
        } catch (...) {
        }
        return false;
    };
    return info;
}

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(std::string fullName, ClassRegistry& registry = ClassRegistry::Instance())
        : info_(&registry.Add(DescribeClass<T>(std::move(fullName)))) {}

    template <class C, class V>
    ClassBuilder Field(std::string name, V C::*member) const {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        info_->fields.push_back(MakeField<T>(std::move(name), member));
        return *this;
    }
    // A registered base: its fields and bases count as this class's too.
    template <class B>
    ClassBuilder Base() const {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        info_->baseTypes.push_back(typeid(B));
        return *this;
    }
    // Names an interface or base that has no registration of its own.
    ClassBuilder Implements(std::string fullName) const {
        info_->implements.push_back(std::move(fullName));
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
