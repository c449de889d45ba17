// 4x4 matrices for the sprite transform (row vectors, left-handed like the renderer's device).
#pragma once

struct Vector3 {
  float x, y, z;
};

// p times m with the perspective divide.
Vector3 transformPoint(const Vector3& p, const float m[16]);
// 1 with out set, 0 when m is singular (out then untouched).
int invertMatrix(float out[16], const float m[16]);
void multiplyMatrix(float out[16], const float a[16], const float b[16]);
void makeLookAtMatrix(float out[16], const Vector3& eye, const Vector3& at, const Vector3& up);
void makePerspectiveMatrix(float out[16], float fovY, float aspect, float nearZ, float farZ);
// Yaw about y, pitch about x, roll about z (radians).
void makeRotationMatrix(float out[16], float yaw, float pitch, float roll);
void makeIdentityMatrix(float out[16]);

// The inverse and the product go through these, chosen by processor features at start-up.
extern int (*g_pfnInvertMatrix)(float out[16], const float m[16]);
extern void (*g_pfnMultiplyMatrix)(float out[16], const float a[16], const float b[16]);
