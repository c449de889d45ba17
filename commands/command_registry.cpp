// The engine's command table. The engine commands join it family by family.
#include "commands/command_registry.h"

#include "script_runtime/base_library.h"

void registerCommands(std::unordered_map<uint32_t, CommandHandler>& map) { registerBaseCommands(map); }
