// The error report and the three boxes; the position comes from the installed ScriptPositionSource,
// now or as it was taken earlier by the caller.
#include "core/error_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/error_log.h"
#include "core/file_access.h"
#include "core/script_position.h"
#include "core/sjis.h"
#include "platform/os/console.h"
#include "platform/os/file_system.h"
#include "platform/ui/message_box.h"

char g_szErrorCmd[128];
std::string g_szSaveDir;

namespace {

std::atomic<const ScriptPositionSource*> g_positionSource{nullptr};
thread_local int t_withheldDepth = 0;
thread_local int t_boxedEachTimeDepth = 0;

std::string withoutBaseDir(std::string source) {
  if (!g_szBaseDir.empty() && source.compare(0, g_szBaseDir.size(), g_szBaseDir) == 0)
    source.erase(0, g_szBaseDir.size());
  return source;
}

// The finished text and what the once-a-run rule of the boxes compares: the failing position and
// the message, not the callers above it, so one failing line reached from several places boxes once.
struct ComposedReport {
  std::string text;
  std::string key;
};

// The own script: the message, a line per open gosub level, the current position and command.
ComposedReport ownScriptReport(const ScriptPosition& at, const std::string& message) {
  const std::string position = at.scriptName + "[" + std::to_string(int64_t(at.line) + 1) + "] " + at.command;
  ComposedReport r;
  r.text = message + "\r\n";
  for (const GosubLevel& level : at.gosubLevels)
    r.text += level.scriptName + "[" + std::to_string(int64_t(level.resumeLine) + 1) + "]\r\n";
  r.text += position;
  r.key = message + "\r\n" + position;
  return r;
}

// Lua (kind 2) and Squirrel (kind 3): the command and message, then the traceback.
ComposedReport tracebackReport(const ScriptPosition& at, const std::string& message) {
  const int kind = at.vmKind;
  ComposedReport r;
  r.text = at.command + " " + message;
  r.key = r.text;
  bool top = true;
  for (const TraceLevel& level : at.traceLevels) {
    std::string src = level.source;
    std::string line;
    if (kind == 2) {
      if (!src.empty() && src[0] == '@') src.erase(0, 1);
      line = std::to_string(level.line);
    } else {
      line = std::to_string(static_cast<uint32_t>(level.line));
    }
    std::string function = level.function ? *level.function : (kind == 2 ? "main" : "");
    const std::string place = "\n\t" + withoutBaseDir(src) + ":" + line;
    r.text += place + ": " + function;
    // The level that called the failing command; its function's name is the one its own caller
    // used, so it is left out.
    if (top) r.key += place;
    top = false;
  }
  return r;
}

ComposedReport composeReport(const ScriptPosition& at, const std::string& message) {
  if (at.vmKind == 1) return ownScriptReport(at, message);
  if (at.vmKind == 2 || at.vmKind == 3) return tracebackReport(at, message);
  return {message, message};
}

// Log line and "Error" box; `key` tells repeats of the report apart for the box's once-a-run rule.
void showErrorReport(const std::string& text, const std::string& key) {
  if (reportsWithheld()) return;
  appendErrorLog(text);
  // An error report: shown once on the desktop (a repeat goes to the log only, unless the caller
  // asked for every box), and closing the game while it is up ends the game, so an error inside a
  // loop never holds the player.
  platform::MessageBoxRequest r{"Error", text, platform::BoxIcon::Error, platform::BoxButtons::Ok, {}, {}, true};
  r.reportKey = key;
  r.shownEachTime = t_boxedEachTimeDepth > 0;
  platform::showMessageBox(r);
}

// The box and log line, or the console only.
void reportText(const std::string& text, const std::string& key, int showBox) {
  if (showBox)
    showErrorReport(text, key);
  else
    platform::writeConsole(text + "\n");
}

}  // namespace

void setScriptPositionSource(const ScriptPositionSource* source) { g_positionSource.store(source); }
const ScriptPositionSource* scriptPositionSource() { return g_positionSource.load(); }

ScriptPosition currentScriptPosition() {
  ScriptPosition at;
  const ScriptPositionSource* source = scriptPositionSource();
  at.vmKind = source ? source->vmKind() : 0;
  at.command = g_szErrorCmd;
  if (at.vmKind == 1) {
    at.gosubLevels = source->gosubLevels();
    at.scriptName = source->currentScriptName();
    at.line = source->currentLine();
  } else if (at.vmKind == 2 || at.vmKind == 3) {
    at.traceLevels = source->traceLevels();
  }
  return at;
}

void setErrorCmd(std::string_view name) { copyWholeChars(g_szErrorCmd, sizeof g_szErrorCmd, name); }

std::string errorLogPath() {
  const std::string& folder = g_szSaveDir.empty() ? g_szBaseDir : g_szSaveDir;
  return folder + "Information.txt";
}

std::string composeErrorText(const std::string& message) {
  return composeReport(currentScriptPosition(), message).text;
}

ReportsWithheld::ReportsWithheld() { ++t_withheldDepth; }
ReportsWithheld::~ReportsWithheld() { --t_withheldDepth; }
bool reportsWithheld() { return t_withheldDepth > 0; }

ReportsBoxedEachTime::ReportsBoxedEachTime() { ++t_boxedEachTimeDepth; }
ReportsBoxedEachTime::~ReportsBoxedEachTime() { --t_boxedEachTimeDepth; }

void errorc(const std::string& message, int showBox) {
  if (reportsWithheld()) return;
  errorcAt(currentScriptPosition(), message, showBox);
}

void errorcAt(const ScriptPosition& at, const std::string& message, int showBox) {
  if (reportsWithheld()) return;
  const ComposedReport r = composeReport(at, message);
  reportText(r.text, r.key, showBox);
}

void errorl(const std::string& message) {
  if (reportsWithheld()) return;
  appendErrorLog(composeErrorText(message));
}

void errord(const std::string& message, int showBox) {
  if (reportsWithheld()) return;
  reportText(message, message, showBox);
}

void showErrorBox(const std::string& text) { showErrorReport(text, text); }

int showConfirmBox(const std::string& text) {
  return platform::showMessageBox(
      {"Confirm", text, platform::BoxIcon::Question, platform::BoxButtons::YesNo, {}, {}, false});
}

int showConfirmBoxEx(const std::string& text, const char* yesText, const char* noText) {
  platform::MessageBoxRequest r{"Confirm", text, platform::BoxIcon::Question, platform::BoxButtons::YesNoCancel,
                                {}, {}, false};
  if (yesText && noText && *yesText && *noText) {
    r.yesText = yesText;
    r.noText = noText;
  }
  return platform::showMessageBox(r);
}

void showInformationBox(const std::string& text) {
  platform::showMessageBox(
      {"Information", text, platform::BoxIcon::Information, platform::BoxButtons::Ok, {}, {}, false});
}

void openConsole() { platform::attachConsole(); }
void closeConsole() { platform::detachConsole(); }

char** getErrorCmd(char** out) {
  if (out) *out = g_szErrorCmd;
  return out;
}
