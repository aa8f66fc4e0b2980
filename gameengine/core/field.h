#pragma once
// Registered fields: how a template or scene file sets a member of a
// component, and how Instantiate copies it.
//
// A field's XML form is the element's text (or its "value" attribute):
// numbers, "true"/"false", strings, vectors as "x y [z]", colours as
// "r g b [a]" or "#rrggbb[aa]". Lists are <item> children. A Handle<T> is a
// path from the template's root ("" is the root itself, "a/b" a descendant),
// optionally followed by ":" and a component class name (without one, a
// component field takes the node's first component of its type); Instantiate maps
// handles that point inside the copied tree onto the copy.
// A plain struct registered with GE_REGISTER is read from nested <field>
// elements.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "gameengine/core/errors.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"

namespace ge {

class GameObject;
class Component;
class Transform;

// Gathers what a template load needs after the whole tree is built.
class LoadContext {
public:
    explicit LoadContext(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }
    GameObject* root = nullptr;
    // Runs after every node and component exists (references by path).
    void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    void RunDeferred();
    // Resolves "a/b[:Class]" from the root; throws ContentException naming the source.
    Object* Resolve(std::string_view path) const;
    // The same as an R, or null when it is none. A node path asked for as a
    // component takes the node's first component of that type.
    template <class R>
    R* ResolveAs(std::string_view path) const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    std::string source_;
    std::vector<std::function<void()>> deferred_;
};

// Maps objects of a copied tree onto their copies.
class CloneContext {
public:
    std::function<Object*(Object*)> map;
    Object* Map(Object* o) const { return o && map ? map(o) : o; }
};

struct FieldInfo {
    std::string name;
    std::function<void(Object& target, const pugi::xml_node& node, LoadContext& ctx)> read;
    std::function<void(const Object& from, Object& to, const CloneContext& ctx)> copy;
    // For plain records: the same over a void* to the record.
    std::function<void(void* target, const pugi::xml_node& node, LoadContext& ctx)> readPlain;
};

namespace detail {
std::string_view FieldText(const pugi::xml_node& node);
bool ParseBool(std::string_view s, bool& out);
bool ParseInt(std::string_view s, int64_t& out);
bool ParseFloat(std::string_view s, double& out);
bool ParseFloats(std::string_view s, float* out, int minCount, int maxCount, int& count);
bool ParseColor(std::string_view s, Color& out);
bool IsGameObject(const Object* o);
// The first component of the game object o that is a T, or null.
Object* FirstComponentMatching(Object* o, bool (*match)(Object*));
template <class T>
T* FindComponent(Object* o) {
    return dynamic_cast<T*>(
        FirstComponentMatching(o, [](Object* c) { return dynamic_cast<T*>(c) != nullptr; }));
}
// Reads a registered plain record's fields from <field> children.
void ReadRecord(const std::type_info& type, void* record, const pugi::xml_node& node,
                LoadContext& ctx);
}  // namespace detail

template <class T, class = void>
struct FieldTraits;

template <class T>
struct IsContainerField : std::false_type {};
template <class T>
struct IsContainerField<Handle<T>> : std::true_type {};
template <class T>
struct IsContainerField<std::vector<T>> : std::true_type {};
// Assets by resource path: the traits live in gameengine/assets/resource_field.h.
template <class T>
struct IsContainerField<std::shared_ptr<T>> : std::true_type {};

#define GE_FIELD_FAIL(ctx, node, kind)                                     \
    (ctx).Fail(std::string("field '") + (node).attribute("name").value() + \
               "' is not " kind ": '" + std::string(detail::FieldText(node)) + "'")

template <>
struct FieldTraits<bool> {
    static void Read(bool& v, const pugi::xml_node& n, LoadContext& ctx) {
        if (!detail::ParseBool(detail::FieldText(n), v))
            GE_FIELD_FAIL(ctx, n, "true or false");
    }
    static void Copy(const bool& a, bool& b, const CloneContext&) { b = a; }
};

template <class T>
struct FieldTraits<
    T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static void Read(T& v, const pugi::xml_node& n, LoadContext& ctx) {
        int64_t x;
        if (!detail::ParseInt(detail::FieldText(n), x))
            GE_FIELD_FAIL(ctx, n, "an integer");
        using U =
            std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
        using I = typename U::type;
        if (x < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            (x > 0 &&
             static_cast<uint64_t>(x) > static_cast<uint64_t>(std::numeric_limits<I>::max()))) {
            GE_FIELD_FAIL(ctx, n, "in range");
        }
        v = static_cast<T>(x);
    }
    static void Copy(const T& a, T& b, const CloneContext&) { b = a; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(T& v, const pugi::xml_node& n, LoadContext& ctx) {
        double x;
        if (!detail::ParseFloat(detail::FieldText(n), x))
            GE_FIELD_FAIL(ctx, n, "a number");
        v = static_cast<T>(x);
    }
    static void Copy(const T& a, T& b, const CloneContext&) { b = a; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(std::string& v, const pugi::xml_node& n, LoadContext&) {
        v = std::string(detail::FieldText(n));
    }
    static void Copy(const std::string& a, std::string& b, const CloneContext&) { b = a; }
};

template <>
struct FieldTraits<Vector2> {
    static void Read(Vector2& v, const pugi::xml_node& n, LoadContext& ctx) {
        float f[2];
        int c;
        if (!detail::ParseFloats(detail::FieldText(n), f, 2, 2, c))
            GE_FIELD_FAIL(ctx, n, "'x y'");
        v = {f[0], f[1]};
    }
    static void Copy(const Vector2& a, Vector2& b, const CloneContext&) { b = a; }
};

template <>
struct FieldTraits<Vector3> {
    static void Read(Vector3& v, const pugi::xml_node& n, LoadContext& ctx) {
        float f[3] = {0, 0, 0};
        int c;
        if (!detail::ParseFloats(detail::FieldText(n), f, 2, 3, c))
            GE_FIELD_FAIL(ctx, n, "'x y [z]'");
        v = {f[0], f[1], f[2]};
    }
    static void Copy(const Vector3& a, Vector3& b, const CloneContext&) { b = a; }
};

template <>
struct FieldTraits<Vector4> {
    static void Read(Vector4& v, const pugi::xml_node& n, LoadContext& ctx) {
        float f[4];
        int c;
        if (!detail::ParseFloats(detail::FieldText(n), f, 4, 4, c))
            GE_FIELD_FAIL(ctx, n, "'x y z w'");
        v = {f[0], f[1], f[2], f[3]};
    }
    static void Copy(const Vector4& a, Vector4& b, const CloneContext&) { b = a; }
};

template <>
struct FieldTraits<Color> {
    static void Read(Color& v, const pugi::xml_node& n, LoadContext& ctx) {
        if (!detail::ParseColor(detail::FieldText(n), v))
            GE_FIELD_FAIL(ctx, n, "a colour");
    }
    static void Copy(const Color& a, Color& b, const CloneContext&) { b = a; }
};

template <class T>
struct FieldTraits<Handle<T>> {
    static void Read(Handle<T>& v, const pugi::xml_node& n, LoadContext& ctx) {
        std::string path(detail::FieldText(n));
        Handle<T>* slot = &v;
        // The slot lives inside a component that outlives the load.
        ctx.Defer([slot, path, &ctx, name = std::string(n.attribute("name").value())] {
            T* t = ctx.ResolveAs<T>(path);
            if (!t)
                ctx.Fail("field '" + name + "': '" + path + "' is not of the field's type");
            *slot = t;
        });
    }
    static void Copy(const Handle<T>& a, Handle<T>& b, const CloneContext& ctx) {
        b = dynamic_cast<T*>(ctx.Map(a.get()));
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Read(std::vector<T>& v, const pugi::xml_node& n, LoadContext& ctx) {
        v.clear();
        size_t count = 0;
        for (auto item : n.children("item")) {
            (void)item;
            ++count;
        }
        v.resize(count);  // element addresses stay put for deferred handle reads
        size_t i = 0;
        for (auto item : n.children("item"))
            FieldTraits<T>::Read(v[i++], item, ctx);
    }
    static void Copy(const std::vector<T>& a, std::vector<T>& b, const CloneContext& ctx) {
        b.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            FieldTraits<T>::Copy(a[i], b[i], ctx);
    }
};

// Any other class type: a registered plain record.
template <class T>
struct FieldTraits<T,
                   std::enable_if_t<std::is_class_v<T> && std::is_copy_assignable_v<T> &&
                                    !std::is_base_of_v<Object, T> && !IsContainerField<T>::value>> {
    static void Read(T& v, const pugi::xml_node& n, LoadContext& ctx) {
        detail::ReadRecord(typeid(T), &v, n, ctx);
    }
    static void Copy(const T& a, T& b, const CloneContext&) { b = a; }
};

template <class R>
R* LoadContext::ResolveAs(std::string_view path) const {
    Object* o = Resolve(path);
    R* r = dynamic_cast<R*>(o);
    if constexpr (!std::is_same_v<R, GameObject> && !std::is_same_v<R, Object>) {
        if (!r && detail::IsGameObject(o))
            r = detail::FindComponent<R>(o);
    }
    return r;
}

template <class Owner, class C, class V>
FieldInfo MakeField(std::string name, V C::*member) {
    FieldInfo f;
    f.name = std::move(name);
    if constexpr (std::is_base_of_v<Object, Owner>) {
        f.read = [member](Object& target, const pugi::xml_node& node, LoadContext& ctx) {
            FieldTraits<V>::Read(static_cast<C&>(dynamic_cast<Owner&>(target)).*member, node, ctx);
        };
        f.copy = [member](const Object& from, Object& to, const CloneContext& ctx) {
            FieldTraits<V>::Copy(static_cast<const C&>(dynamic_cast<const Owner&>(from)).*member,
                                 static_cast<C&>(dynamic_cast<Owner&>(to)).*member, ctx);
        };
    } else {
        f.readPlain = [member](void* target, const pugi::xml_node& node, LoadContext& ctx) {
            FieldTraits<V>::Read(static_cast<Owner*>(target)->*member, node, ctx);
        };
    }
    return f;
}

}  // namespace ge
