// The sprite transform's matrices: point transform with the divide, inverse and product through the
// kernel pointers, left-handed look-at and perspective, and the yaw-pitch-roll order.
#include <gtest/gtest.h>

#include <cmath>

#include "sprite/sprite_matrix.h"

namespace {

void expectMatrix(const float* got, const float* want, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST(SpriteMatrix, InverseAndProductOfKnownMatrices) {
  struct Case {
    float m[16];
    float inverse[16];
  } cases[] = {
      {{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1},
       {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}},
      // A shear and a perspective column.
      {{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1},
       {1, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    float out[16];
    g_pfnInvertMatrix(out, nullptr, c.m);
    expectMatrix(out, c.inverse);
    float product[16], identity[16];
    g_pfnMultiplyMatrix(product, c.m, c.inverse);
    makeIdentityMatrix(identity);
    expectMatrix(product, identity);
  }
  // Row vectors: a scale then a translation moves the scaled point.
  const float scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  float both[16];
  g_pfnMultiplyMatrix(both, scale, move);
  Vector3 p = transformPoint({1, 1, 1}, both);
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 23);
  EXPECT_FLOAT_EQ(p.z, 31);
}

TEST(SpriteMatrix, TransformDividesByW) {
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};  // w = z
  Vector3 p = transformPoint({4, 6, 2}, m);
  EXPECT_FLOAT_EQ(p.x, 2);
  EXPECT_FLOAT_EQ(p.y, 3);
  EXPECT_FLOAT_EQ(p.z, 1);
}

TEST(SpriteMatrix, LookAtPutsTheEyeAtTheOriginLookingDownPlusZ) {
  float view[16];
  makeLookAtMatrix(view, {0, 0, -2}, {0, 0, 0}, {0, 1, 0});
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1};
  expectMatrix(view, want);

  // An eye off the axes: the eye maps to the origin, the target onto +z at its distance, and the
  // up direction stays up.
  makeLookAtMatrix(view, {1, 2, 3}, {4, 6, 3}, {0, 0, 1});
  Vector3 eye = transformPoint({1, 2, 3}, view);
  Vector3 at = transformPoint({4, 6, 3}, view);
  Vector3 up = transformPoint({1, 2, 4}, view);
  EXPECT_NEAR(eye.x, 0, 1e-5);
  EXPECT_NEAR(eye.y, 0, 1e-5);
  EXPECT_NEAR(eye.z, 0, 1e-5);
  EXPECT_NEAR(at.x, 0, 1e-5);
  EXPECT_NEAR(at.y, 0, 1e-5);
  EXPECT_NEAR(at.z, 5, 1e-5);
  EXPECT_NEAR(up.y, 1, 1e-5);
  // Left-handed: x = up cross forward = (0,0,1) x (0.6,0.8,0) = (-0.8, 0.6, 0).
  Vector3 side = transformPoint({1 - 0.8f, 2 + 0.6f, 3}, view);
  EXPECT_NEAR(side.x, 1, 1e-5);
}

TEST(SpriteMatrix, PerspectiveMapsTheFrustumToTheUnitBox) {
  float proj[16];
  const float fov = 1.0f, aspect = 2.0f, zn = 0.5f, zf = 50.0f;
  makePerspectiveMatrix(proj, fov, aspect, zn, zf);
  const float h = std::tan(fov / 2);
  Vector3 nearCorner = transformPoint({zn * h * aspect, zn * h, zn}, proj);
  EXPECT_NEAR(nearCorner.x, 1, 1e-5);
  EXPECT_NEAR(nearCorner.y, 1, 1e-5);
  EXPECT_NEAR(nearCorner.z, 0, 1e-5);
  Vector3 farCorner = transformPoint({-zf * h * aspect, zf * h, zf}, proj);
  EXPECT_NEAR(farCorner.x, -1, 1e-5);
  EXPECT_NEAR(farCorner.y, 1, 1e-5);
  EXPECT_NEAR(farCorner.z, 1, 1e-5);
}

TEST(SpriteMatrix, YawPitchRollIsRollThenPitchThenYaw) {
  auto rotX = [](float a, float* m) {
    const float r[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) m[i] = r[i];
  };
  auto rotY = [](float a, float* m) {
    const float r[16] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) m[i] = r[i];
  };
  auto rotZ = [](float a, float* m) {
    const float r[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) m[i] = r[i];
  };
  const float yaw = 0.3f, pitch = -1.1f, roll = 2.0f;
  float x[16], y[16], z[16], want[16], got[16];
  rotX(pitch, x);
  rotY(yaw, y);
  rotZ(roll, z);
  multiplyMatrix(want, z, x);
  multiplyMatrix(want, want, y);
  makeRotationMatrix(got, yaw, pitch, roll);
  expectMatrix(got, want);

  // Known quarter turns: yaw takes +x to -z, pitch +y to +z, roll +x to +y.
  makeRotationMatrix(got, 1.5707963f, 0, 0);
  Vector3 p = transformPoint({1, 0, 0}, got);
  EXPECT_NEAR(p.z, -1, 1e-6);
  makeRotationMatrix(got, 0, 1.5707963f, 0);
  p = transformPoint({0, 1, 0}, got);
  EXPECT_NEAR(p.z, 1, 1e-6);
  makeRotationMatrix(got, 0, 0, 1.5707963f);
  p = transformPoint({1, 0, 0}, got);
  EXPECT_NEAR(p.y, 1, 1e-6);
}

}  // namespace
