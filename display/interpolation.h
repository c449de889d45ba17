// Scaling of the game screen to the client area or display: the frame callbacks with their
// quads, texture coordinates and shader constants, and the plain pass's filter.
#pragma once
#include <cstdint>

struct PlainVertex {  // XYZRHW | TEX1, 24 bytes
  float x, y, z, rhw, u, v;
};
struct Tap4Vertex {  // XYZRHW | TEX4, 48 bytes
  float x, y, z, rhw, uv[4][2];
};
struct Tap9Vertex {  // XYZRHW | TEX8 with a ninth pair; stride 88
  float x, y, z, rhw, uv[9][2];
};
struct Tap8Vertex {  // XYZRHW | TEX8, 80 bytes
  float x, y, z, rhw, uv[8][2];
};
struct ColorVertex {  // XYZRHW | DIFFUSE | TEX1, 28 bytes
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
struct MaskVertex {  // XYZRHW | TEX2, 32 bytes
  float x, y, z, rhw, u0, v0, u1, v1;
};

extern PlainVertex g_vtxPlainQuad[4];
extern Tap4Vertex g_vtxTap4Quad[4];
extern Tap9Vertex g_vtxTap9Quad[4];
extern Tap8Vertex g_vtxTap8Quad[4];
extern ColorVertex g_vtxColorQuad[4];
extern MaskVertex g_vtxMaskQuad[4];
extern uint32_t g_nStretchFilter;  // NONE 0, POINT 1, LINEAR 2

void selectPlainScaling();
void selectScalingCallback();
void updateScreenQuads();
void selectStretchFilter();
void warnInterpolationUnsupported(const char* name);

int drawFrameStretch(int effect, unsigned elapsed, unsigned duration, int param);
int drawFrameSharp(int effect, unsigned elapsed, unsigned duration, int param);
int drawFrameLanczos1(int effect, unsigned elapsed, unsigned duration, int param);
int drawFrameBiQuad(int effect, unsigned elapsed, unsigned duration, int param);
int drawFrameBiCubic(int effect, unsigned elapsed, unsigned duration, int param);
int drawFrameLanczos2(int effect, unsigned elapsed, unsigned duration, int param);

// The BiLinearSharp factor for a destination width over the game-screen width.
float sharpFactor(int destWidth, int screenWidth);
