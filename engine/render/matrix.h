// 4x4 matrices for the renderer: column-major (as GL takes them), column vectors.
#pragma once
#include "engine/core/math.h"

namespace engine::render {

// A default-constructed matrix is the identity, and the builders in matrix.cpp rely on it. By the
// column-major layout at(0, 3) is m[12], the x translation.
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 identity() { return {}; }
  // The right-hand matrix acts first on a vector: projection * worldToCamera takes a point to
  // camera space and then projects it.
  Matrix4x4 operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  Vector4 operator*(Vector4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
  }
  // Treats p as a position (w = 1) and divides by the resulting w, as a perspective matrix needs:
  // (4, 2, 1) with w = 2 gives (2, 1, 0.5). If w is 0 the divide is skipped in effect, by using 1.
  Vector3 MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    float w = r.w != 0 ? r.w : 1;
    return {r.x / w, r.y / w, r.z / w};
  }
  // Affine transforms only (no projection): skips the divide.
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s);
  static Matrix4x4 Scale(Vector3 s);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
  Matrix4x4 inverse() const;
};

}  // namespace engine::render
