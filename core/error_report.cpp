// The error report and the three boxes; the position comes from the installed ScriptPositionSource.
#include "core/error_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/file_access.h"
#include "core/script_position.h"
#include "platform/os/console.h"
#include "platform/os/file_system.h"
#include "platform/ui/message_box.h"

char g_szErrorCmd[128];
std::string g_szSaveDir;

namespace {

std::atomic<const ScriptPositionSource*> g_positionSource{nullptr};
thread_local int t_withheldDepth = 0;

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string withoutBaseDir(std::string source) {
  if (!g_szBaseDir.empty() && source.compare(0, g_szBaseDir.size(), g_szBaseDir) == 0)
    source.erase(0, g_szBaseDir.size());
  return source;
}

void appendLog(const std::string& text) {
  std::lock_guard lock(logMutex());
  // A log that cannot be opened is skipped without a message.
  if (std::FILE* f = platform::openStream(errorLogPath(), "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

}  // namespace

void setScriptPositionSource(const ScriptPositionSource* source) { g_positionSource.store(source); }
const ScriptPositionSource* scriptPositionSource() { return g_positionSource.load(); }

void setErrorCmd(std::string_view name) {
  // Every command sets its name: a name that fits is copied whole (no character can be cut).
  if (name.size() < sizeof g_szErrorCmd) {
    std::memcpy(g_szErrorCmd, name.data(), name.size());
    g_szErrorCmd[name.size()] = '\0';
    return;
  }
  size_t n = 0;
  while (n < name.size()) {
    size_t step = isLead(static_cast<unsigned char>(name[n])) && n + 1 < name.size() ? 2 : 1;
    if (n + step > sizeof g_szErrorCmd - 1) break;
    n += step;
  }
  std::memcpy(g_szErrorCmd, name.data(), n);
  g_szErrorCmd[n] = '\0';
}

std::string errorLogPath() {
  const std::string& folder = g_szSaveDir.empty() ? g_szBaseDir : g_szSaveDir;
  return folder + "Information.txt";
}

std::string composeErrorText(const std::string& message) {
  const ScriptPositionSource* source = scriptPositionSource();
  int kind = source ? source->vmKind() : 0;
  std::string text;
  switch (kind) {
    case 1: {
      text = message + "\r\n";
      for (const GosubLevel& level : source->gosubLevels())
        text += level.scriptName + "[" + std::to_string(int64_t(level.resumeLine) + 1) + "]\r\n";
      text += source->currentScriptName() + "[" + std::to_string(int64_t(source->currentLine()) + 1) + "] " +
              g_szErrorCmd;
      break;
    }
    case 2:
    case 3: {
      text = std::string(g_szErrorCmd) + " " + message;
      for (const TraceLevel& level : source->traceLevels()) {
        std::string src = level.source;
        std::string line;
        if (kind == 2) {
          if (!src.empty() && src[0] == '@') src.erase(0, 1);
          line = std::to_string(level.line);
        } else {
          line = std::to_string(static_cast<uint32_t>(level.line));
        }
        std::string function = level.function ? *level.function : (kind == 2 ? "main" : "");
        text += "\n\t" + withoutBaseDir(src) + ":" + line + ": " + function;
      }
      break;
    }
    default:
      text = message;
  }
  return text;
}

ReportsWithheld::ReportsWithheld() { ++t_withheldDepth; }
ReportsWithheld::~ReportsWithheld() { --t_withheldDepth; }
bool reportsWithheld() { return t_withheldDepth > 0; }

void errorc(const std::string& message, int showBox) {
  if (reportsWithheld()) return;
  errord(composeErrorText(message), showBox);
}

void errorl(const std::string& message) {
  if (reportsWithheld()) return;
  appendLog(composeErrorText(message));
}

void errord(const std::string& message, int showBox) {
  if (reportsWithheld()) return;
  if (showBox) {
    showErrorBox(message);
  } else {
    platform::writeConsole(message + "\n");
  }
}

void showErrorBox(const std::string& text) {
  if (reportsWithheld()) return;
  appendLog(text);
  // An error report: shown once on the desktop (a repeat goes to the log only), and closing the
  // game while it is up ends the game, so an error inside a loop never holds the player.
  platform::showMessageBox({"Error", text, platform::BoxIcon::Error, platform::BoxButtons::Ok, {}, {}, true});
}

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
