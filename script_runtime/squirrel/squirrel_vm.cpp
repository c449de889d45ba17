// The engine's Squirrel VM: made on the first loadSqu, filled with the standard libraries and the
// system functions, and ended by an error or `end`. An ended VM is closed only when no run of the
// engine is inside it any more, and its holder is cleared so the next loadSqu makes a new one.
#include "script_runtime/squirrel/squirrel_vm.h"

#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/script_position.h"
#include "core/sjis.h"
#include "platform/os/console.h"
#include "script_runtime/machine_life.h"
#include "script_runtime/script_container.h"
#include "script_runtime/squirrel/squirrel_binding.h"
#include "script_runtime/squirrel/squirrel_end.h"
#include "script_runtime/squirrel/squirrel_error_text.h"
#include "script_runtime/squirrel/squirrel_system_functions.h"

char g_szSquirrelPrint[kSquirrelPrintSize];

namespace {

constexpr SQInteger kInitialStack = 1024;
constexpr size_t kPrintPiece = 256;  // one print is cut to this many bytes (with its terminator)

MachineLife<SQVM> g_squirrelLife(g_pSquirrelVM, sq_close);

class SquirrelPosition : public ScriptPositionSource {
 public:
  int vmKind() const override { return 3; }
  // Levels from 1: level 0 is the engine command that reports.
  std::vector<TraceLevel> traceLevels() const override {
    std::vector<TraceLevel> levels;
    HSQUIRRELVM v = static_cast<HSQUIRRELVM>(g_pCurrentVM);
    if (!v) return levels;
    SQStackInfos si;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
      TraceLevel t;
      t.source = si.source ? si.source : "";
      t.line = int32_t(uint32_t(uint64_t(si.line)));
      if (si.funcname) t.function = si.funcname;
      levels.push_back(std::move(t));
    }
    return levels;
  }
};

// What the error handlers printed since the print buffer was emptied, uncut but for a deep call
// stack: the console gets it in one piece when the failure is reported, not in the many prints the
// handlers make of it.
std::string s_errorText;
CallStackShortener s_callStack;

// One print of the VM, formatted whole.
std::string formatted(const SQChar* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (length >= 0) {
    text.resize(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
  }
  va_end(again);
  return text;
}

// Appends a print's first kPrintPiece - 1 bytes to the print buffer, as far as it has room; both
// cuts keep whole characters, so a report never ends in, or runs on from, half a character.
void appendPrint(std::string_view text) {
  char piece[kPrintPiece];
  copyWholeChars(piece, sizeof piece, text);
  const size_t used = std::strlen(g_szSquirrelPrint);
  copyWholeChars(g_szSquirrelPrint + used, kSquirrelPrintSize - used, piece);
}

void keepErrorText(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    appendPrint(piece);
    s_errorText += piece;
  }
}

// A file's text as Squirrel's lexer reads it, one byte a call, looked at piece by piece: the end
// asked during the compile of a large file ends the input at the next piece (its chunk would not
// run anyway), and the compiler's complaint about the cut is not printed.
struct SquirrelSource {
  HSQUIRRELVM v;
  std::string_view text;
  size_t at = 0;
  size_t pieceEnd = 0;
};

SQInteger nextSquirrelSourceByte(SQUserPointer data) {
  constexpr size_t kPiece = 256 * 1024;
  SquirrelSource& source = *static_cast<SquirrelSource*>(data);
  if (source.at == source.pieceEnd) {
    if (source.at == source.text.size()) return 0;
    if (machineRunEnding()) {
      sq_setprintfunc(source.v, sq_getprintfunc(source.v), nullptr);
      return 0;
    }
    source.pieceEnd = std::min(source.text.size(), source.at + kPiece);
  }
  // As the library's own buffer feed gives it: a byte of 0 ends the text there too.
  return SQChar(source.text[source.at++]);
}

// Pushes the compiled chunk. The compiler runs no script code; past the text's last byte it builds
// each function's code in one piece, a large function's for seconds on a busy machine, without
// looking for the end: a signal's watcher may end the run in its stead.
bool compileSquirrelText(HSQUIRRELVM v, std::string_view text, const char* path) {
  platform::CuttableWork compiling;
  SquirrelSource source{v, text};
  return SQ_SUCCEEDED(sq_compile(v, nextSquirrelSourceByte, &source, path, SQTrue));
}

void failAndEnd(const std::string& text) {
  reportSquirrelFailure(text);
  endSquirrelVM();
}

}  // namespace

void clearSquirrelPrint() {
  g_szSquirrelPrint[0] = '\0';
  s_errorText.clear();
  s_callStack.clear();
}

const ScriptPositionSource* squirrelPositionSource() {
  static const SquirrelPosition source;
  return &source;
}

SquirrelRun::SquirrelRun() { g_squirrelLife.enter(); }
SquirrelRun::~SquirrelRun() { g_squirrelLife.leave(); }

// The VM is never closed under a guard: closing waits until the outermost run has returned.
SquirrelStackTop::~SquirrelStackTop() { sq_settop(v_, top_); }

void endSquirrelVM() { g_squirrelLife.end(); }
void closeEndedSquirrelVM() { g_squirrelLife.closeIfEnded(); }
bool squirrelVMUsable() { return g_squirrelLife.usable(); }

void squirrelPrint(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  keepErrorText(s_callStack.flush());  // a call stack before it has ended
  platform::writeConsole(text);
  appendPrint(text);
}

void squirrelErrorPrint(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  keepErrorText(s_callStack.take(std::move(text)));
}

void reportSquirrelFailure(const std::string& head) {
  keepErrorText(s_callStack.flush());
  platform::writeConsole(s_errorText);
  s_errorText.clear();
  errorc(head + g_szSquirrelPrint, 1);
}

HSQUIRRELVM createSquirrelVM() {
  HSQUIRRELVM v = sq_open(kInitialStack);
  if (!v) return nullptr;
  sq_setprintfunc(v, squirrelPrint, squirrelErrorPrint);
  sq_pushroottable(v);
  sqstd_register_iolib(v);
  sqstd_register_bloblib(v);
  sqstd_register_mathlib(v);
  sqstd_register_systemlib(v);
  sqstd_register_stringlib(v);
  sqstd_seterrorhandlers(v);
  sq_pop(v, 1);
  registerSquirrelSystemFunctions(v);
  return v;
}

void runSquirrelFile(HSQUIRRELVM v, const char* path, int bind) {
  // The loading command: the file's code writes the names of the commands it calls over it.
  const std::string command = g_szErrorCmd;
  std::string text;
  if (!readMachineFile(path, text)) return;
  {
    SquirrelStackTop stack(v);  // the compiled closure is popped too
    clearSquirrelPrint();
    const bool compiled = compileSquirrelText(v, text, path);
    text = std::string();
    if (machineRunEnding()) {
      // Asked to end during the compile: the chunk (or the error of one cut short) is dropped unrun.
      endSquirrelVM();
    } else if (!compiled) {
      failAndEnd(std::string(path) + " を読み込めませんでした\n");
    } else {
      bool failed;
      {
        SquirrelRun run;
        std::optional<SquirrelBindingScope> scope;
        if (bind) scope.emplace(v);
        sq_pushroottable(v);
        clearSquirrelPrint();
        failed = SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue));
      }
      // Reported in the caller's binding, at its position, under the loading command.
      setErrorCmd(command);
      if (squirrelRunEnded(v, failed)) endSquirrelVM();
      else if (failed) failAndEnd(std::string(path) + " を実行出来ませんでした\n");
    }
  }
  closeEndedSquirrelVM();  // an error or `end` inside
}
