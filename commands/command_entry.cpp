// The report of a command whose body is not built yet.
#include "commands/command_entry.h"

#include "core/error_report.h"

void reportPendingCommand(const char* name) {
  setErrorCmd(name);
  errorc("未実装", 1);
}
