// The engine's twelve pixel shaders (resources 102 to 113) as GLSL fragment programs. Each reads
// the constant registers c[n], samplers s0/s1 and the texture-coordinate sets v_t[n] the vertex
// stage passes on, as the renderer sets them for the matching Direct3D programs.
#include <string>

#include "platform/gfx/gfx_device.h"

namespace gfx {
namespace {

const char* kHeader = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_t[8];
flat in vec3 v_layers;
uniform vec4 c[32];
uniform sampler2DArray s0;
uniform sampler2DArray s1;
out vec4 o_color;
vec4 tap(vec2 uv) { return texture(s0, vec3(uv, v_layers.x)); }
vec4 tap1(vec2 uv) { return texture(s1, vec3(uv, v_layers.y)); }
)";

// 102: bilinear with a narrowed blend zone; c0 = texture size, c1.x = sharpness k.
const char* kSharp = R"(
void main() {
  vec2 f = fract(v_t[0] * c[0].xy);
  vec2 w = clamp((f - 0.5) * c[1].x + 0.5, 0.0, 1.0);
  vec4 top = mix(tap(v_t[0]), tap(v_t[1]), w.x);
  vec4 bottom = mix(tap(v_t[2]), tap(v_t[3]), w.x);
  o_color = mix(top, bottom, w.y);
}
)";

// 103: two-tap Lanczos window per axis, normalised.
const char* kLanczos1 = R"(
float lanczos1(float d) {
  float x = max(3.14159265 * d, 0.00392);
  float s = sin(x) / x;
  return s * s;
}
void main() {
  vec2 f = fract(v_t[0] * c[0].xy);
  vec2 w0 = vec2(lanczos1(f.x), lanczos1(f.y));
  vec2 w1 = vec2(lanczos1(1.0 - f.x), lanczos1(1.0 - f.y));
  vec4 sum = tap(v_t[0]) * w0.x * w0.y + tap(v_t[1]) * w1.x * w0.y
           + tap(v_t[2]) * w0.x * w1.y + tap(v_t[3]) * w1.x * w1.y;
  o_color = sum / ((w0.x + w1.x) * (w0.y + w1.y));
}
)";

// 104: 3 x 3 quadratic; weights per axis c2 f^2 + c3 f + c4; the ninth tap is tap 2 + c1.
const char* kQuad = R"(
void main() {
  vec2 f = fract(v_t[4] * c[0].xy);
  vec3 wx = c[2].xyz * f.x * f.x + c[3].xyz * f.x + c[4].xyz;
  vec3 wy = c[2].xyz * f.y * f.y + c[3].xyz * f.y + c[4].xyz;
  vec4 r0 = tap(v_t[0]) * wx.x + tap(v_t[1]) * wx.y + tap(v_t[2]) * wx.z;
  vec4 r1 = tap(v_t[3]) * wx.x + tap(v_t[4]) * wx.y + tap(v_t[5]) * wx.z;
  vec4 r2 = tap(v_t[6]) * wx.x + tap(v_t[7]) * wx.y + tap(v_t[2] + c[1].xy) * wx.z;
  o_color = r0 * wy.x + r1 * wy.y + r2 * wy.z;
}
)";

// 105: cubic convolution from twelve taps; the outer rows merge their outer columns.
const char* kCubic = R"(
vec4 weights(float f) {
  return c[2] * f * f * f + c[3] * f * f + c[4] * f + c[5];
}
void main() {
  vec2 f = fract(v_t[5] * c[0].xy);
  vec4 wx = weights(f.x);
  vec4 wy = weights(f.y);
  vec4 rowM = tap(v_t[1]) * (wx.x + wx.y) + tap(v_t[2]) * (wx.z + wx.w);
  vec4 rowN = tap(v_t[4]) * wx.x + tap(v_t[5]) * wx.y + tap(v_t[6]) * wx.z + tap(v_t[7]) * wx.w;
  vec4 rowP = tap(v_t[0] + c[1].xy) * wx.x + tap(v_t[1] + c[1].xy) * wx.y
            + tap(v_t[2] + c[1].xy) * wx.z + tap(v_t[3] + c[1].xy) * wx.w;
  vec4 rowQ = tap(v_t[5] + c[1].xy) * (wx.x + wx.y) + tap(v_t[6] + c[1].xy) * (wx.z + wx.w);
  o_color = rowM * wy.x + rowN * wy.y + rowP * wy.z + rowQ * wy.w;
}
)";

// 106: four-lobe Lanczos over the same twelve taps, normalised.
const char* kLanczos2 = R"(
float lanczos2(float d) {
  float x = max(3.14159265 * d, 0.00392);
  return sin(x) * sin(x * 0.5) / (x * x * 0.5);
}
vec4 weights(float f) {
  return vec4(lanczos2(f + 1.0), lanczos2(f), lanczos2(1.0 - f), lanczos2(2.0 - f));
}
void main() {
  vec2 f = fract(v_t[5] * c[0].xy);
  vec4 wx = weights(f.x);
  vec4 wy = weights(f.y);
  vec4 rowM = tap(v_t[1]) * (wx.x + wx.y) + tap(v_t[2]) * (wx.z + wx.w);
  vec4 rowN = tap(v_t[4]) * wx.x + tap(v_t[5]) * wx.y + tap(v_t[6]) * wx.z + tap(v_t[7]) * wx.w;
  vec4 rowP = tap(v_t[0] + c[1].xy) * wx.x + tap(v_t[1] + c[1].xy) * wx.y
            + tap(v_t[2] + c[1].xy) * wx.z + tap(v_t[3] + c[1].xy) * wx.w;
  vec4 rowQ = tap(v_t[5] + c[1].xy) * (wx.x + wx.y) + tap(v_t[6] + c[1].xy) * (wx.z + wx.w);
  vec4 sum = rowM * wy.x + rowN * wy.y + rowP * wy.z + rowQ * wy.w;
  o_color = sum / (dot(wx, vec4(1.0)) * dot(wy, vec4(1.0)));
}
)";

// 107: rule-image wipe: new scene colour, alpha from the mask's red channel.
const char* kMaskFade = R"(
void main() {
  vec4 scene = tap(v_t[0]);
  float g = tap1(v_t[1]).r;
  o_color = clamp(vec4(scene.rgb, (c[1].x - g) * c[0].x), 0.0, 1.0);
}
)";

// 108-110: sprite with a mask transition; colour mode none, modulate, add.
std::string alphaMask(const char* colourStep) {
  return std::string(R"(
void main() {
  vec4 t = tap(v_t[0]) * v_diffuse;
  float g = tap1(v_t[1]).r;
  vec4 r = vec4(t.rgb, min(c[1].x - c[0].x * g, 1.0) * t.a);
)") + colourStep + R"(
  o_color = clamp(r, 0.0, 1.0);
}
)";
}

// 111-113: cross-fade of a sprite's two buffers; colour mode none, modulate, add.
std::string stand(const char* colourStep) {
  return std::string(R"(
void main() {
  vec4 A = tap(v_t[0]) * v_diffuse;
  vec4 B = tap1(v_t[1]) * v_diffuse;
  float t = c[0].x;
  float a = (1.0 - t) * A.a;
  float b = t * B.a;
  vec4 r;
  if (A == B) {
    r = A;
  } else if (A.a > 0.996 && B.a > 0.996) {
    r = vec4(A.rgb + (B.rgb - A.rgb) * b, 1.0);
  } else if (A.a <= 0.0) {
    r = B.a <= 0.0 ? vec4(0.0) : vec4(B.rgb, b);
  } else if (B.a <= 0.0) {
    r = vec4(A.rgb, a);
  } else {
    float outA = b + a * (1.0 - b);
    r = vec4((B.rgb * b + A.rgb * a * (1.0 - b)) / outA, outA);
  }
)") + colourStep + R"(
  o_color = clamp(r, 0.0, 1.0);
}
)";
}

}  // namespace

std::string pixelShaderSource(int resource) {
  std::string body;
  switch (resource) {
    case 102: body = kSharp; break;
    case 103: body = kLanczos1; break;
    case 104: body = kQuad; break;
    case 105: body = kCubic; break;
    case 106: body = kLanczos2; break;
    case 107: body = kMaskFade; break;
    case 108: body = alphaMask(""); break;
    case 109: body = alphaMask("  r.rgb *= c[2].rgb;"); break;
    case 110: body = alphaMask("  r.rgb += c[2].rgb;"); break;
    case 111: body = stand(""); break;
    case 112: body = stand("  r.rgb *= c[1].rgb;"); break;
    case 113: body = stand("  r.rgb += c[1].rgb;"); break;
    default: return {};
  }
  return kHeader + body;
}

}  // namespace gfx
