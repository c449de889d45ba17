// `print` writes its values with nothing between them and no line end; `end` sets the end flag.
#include "script_runtime/system_commands.h"

#include <cstdio>
#include <cstring>

#include "core/convert.h"
#include "core/error_report.h"
#include "platform/os/text_encoding.h"
#include "script_runtime/expression.h"
#include "script_runtime/script_state.h"

void cmdPrint(const char* args, int length) {
  std::strcpy(g_szErrorCmd, "print");
  CommandArgs a(args, length);
  std::string out;
  for (const ScriptValue& v : a.values) out += v.type == 1 ? v.text : dtos10(v.number);
  std::string utf8 = platform::sjisToUtf8(out);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void cmdEnd(const char*, int) {
  std::strcpy(g_szErrorCmd, "end");
  g_bEndScript = 1;
}
