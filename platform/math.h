/*
 * The vector and rotation arithmetic that transforms and the follow camera place things with. A
 * Quaternion turns a Vector3 through its * operator, and both that and inverse() rely on unit
 * length, which Euler and LookRotation deliver up to rounding. Nothing here renormalizes a
 * product. Both types hold nothing but floats, so callers can compare them bit for bit with
 * memcmp.
 */
#pragma once

#include <cmath>

namespace momsim {

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    // By value: 0 equals -0 and NaN equals nothing, unlike the bitwise test in the transform
    // setters.
    constexpr bool operator==(const Vector3&) const = default;

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // A vector too short to have a direction gives zero, not a division by almost nothing;
    // LookRotation depends on that.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-6f ? *this / m : Vector3{};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    // t is not clamped: between 0 and 10, t = 1.5 gives 15.
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return a + (b - a) * t;
    }
    static constexpr Vector3 zero() { return {}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr bool operator==(const Quaternion&) const = default;

    static constexpr Quaternion identity() { return {}; }

    // The right-hand turn applies first, so a world rotation is parent * local.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // The product q * v * inverse(q) reduced to two cross products, which holds only at unit
    // length.
    Vector3 operator*(const Vector3& v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // The conjugate, which is the inverse only at unit length.
    Quaternion inverse() const { return {-x, -y, -z, w}; }

    // A turn of `deg` degrees round a unit axis: Euler's factors, for callers that keep one.
    static Quaternion AxisTurn(Vector3 a, float deg) {
        constexpr float kRad = 3.14159265358979f / 180.0f;
        // Half the angle, because turning a vector applies the quaternion twice: 90 degrees round
        // up gives (0, 0.707, 0, 0.707), which takes forward to right.
        float h = deg * kRad * 0.5f;
        float s = std::sin(h);
        return Quaternion{a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Degrees, applied z, then x, then y (the usual game-engine order).
    static Quaternion Euler(float ex, float ey, float ez) {
        return AxisTurn(Vector3::up(), ey) * AxisTurn(Vector3::right(), ex) *
               AxisTurn(Vector3::forward(), ez);
    }

    // Rotation whose forward (+z) points along dir, keeping up as close to up as possible.
    static Quaternion LookRotation(Vector3 dir, Vector3 up = Vector3::up()) {
        Vector3 f = dir.normalized();
        // A normalized length is about 1 or exactly 0, so 0.5 tells them apart.
        if (f.magnitude() < 0.5f) return identity();
        Vector3 r = Vector3::Cross(up, f).normalized();
        // Looking straight along up leaves no sideways direction, so one is picked.
        if (r.magnitude() < 0.5f) r = Vector3::right();
        Vector3 u = Vector3::Cross(f, r);
        float m00 = r.x, m01 = u.x, m02 = f.x;
        float m10 = r.y, m11 = u.y, m12 = f.y;
        float m20 = r.z, m21 = u.z, m22 = f.z;
        float trace = m00 + m11 + m22;
        Quaternion q;
        // Each branch divides by four times a component that is well away from zero. Looking along
        // -z gives trace -1 and m11 = 1, so the third branch yields (0, 1, 0, 0), a half turn
        // round y.
        if (trace > 0) {
            float s = std::sqrt(trace + 1.0f) * 2;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q;
    }
};

}  // namespace momsim
