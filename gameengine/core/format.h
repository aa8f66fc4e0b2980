#pragma once
// Composite formatting: ge::Format("{0} of {1,6:N0}", name, score).
//
// Items are "{index[,alignment][:format]}". Indices may repeat and come in
// any order; "{{" and "}}" stand for braces. A positive alignment pads on
// the left, a negative one on the right, counting characters (UTF-8 code
// points). A malformed item ("{", "{x}", "{0", a lone "}", "{0:{}") or an
// index beyond the arguments throws ge::FormatException.
//
// The texts are the same on every machine, whatever its locale: '-' for
// the sign, '.' for decimals, ',' between groups of three, "NaN",
// "Infinity", "-Infinity", percent as "n%", dates as datetime.h says.
// - Integers: "G", "D<n>" (zero padded, sign kept), "X<n>"/"x<n>" and "B<n>"
//   (two's complement at the argument's own width: (int)-1 in "x8" gives
//   "ffffffff", (int64_t)-1 gives sixteen f's), "N<n>", "F<n>", "E<n>",
//   "P<n>", and custom formats ("00", "#,##0.00", "0;(0);zero").
// - double and float: shortest round-trip text by default ("0.1", "1.5",
//   "3", "1E+17"); a float prints as the float it is (0.1f gives "0.1").
//   "F<n>", "N<n>", "E<n>", "P<n>" and "G<n>" round the exact binary value,
//   half to even; custom formats first round to 15 significant digits (7
//   for float) and then half away from zero. -0.0 keeps its sign. "D" and
//   "X" throw FormatException("Format specifier was invalid.").
// - bool gives "True"/"False"; char the character; strings themselves (a
//   null const char* gives ""). The format is ignored for these.
// - DateTime and TimeSpan use their own ToString(format).
// - A type with a `ToString()` member returning text prints that.
// The currency format "C" is not supported and throws FormatException.
//
// Enums and pointers other than const char* do not convert: whether an enum
// prints as its name or its number is the caller's choice, made with a cast
// or a ToString(). Thread-safe; allocates only the result (and what a
// ToString() member allocates).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "gameengine/core/datetime.h"
#include "gameengine/core/errors.h"

namespace ge {

class FormatException : public Exception {
public:
    FormatException() : Exception("Input string was not in a correct format.") {}
    using Exception::Exception;
};

namespace detail {
template <class T>
inline constexpr bool kIsCharType =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;
template <class T>
concept FormatSigned = std::signed_integral<T> && !kIsCharType<T>;
template <class T>
concept FormatUnsigned = std::unsigned_integral<T> && !kIsCharType<T> && !std::is_same_v<T, bool>;
template <class T>
concept FormatObject = !std::is_convertible_v<const T&, std::string_view> && requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string_view>;
};
template <class T>
concept Enum = std::is_enum_v<T>;
template <class T>
concept NotChar = !std::is_same_v<std::remove_cv_t<T>, char>;
}  // namespace detail

// One argument of Format. It refers to strings and objects without copying
// them, so it is a parameter type: build it in the call, do not keep it.
class FormatArg {
public:
    enum class Type : uint8_t {
        Int,
        UInt,
        Double,
        Float,
        Bool,
        Char,
        String,
        DateTime,
        TimeSpan,
        Object
    };

    template <detail::FormatSigned T>
    FormatArg(T v) noexcept : type_(Type::Int), bits_(sizeof(T) * 8) {
        value_.i = v;
    }
    template <detail::FormatUnsigned T>
    FormatArg(T v) noexcept : type_(Type::UInt), bits_(sizeof(T) * 8) {
        value_.u = v;
    }
    FormatArg(double v) noexcept : type_(Type::Double) { value_.d = v; }
    FormatArg(long double v) noexcept : type_(Type::Double) { value_.d = static_cast<double>(v); }
    FormatArg(float v) noexcept : type_(Type::Float) { value_.d = v; }
    FormatArg(bool v) noexcept : type_(Type::Bool) { value_.b = v; }
    FormatArg(char v) noexcept : type_(Type::Char) { value_.c = v; }
    FormatArg(const char* s) noexcept : type_(Type::String) {
        value_.s = {s, s ? std::char_traits<char>::length(s) : 0};
    }
    FormatArg(std::string_view s) noexcept : type_(Type::String) {
        value_.s = {s.data(), s.size()};
    }
    FormatArg(const std::string& s) noexcept : type_(Type::String) {
        value_.s = {s.data(), s.size()};
    }
    FormatArg(std::nullptr_t) noexcept : type_(Type::String) { value_.s = {nullptr, 0}; }
    FormatArg(DateTime v) noexcept : type_(Type::DateTime) { value_.i = v.Ticks(); }
    FormatArg(TimeSpan v) noexcept : type_(Type::TimeSpan) { value_.i = v.ticks; }
    template <detail::FormatObject T>
    FormatArg(const T& v) noexcept : type_(Type::Object) {
        value_.o = {&v, [](std::string& out, const void* p) {
                        out += std::string_view(static_cast<const T*>(p)->ToString());
                    }};
    }
    template <detail::Enum T>
    FormatArg(T) = delete;
    template <detail::NotChar T>
    FormatArg(T*) = delete;

    Type type() const { return type_; }
    // Width in bits of an integer argument.
    int bits() const { return bits_; }

    // Appends this value formatted by `format`, the part of an item after
    // its ':' (empty for the default text).
    void AppendTo(std::string& out, std::string_view format) const;

private:
    using AppendFn = void (*)(std::string&, const void*);
    Type type_;
    uint8_t bits_ = 0;
    union {
        int64_t i;
        uint64_t u;
        double d;
        bool b;
        char c;
        struct {
            const char* data;
            size_t size;
        } s;
        struct {
            const void* object;
            AppendFn append;
        } o;
    } value_;
};

// The core of Format, for argument lists built at run time.
void AppendFormatArgs(std::string& out, std::string_view format, std::span<const FormatArg> args);
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
void AppendFormat(std::string& out, std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        AppendFormatArgs(out, format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        AppendFormatArgs(out, format, list);
    }
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(format, list);
    }
}

// One value by one item's format: FormatValue(3.14159, "F2") gives "3.14".
std::string FormatValue(const FormatArg& value, std::string_view format = {});

// The default texts of a double and a float: the shortest text that reads
// back as the same value ("0.1", "1E+17").
std::string ToString(double value);
std::string ToString(float value);

}  // namespace ge
