// Binding own-script words to functions of another script language, and preparing their calls.
#include "script_runtime/func_bind.h"

#include <cstring>

#include "core/crc.h"
#include "core/error_report.h"
#include "script_runtime/variables.h"

// Stores own-script words with their handler and result kind in g_mapFuncBind, and does the call
// setup the handlers share. A handler such as callLuaFunc gets the word's kind from boundKind and
// passes it to prepareBoundCall, which must succeed before the function is called. Binding a word
// again replaces its entry.
void bindScriptFunction(const char* args, int length, const char* command, BoundHandler handler) {
  setErrorCmd(command);
  CommandArgs a(args, length);
  if (a.count() < 2) {
    errorc("引数の数が不正です", 1);
    return;
  }
  const std::string& name = a.values[0].text;
  BoundFunction bound;
  if (name.size() >= sizeof bound.name) {  // the word could never reach its function
    errorc(name + " 関数名が長すぎます", 1);
    return;
  }
  std::memcpy(bound.name, name.c_str(), name.size() + 1);
  bound.kind = truncateToInt32(a.values[1].number);
  bound.handler = handler;
  g_mapFuncBind[crc32Key(name)] = bound;
}

bool prepareBoundCall(BoundCall& call, int kind) {
  call.count = call.args.count();
  if (kind == 0) return true;
  // With kind 1 and arguments 5, 7, n the count drops from 3 to 2, and the text n, not its value,
  // names the result variable.
  call.count = call.count > 0 ? call.count - 1 : 0;
  const std::string result = call.args.texts.empty() ? std::string() : call.args.texts.back();
  bool reported = false;
  if (kind == 1) {
    call.intResult = resultIntVar(result.c_str(), int(result.size()), &reported);
    if (!call.intResult && !reported) errorc("数値変数が不正です", 1);
    return call.intResult != nullptr;
  }
  call.stringResult = resultStringVar(result.c_str(), int(result.size()), &reported);
  if (!call.stringResult && !reported) errorc("文字列変数が不正です", 1);
  return call.stringResult != nullptr;
}

int boundKind(const char* name) {
  auto it = g_mapFuncBind.find(crc32_hash(name));
  return it == g_mapFuncBind.end() ? 0 : it->second.kind;
}
