// 4x4 matrices of the sprite transform: point transform, left-handed look-at and perspective,
// yaw-pitch-roll rotation (row vectors throughout).
#include "sprite/sprite_matrix.h"

#include <cmath>
#include <cstring>

// Builds and applies 4x4 matrices stored row by row, with points as row vectors, so translation
// sits in elements 12 to 14. The make functions fill a local array and copy it to out, which must
// have room for 16 floats. transformPoint divides by w, which is what turns the output of
// makePerspectiveMatrix into projected coordinates.
Vector3 transformPoint(const Vector3& p, const float m[16]) {
  float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  if (w != 0.0f && w != 1.0f) {
    x /= w;
    y /= w;
    z /= w;
  }
  return {x, y, z};
}

void makeIdentityMatrix(float out[16]) {
  // Elements 0, 5, 10 and 15 form the diagonal.
  for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

namespace {

Vector3 subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 normalize(const Vector3& v) {
  float len = std::sqrt(dot(v, v));
  // A zero vector is returned as it is, which avoids a division by zero.
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

void makeLookAtMatrix(float out[16], const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 z = normalize(subtract(at, eye));
  const Vector3 x = normalize(cross(up, z));
  const Vector3 y = cross(z, x);
  // The columns are the camera axes, and the last row moves eye to the origin.
  const float m[16] = {x.x, y.x, z.x, 0.0f,  //
                       x.y, y.y, z.y, 0.0f,  //
                       x.z, y.z, z.z, 0.0f,  //
                       -dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f};
  std::memcpy(out, m, sizeof m);
}

void makePerspectiveMatrix(float out[16], float fovY, float aspect, float nearZ, float farZ) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  const float xScale = aspect != 0.0f ? yScale / aspect : 0.0f;
  const float depth = farZ - nearZ;
  // Depth runs from 0 at nearZ to 1 at farZ. With near 1 and far 101, q is 1.01: z = 1 gives 1.01
  // - 1.01 = 0, and z = 101 gives 101 / 101 = 1.
  const float q = depth != 0.0f ? farZ / depth : 0.0f;
  const float m[16] = {xScale, 0.0f, 0.0f, 0.0f,  //
                       0.0f, yScale, 0.0f, 0.0f,  //
                       0.0f, 0.0f, q, 1.0f,       //
                       0.0f, 0.0f, -nearZ * q, 0.0f};
  std::memcpy(out, m, sizeof m);
}

void makeRotationMatrix(float out[16], float yaw, float pitch, float roll) {
  // Roll about z first, then pitch about x, then yaw about y (row vectors: Rz * Rx * Ry).
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  // With yaw at 90 degrees and the rest 0, the third row is (1, 0, 0): +z turns to +x.
  const float m[16] = {cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0.0f,   //
                       cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0.0f,   //
                       cp * sy, -sp, cp * cy, 0.0f,                                     //
                       0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(out, m, sizeof m);
}
