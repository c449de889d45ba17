// The random numbers of the own script's `rand`: a Mersenne Twister (MT19937) seeded once at
// program start with the time, drawing from inclusive ranges.
#pragma once
#include <cstdint>
#include <random>

#include "script_runtime/script_binding.h"

extern std::mt19937 g_randomState;

void seedRandom(uint32_t seed);
// The next integer of [minimum, maximum]; a maximum below the minimum wraps the span around.
int32_t nextRandom(int32_t minimum, int32_t maximum);

void bodyRand(ScriptContext c);
