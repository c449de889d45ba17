// The base library: the built-in commands of the runtime, entered before the engine commands.
#pragma once
#include <cstddef>

#include "script_runtime/script_state.h"

struct BaseCommand {
  const char* name;
  CommandHandler handler;
};

void registerBaseCommands(std::unordered_map<uint32_t, CommandHandler>& map);
// The 66 base commands in their registration order.
const BaseCommand* baseCommandTable(size_t* count);
