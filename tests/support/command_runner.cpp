// Runs commands through the command map the main loop uses.
#include "support/command_runner.h"

#include <unordered_map>

#include "commands/command_registry.h"
#include "core/crc.h"
#include "script_runtime/script_state.h"

void runCommand(const std::string& name, const std::string& args) {
  static const std::unordered_map<uint32_t, CommandHandler> commands = [] {
    std::unordered_map<uint32_t, CommandHandler> map;
    registerCommands(map);
    return map;
  }();
  commands.at(crc32_hash(name.c_str()))(args.c_str(), static_cast<int>(args.size()));
}
