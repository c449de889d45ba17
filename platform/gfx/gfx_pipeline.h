// GLSL generated for the device: the one vertex program (pre-transformed or transformed vertices,
// with the half-pixel correction) and fragment programs emulating the fixed-function stages.
#pragma once
#include <cstdint>
#include <string>

namespace gfx {

struct StageSetup {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, texCoordIndex;
};

// The fixed-function state a fragment program depends on; equal keys share one program.
struct FixedFunctionKey {
  StageSetup stages[3];
  int stageCount;  // stages before the first whose colour operation is DISABLE

  std::string text() const;
};

std::string vertexProgramSource();
std::string fixedFunctionSource(const FixedFunctionKey& key);

}  // namespace gfx
