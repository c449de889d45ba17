// Runs commands through the command map the main loop uses.
#include "command_runner.h"

#include <unordered_map>

#include "commands/command_registry.h"
#include "core/crc.h"
#include "platform/ui/message_box.h"
#include "script_runtime/script_state.h"

// Looks a command up by the CRC of its name in a map filled once, on the first call, and hands its
// handler the argument text and length. BoxRecorder meanwhile answers message boxes with OK and
// keeps their texts.
void runCommand(const std::string& name, const std::string& args) {
  static const std::unordered_map<uint32_t, CommandHandler> commands = [] {
    std::unordered_map<uint32_t, CommandHandler> map;
    registerCommands(map);
    return map;
  }();
  // at throws for a name with no handler, so a misspelt command cannot pass unnoticed.
  commands.at(crc32_hash(name.c_str()))(args.c_str(), static_cast<int>(args.size()));
}

BoxRecorder::BoxRecorder() {
  platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& b) {
    texts.push_back(b.text);
    return int(platform::kBoxOk);
  });
}

BoxRecorder::~BoxRecorder() { platform::setMessageBoxProvider(nullptr); }

bool BoxRecorder::saw(const std::string& text) const {
  for (const std::string& t : texts)
    if (t.find(text) != std::string::npos) return true;
  return false;
}
