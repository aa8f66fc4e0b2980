#pragma once
// Registration of classes whose template fields go through accessors.
//
// GE_REGISTER writes members directly; engine components whose setters do
// work (a colour change marks a graphic dirty, an anchor change moves the
// rect) register here instead, with the property names templates use:
//
//   GE_PROPERTIES(ge::Image, "ge.Image")
//       .Base<ge::Graphic>()
//       .Property<Color>("color", &Graphic::color, &Graphic::SetColor);
//
// A Property is read from XML into a value of type V (same syntax as
// registered fields), then passed to the setter; Instantiate copies it with
// getter and setter. Custom reads (resource paths) use Field(FieldInfo).
// Filled during static initialisation, read-only afterwards.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/field.h"

namespace ge {

template <class T>
class PropertyClass {
public:
    explicit PropertyClass(std::string fullName)
        : info_(&ClassRegistry::Instance().Add(DescribeClass<T>(std::move(fullName)))) {
        static_assert(std::is_base_of_v<Object, T>);
    }

    template <class B>
    PropertyClass& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        info_->baseTypes.push_back(typeid(B));
        return *this;
    }

    // get(const T&) -> V-like, set(T&, V).
    template <class V, class Get, class Set>
    PropertyClass& Property(std::string name, Get get, Set set) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [set](Object& target, const pugi::xml_node& node, LoadContext& ctx) {
            V v{};
            FieldTraits<V>::Read(v, node, ctx);
            std::invoke(set, dynamic_cast<T&>(target), v);
        };
        f.copy = [get, set](const Object& from, Object& to, const CloneContext&) {
            V v = static_cast<V>(std::invoke(get, dynamic_cast<const T&>(from)));
            std::invoke(set, dynamic_cast<T&>(to), v);
        };
        info_->fields.push_back(std::move(f));
        return *this;
    }

    // An enum property read as its integer value.
    template <class E, class Get, class Set>
    PropertyClass& EnumProperty(std::string name, Get get, Set set) {
        static_assert(std::is_enum_v<E>);
        return Property<E>(std::move(name), get, set);
    }

    // A reference to an object of the same template by path ("a/b" or
    // "a/b:ge.Camera"), resolved after the whole tree is built. Instantiate
    // maps references inside the copied tree onto the copy.
    template <class R, class Get, class Set>
    PropertyClass& Reference(std::string name, Get get, Set set) {
        FieldInfo f;
        f.name = name;
        f.read = [set, name](Object& target, const pugi::xml_node& node, LoadContext& ctx) {
            std::string path(detail::FieldText(node));
            Handle<T> self(&dynamic_cast<T&>(target));
            ctx.Defer([set, name, path, self, &ctx] {
                R* r = ctx.ResolveAs<R>(path);
                if (!r)
                    ctx.Fail("field '" + name + "': '" + path + "' is not of the field's type");
                if (T* t = self.get())
                    std::invoke(set, *t, r);
            });
        };
        f.copy = [get, set](const Object& from, Object& to, const CloneContext& ctx) {
            R* r = std::invoke(get, dynamic_cast<const T&>(from));
            std::invoke(set, dynamic_cast<T&>(to), dynamic_cast<R*>(ctx.Map(r)));
        };
        info_->fields.push_back(std::move(f));
        return *this;
    }

    PropertyClass& Field(FieldInfo f) {
        info_->fields.push_back(std::move(f));
        return *this;
    }

    const ClassInfo& info() const { return *info_; }

private:
    ClassInfo* info_;
};

#define GE_PROPERTIES(Type, FullName)                                                             \
    [[maybe_unused]] static const ::ge::PropertyClass<Type> GE_CONCAT(ge_properties_, __LINE__) = \
        ::ge::PropertyClass<Type>(FullName)

}  // namespace ge
