// 4x4 matrices for the sprite transform (row vectors, left-handed like the renderer's device).
#pragma once
// The product and the cofactor inverse are the processor-chosen kernels of core/math_kernels.h
// (g_pfnMultiplyMatrix, g_pfnInvertMatrix, statically set to the plain forms).
#include "core/math_kernels.h"

struct Vector3 {
  float x, y, z;
};

// p times m with the perspective divide.
Vector3 transformPoint(const Vector3& p, const float m[16]);
void makeLookAtMatrix(float out[16], const Vector3& eye, const Vector3& at, const Vector3& up);
void makePerspectiveMatrix(float out[16], float fovY, float aspect, float nearZ, float farZ);
// Yaw about y, pitch about x, roll about z (radians).
void makeRotationMatrix(float out[16], float yaw, float pitch, float roll);
void makeIdentityMatrix(float out[16]);
