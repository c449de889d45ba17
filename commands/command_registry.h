// Registration of every script command into the own script's command map.
#pragma once
#include "script_runtime/script_state.h"

// Enters the base library, then the engine commands, under the CRC-32 of their names.
void registerCommands(std::unordered_map<uint32_t, CommandHandler>& map);
