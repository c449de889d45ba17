// Generated GLSL of the device: vertex program and fixed-function stage emulation.
#include "platform/gfx/gfx_pipeline.h"

#include "platform/gfx/gfx_types.h"

namespace gfx {

std::string FixedFunctionKey::text() const {
  std::string s = std::to_string(stageCount);
  for (int i = 0; i < stageCount; ++i) {
    const StageSetup& st = stages[i];
    for (uint32_t v : {st.colorOp, st.colorArg1, st.colorArg2, st.alphaOp, st.alphaArg1,
                       st.alphaArg2, st.texCoordIndex}) {
      s += ',';
      s += std::to_string(v);
    }
  }
  return s;
}

// Direct3D puts pixel centres on integer coordinates and GL on half-integers; the shift by half a
// pixel happens here and nowhere else, so the renderer's -0.5 quads copy texels 1:1. Each vertex
// brings its draw's transform (rows of world x view x projection) and the texture layers of
// stages 0 to 2, so draws of different transforms and textures go out together.
std::string vertexProgramSource() {
  return R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec2 a_t0;
layout(location = 3) in vec2 a_t1;
layout(location = 4) in vec2 a_t2;
layout(location = 5) in vec2 a_t3;
layout(location = 6) in vec2 a_t4;
layout(location = 7) in vec2 a_t5;
layout(location = 8) in vec2 a_t6;
layout(location = 9) in vec2 a_t7;
layout(location = 10) in vec4 a_m0;
layout(location = 11) in vec4 a_m1;
layout(location = 12) in vec4 a_m2;
layout(location = 13) in vec4 a_m3;
layout(location = 14) in vec3 a_layers;
uniform int u_pretransformed;
uniform vec2 u_target;
out vec4 v_diffuse;
out vec2 v_t[8];
flat out vec3 v_layers;
void main() {
  if (u_pretransformed != 0) {
    float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
    vec2 ndc = (a_pos.xy + 0.5) * 2.0 / u_target - 1.0;
    gl_Position = vec4(ndc * w, (a_pos.z * 2.0 - 1.0) * w, w);
  } else {
    vec4 p = mat4(a_m0, a_m1, a_m2, a_m3) * vec4(a_pos.xyz, 1.0);
    gl_Position = vec4(p.x + p.w / u_target.x, -p.y + p.w / u_target.y, 2.0 * p.z - p.w, p.w);
  }
  v_diffuse = a_diffuse;
  v_t[0] = a_t0; v_t[1] = a_t1; v_t[2] = a_t2; v_t[3] = a_t3;
  v_t[4] = a_t4; v_t[5] = a_t5; v_t[6] = a_t6; v_t[7] = a_t7;
  v_layers = a_layers;
}
)";
}

namespace {

std::string argument(uint32_t arg, int stage, bool alpha) {
  std::string base;
  switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: base = "v_diffuse"; break;
    case TA_CURRENT: base = "cur"; break;
    case TA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case TA_TFACTOR: base = "u_tfactor"; break;
    default: base = "vec4(0.0)"; break;  // specular and temp are not used by the engine
  }
  if (arg & TA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  if (arg & TA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  return base + (alpha ? ".a" : ".rgb");
}

// One texture operation on two arguments; `f` is the operand type (vec3 or float).
std::string operation(uint32_t op, const std::string& a1, const std::string& a2, int stage,
                      const std::string& f) {
  const std::string t = "tex" + std::to_string(stage);
  switch (op) {
    case TOP_SELECTARG1: return a1;
    case TOP_SELECTARG2: return a2;
    case TOP_MODULATE: return a1 + " * " + a2;
    case TOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case TOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case TOP_ADD: return a1 + " + " + a2;
    case TOP_ADDSIGNED: return a1 + " + " + a2 + " - " + f + "(0.5)";
    case TOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - " + f + "(0.5))";
    case TOP_SUBTRACT: return a1 + " - " + a2;
    case TOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case TOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", v_diffuse.a)";
    case TOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case TOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
    case TOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case TOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    default: return a1;
  }
}

}  // namespace

std::string fixedFunctionSource(const FixedFunctionKey& key) {
  std::string s = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_t[8];
flat in vec3 v_layers;
uniform sampler2DArray s0;
uniform sampler2DArray s1;
uniform sampler2DArray s2;
uniform int u_missing[3];
uniform vec4 u_tfactor;
out vec4 o_color;
void main() {
  vec4 cur = v_diffuse;
)";
  for (int i = 0; i < key.stageCount && i < 3; ++i) {
    const StageSetup& st = key.stages[i];
    const std::string n = std::to_string(i);
    // A stage without a texture reads opaque white, so a bare diffuse quad keeps its colour.
    s += "  vec4 tex" + n + " = u_missing[" + n + "] != 0 ? vec4(1.0) : texture(s" + n + ", vec3(v_t[" +
         std::to_string(st.texCoordIndex & 7) + "], v_layers[" + n + "]));\n";
    s += "  {\n    vec3 rgb = clamp(" +
         operation(st.colorOp, argument(st.colorArg1, i, false), argument(st.colorArg2, i, false),
                   i, "vec3") +
         ", 0.0, 1.0);\n";
    if (st.alphaOp == TOP_DISABLE) {
      s += "    float a = cur.a;\n";
    } else {
      s += "    float a = clamp(" +
           operation(st.alphaOp, argument(st.alphaArg1, i, true), argument(st.alphaArg2, i, true),
                     i, "float") +
           ", 0.0, 1.0);\n";
    }
    s += "    cur = vec4(rgb, a);\n  }\n";
  }
  s += "  o_color = cur;\n}\n";
  return s;
}

}  // namespace gfx
