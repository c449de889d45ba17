// The rand generator: the standard MT19937, reduced to a range by a plain modulo.
#include "script_runtime/random.h"

#include <ctime>

#include "core/error_report.h"

namespace {

// Seeds the generator during static construction, before the entry runs.
std::mt19937 seededAtStart() {
  return std::mt19937(uint32_t(std::time(nullptr)));
}

}  // namespace

std::mt19937 g_randomState = seededAtStart();

void seedRandom(uint32_t seed) { g_randomState.seed(seed); }

int32_t nextRandom(int32_t minimum, int32_t maximum) {
  uint32_t y = uint32_t(g_randomState());
  uint32_t span = uint32_t(maximum) - uint32_t(minimum);
  uint32_t offset = span == 0xFFFFFFFFu ? y : y % (span + 1);
  return int32_t(uint32_t(minimum) + offset);  // two's-complement wrap, as the 32-bit sum
}

void bodyRand(ScriptContext c) {
  setErrorCmd("rand");
  g_scriptBinding.setInt(c, 1, nextRandom(g_scriptBinding.getInt(c, 2), g_scriptBinding.getInt(c, 3)));
}
