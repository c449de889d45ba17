// The base library: the built-in commands of the runtime, entered before the engine commands.
#pragma once
#include "script_runtime/script_state.h"

void registerBaseCommands(std::unordered_map<uint32_t, CommandHandler>& map);
