/*
 * Defines small value types for engine maths, with the short operations inline and the longer ones
 * only declared. Quaternions turn vectors and combine by multiplication, and a Matrix4x4 gathers
 * translation, rotation and scale into one transform. In both kinds of product the right operand
 * acts first. Vector2, Vector3 and Quaternion compare with a tolerance, while Vector4, Color and
 * Rect compare exactly. Default construction gives zero vectors, the identity rotation and matrix,
 * and opaque black.
 */
#pragma once
// Vectors, quaternions, colours and matrices in single precision, with the
// conventions of a left-handed, y-up component engine: Euler angles are in
// degrees and applied z, then x, then y.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ge {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal float, not the rounding step near 1. A comparison against it is therefore
// almost a test for zero.
inline constexpr float Epsilon = 1.17549435e-38f;
// Expects lo <= hi. NaN fails both comparisons and is returned as it is.
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
// Holds the ends: t = 1.5 gives b, and t = -1 gives a.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Extrapolates outside 0 to 1: from 10 to 20 with t = 1.5 the result is 25.
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Abs(float v) {
    return std::fabs(v);
}
inline float Sqrt(float v) {
    return std::sqrt(v);
}
inline float Sin(float v) {
    return std::sin(v);
}
inline float Cos(float v) {
    return std::cos(v);
}
inline float Atan2(float y, float x) {
    return std::atan2(y, x);
}
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}
inline int RoundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}
// Rounds downwards, so -0.5 gives -1, where a plain cast would give 0.
inline int FloorToInt(float v) {
    return static_cast<int>(std::floor(v));
}
inline int CeilToInt(float v) {
    return static_cast<int>(std::ceil(v));
}
// The tolerance grows with the larger operand: near 1000 it is about 0.001. Close to zero it
// shrinks to almost nothing, so 0 and 1e-10 are not approximately equal. The Epsilon term lets two
// zeros pass the strict comparison.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
float Repeat(float t, float length);
float DeltaAngle(float current, float target);
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Spares the square root, which is enough for comparing lengths or testing against a squared
    // limit.
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const;
    static float Distance(Vector2 a, Vector2 b) {
        return Vector2(a.x - b.x, a.y - b.y).magnitude();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static float Angle(Vector2 from, Vector2 to);
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    // Does not check the divisor; normalized() tests the length before it divides.
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    // Equality within the engine's tolerance (squared distance below 1e-10).
    friend bool operator==(Vector2 a, Vector2 b) {
        // Values about 1e-5 apart count as equal. Such equality is not transitive, so it does not
        // suit hash keys or sorted lookups.
        return (a - b).sqrMagnitude() < 9.99999944e-11f;
    }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    // The optional z lets a point in the plane be written with two numbers.
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v)
        : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit, so 2D points pass where 3D ones go
    // Drops z without notice. As conversions run both ways, a mixed sum of a Vector2 and a Vector3
    // is ambiguous and needs one side converted explicitly.
    constexpr operator Vector2() const { return {x, y}; }  // NOLINT
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const;
    static float Distance(Vector3 a, Vector3 b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the operands flips the sign: right cross up is forward, up cross
    // right is back. Parallel vectors give zero.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // Multiplies component by component; operator* accepts only a scalar factor.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    friend bool operator==(Vector3 a, Vector3 b) {
        // The squared differences of all three axes are added, so an offset of 1e-5 on each axis,
        // 3e-10 in total, is already unequal.
        return (a - b).sqrMagnitude() < 9.99999944e-11f;
    }
};

// Plain storage with exact comparison, unlike the tolerant vectors above.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

// A rotation, expected to have unit length. The constructor does not enforce this, so values from
// outside may need normalized() first.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Degrees, applied z, then x, then y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Flips the vector part only, which is the inverse just for unit length; other lengths would
    // also need a division by the squared length.
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    // For unit quaternions this is the cosine of half the angle between them, up to sign. Angle
    // and Slerp build on it.
    static float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    Quaternion normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    // Not commutative: (a * b) * v equals a * (b * v). Long chains of products slowly drift from
    // unit length through rounding.
    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(Quaternion q, Vector3 v);
    // Same rotation within the engine's tolerance.
    friend bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
};

// Components are not clamped, so values above 1 or below 0 are kept.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color Lerp(Color a, Color b, float t);
    friend bool operator==(const Color&, const Color&) = default;
};

// Column-major 4x4 matrix for affine transforms.
struct Matrix4x4 {
    // Four columns in a row, starting as the identity. The translation sits in elements 12 to 14;
    // at(1, 3), for example, reads m[13].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    // Treats the point as having a fourth component of 1, so the translation applies. The bottom
    // row is not read and there is no perspective division.
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    // Assumes a bottom row of 0, 0, 0, 1 and writes that row into the result, unless the matrix
    // cannot be inverted.
    Matrix4x4 inverse() const;
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

// Stored as the minimum corner and a size, which is meant to be non-negative: a negative width
// would put xMax() below xMin().
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    Vector2 size() const { return {width, height}; }
    // The lower edges belong to the rectangle and the upper ones do not, so a point on the border
    // between two neighbours lies in only one. A rectangle of zero width or height contains
    // nothing.
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    // The part both cover; zero width or height where they do not meet.
    static Rect Overlap(const Rect& a, const Rect& b) {
        // Takes the larger start and the smaller end on each axis. Spans 0 to 10 and 6 to 16 give
        // start 6 and width 4; spans 0 to 2 and 5 to 6 give 2 - 5 = -3, which is raised to 0 while
        // the start stays at 5.
        float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ge
