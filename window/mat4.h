/*
 * Builds the matrices that place shapes, set up the view and project it, for use by GL and on the
 * CPU. Each starts as the identity and the factories overwrite the cells they need. Products act
 * right to left: in Translate * Rotate * Scale a point is scaled first and moved last.
 */
#pragma once

#include <cmath>

#include "platform/math.h"

namespace momsim::gfx {

// Column-major 4x4, as GL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Columns lie one after another, so a translation sits in m[12], m[13] and m[14].
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += at(i, k) * o.at(k, j);
                r.at(i, j) = s;
            }
        return r;
    }
    // x, y, z, w of M * (v, 1).
    void Apply(const Vector3& v, float out[4]) const {
        for (int i = 0; i < 4; ++i)
            out[i] = at(i, 0) * v.x + at(i, 1) * v.y + at(i, 2) * v.z + at(i, 3);
    }

    static Mat4 Translate(const Vector3& t) {
        Mat4 r;
        r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
        return r;
    }
    static Mat4 Scale(const Vector3& s) {
        Mat4 r;
        r.at(0, 0) = s.x, r.at(1, 1) = s.y, r.at(2, 2) = s.z;
        return r;
    }
    static Mat4 Rotate(const Quaternion& q) {
        Mat4 r;
        // The columns of a rotation are where the three axes end up.
        Vector3 cols[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
        for (int c = 0; c < 3; ++c) {
            r.at(0, c) = cols[c].x, r.at(1, c) = cols[c].y, r.at(2, c) = cols[c].z;
        }
        return r;
    }
    // The game's world has z forward (left-handed); GL's eye looks down -z. The view maps the
    // camera's right, up and forward onto x, y and -z.
    static Mat4 View(const Vector3& eye, const Vector3& right, const Vector3& up,
                     const Vector3& forward) {
        Mat4 r;
        const Vector3 rows[3] = {right, up, -forward};
        for (int i = 0; i < 3; ++i) {
            r.at(i, 0) = rows[i].x, r.at(i, 1) = rows[i].y, r.at(i, 2) = rows[i].z;
            // Moves the eye to the origin: seen from (0, 0, -5) along +z, the world's origin gets
            // view z -5, which is in front for GL.
            r.at(i, 3) = -Vector3::Dot(rows[i], eye);
        }
        return r;
    }
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        Mat4 r;
        // Uses half the angle in radians; at 60 degrees f is 1 / tan(30 degrees), about 1.73.
        float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
        r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
        // w becomes the distance ahead of the eye; after dividing by it, depth runs from -1 at
        // nearZ to 1 at farZ.
        r.at(3, 2) = -1;
        r.at(3, 3) = 0;
        return r;
    }
};

}  // namespace momsim::gfx
