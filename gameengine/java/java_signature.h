#pragma once
// JNI type descriptors and method signatures derived from C++ types at
// compile time.
//
//   ge::java::Signature<void, std::string, int>::value   // "(Ljava/lang/String;I)V"
//
// The kinds that travel across the bridge:
//   C++                                        Java       descriptor
//   void (results only)                        void       V
//   int                                        int        I
//   double                                     double     D
//   bool                                       boolean    Z
//   std::string, std::string_view, const char* String     Ljava/lang/String;
//   JavaObject, JavaProxy                      an object  L<declared type>;
// Any other type (float, long, char, ...) is refused at compile time, so a
// float never turns silently into a Java int or double: convert it first.
// Object descriptors depend on the handle's declared type, known only at run
// time; Signature<> is defined for the other kinds only.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace ge::java {

class JavaObject;
class JavaProxy;

enum class JavaKind { Void, Int, Double, Boolean, String, Object };

namespace detail {

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
using Canon = std::decay_t<T>;

template <class T>
struct ArgTraits {
    static_assert(kAlwaysFalse<T>,
                  "Java arguments are std::string, int, double, bool, JavaObject or JavaProxy");
};
template <>
struct ArgTraits<int> {
    static constexpr JavaKind kind = JavaKind::Int;
    static constexpr std::string_view descriptor = "I";
};
template <>
struct ArgTraits<double> {
    static constexpr JavaKind kind = JavaKind::Double;
    static constexpr std::string_view descriptor = "D";
};
template <>
struct ArgTraits<bool> {
    static constexpr JavaKind kind = JavaKind::Boolean;
    static constexpr std::string_view descriptor = "Z";
};
struct StringArgTraits {
    static constexpr JavaKind kind = JavaKind::String;
    static constexpr std::string_view descriptor = "Ljava/lang/String;";
};
template <>
struct ArgTraits<std::string> : StringArgTraits {};
template <>
struct ArgTraits<std::string_view> : StringArgTraits {};
template <>
struct ArgTraits<const char*> : StringArgTraits {};
template <>
struct ArgTraits<char*> : StringArgTraits {};
struct ObjectArgTraits {
    static constexpr JavaKind kind = JavaKind::Object;
    static constexpr std::string_view descriptor = {};  // the handle's declared type
};
template <>
struct ArgTraits<JavaObject> : ObjectArgTraits {};
template <>
struct ArgTraits<JavaProxy> : ObjectArgTraits {};

template <class T>
struct ReturnTraits {
    static_assert(kAlwaysFalse<T>,
                  "Java results are void, std::string, int, double, bool or JavaObject");
};
template <>
struct ReturnTraits<void> {
    static constexpr JavaKind kind = JavaKind::Void;
    static constexpr std::string_view descriptor = "V";
};
template <>
struct ReturnTraits<int> : ArgTraits<int> {};
template <>
struct ReturnTraits<double> : ArgTraits<double> {};
template <>
struct ReturnTraits<bool> : ArgTraits<bool> {};
template <>
struct ReturnTraits<std::string> : StringArgTraits {};
template <>
struct ReturnTraits<JavaObject> : ObjectArgTraits {};

template <class... A>
inline constexpr bool kHasObjectArg = ((ArgTraits<Canon<A>>::kind == JavaKind::Object) || ...);

}  // namespace detail

// The JNI signature of a method taking A... and returning R, as a constant.
template <class R, class... A>
struct Signature {
    static_assert(!detail::kHasObjectArg<A...> && detail::ReturnTraits<R>::kind != JavaKind::Object,
                  "object descriptors are known at run time only");

private:
    static constexpr size_t kSize =
        2 + (detail::ArgTraits<detail::Canon<A>>::descriptor.size() + ... + 0) +
        detail::ReturnTraits<R>::descriptor.size();
    static constexpr std::array<char, kSize + 1> kChars = [] {
        std::array<char, kSize + 1> out{};
        size_t i = 0;
        auto put = [&](std::string_view s) {
            for (char c : s)
                out[i++] = c;
        };
        out[i++] = '(';
        (put(detail::ArgTraits<detail::Canon<A>>::descriptor), ...);
        out[i++] = ')';
        put(detail::ReturnTraits<R>::descriptor);
        return out;
    }();

public:
    static constexpr std::string_view value{kChars.data(), kSize};
};

static_assert(Signature<void>::value == "()V");
static_assert(Signature<std::string, const char*, std::string_view>::value ==
              "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");

}  // namespace ge::java
