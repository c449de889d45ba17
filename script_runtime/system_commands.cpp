// System commands. A message argument may be a text or a number (shown in decimal).
#include "script_runtime/system_commands.h"

#include <ctime>
#include <string>

#include "core/convert.h"
#include "core/error_report.h"
#include "display/plugin_library.h"
#include "platform/os/console.h"
#include "platform/os/system_facts.h"

namespace {

// Only an argument of the binding's string type is read as text; any other is read as a double and
// written out by dtos10.
std::string messageArg(ScriptContext c, int i) {
  if (g_scriptBinding.argType(c, i) == g_scriptBinding.stringType) return g_scriptBinding.getString(c, i);
  return dtos10(g_scriptBinding.getDouble(c, i));
}

}  // namespace

void bodyConsole(ScriptContext c) {
  setErrorCmd("console");
  if (g_scriptBinding.getInt(c, 1) != 0) openConsole();
  else closeConsole();
}

void bodyPrint(ScriptContext c) {
  setErrorCmd("print");
  // The arguments are joined without separators or an added line end and written in one call.
  std::string out;
  for (int i = 1, n = argCount(c); i <= n; ++i) out += messageArg(c, i);
  platform::writeConsole(out);
}

void bodyError(ScriptContext c) {
  setErrorCmd("error");
  // A single argument is reported with 1 as errorc's second value, two supply their own; any other
  // count is itself reported as an error.
  int n = argCount(c);
  if (n == 1) errorc(messageArg(c, 1), 1);
  else if (n == 2) errorc(messageArg(c, 1), g_scriptBinding.getInt(c, 2));
  else errorc("引数の数が不正です", 1);
}

void bodyConfirm(ScriptContext c) {
  setErrorCmd("confirm");
  // The comparison makes the result 1 for Yes and 0 for any other answer.
  int yes = showConfirmBox(messageArg(c, 1)) == IDYES;
  g_scriptBinding.setInt(c, 2, yes);
}

void bodyInform(ScriptContext c) {
  setErrorCmd("inform");
  showInformationBox(messageArg(c, 1));
}

void bodyEnd(ScriptContext c) {
  setErrorCmd("end");
  g_scriptBinding.requestEnd(c);
}

void bodyGetLocalTime(ScriptContext c) {
  setErrorCmd("getLocalTime");
  int values[6] = {};
  platform::localTimeOf(int64_t(std::time(nullptr)), values);
  g_scriptBinding.newList(c);
  // The array counts from 0 and the list from 1, so values[0] goes out under 1.
  for (int k = 1; k <= 6; ++k) appendInt(c, k, values[k - 1]);
}

int weekdayOf(int year, int month, int day) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, and tm_isdst -1 leaves daylight saving to mktime.
  // For 2024, 2, 30 the fields are 124, 1 and 30; mktime makes that 1 March 2024, a Friday, so 5
  // is returned.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = -1;
  // mktime normalises the date (30 February is 1 March) and sets its weekday.
  if (std::mktime(&t) == std::time_t(-1)) return -1;
  return t.tm_wday;
}

void bodyGetWeek(ScriptContext c) {
  setErrorCmd("getWeek");
  int w = weekdayOf(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2), g_scriptBinding.getInt(c, 3));
  // Without a weekday the error is reported and nil takes the place of the result in slot 4.
  if (w < 0) {
    errorc("日付が不正です", 1);
    g_scriptBinding.pushNil(c);
    return;
  }
  g_scriptBinding.setInt(c, 4, w);
}

void bodyLoadLibrary(ScriptContext c) {
  setErrorCmd("loadLibrary");
  loadPluginLibrary(g_scriptBinding.getString(c, 1));
}
