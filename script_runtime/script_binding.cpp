// The own script's column of the binding: arguments are the evaluated values of the statement,
// results go into the variables its arguments name.
#include "script_runtime/script_binding.h"

#include <string>

#include "core/script_position.h"
#include "script_runtime/expression.h"
#include "script_runtime/own_script_position.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

// Serves a command body's argument reads and result writes through one table, g_scriptBinding,
// which starts as the own script's column. runOwnScriptEntry builds the argument record and hands
// it to the body as an opaque context; the body's calls go through the table to the functions
// here, which cast that context back. Table and context must therefore belong to the same
// language. BindingScope changes the table, number type, VM pointer and position source for a
// while and puts back what it found.
CommandArgs& args(ScriptContext c) { return *static_cast<CommandArgs*>(c); }

// Reading past the passed arguments gives no value: 0 and an empty text.
const ScriptValue* value(ScriptContext c, int i) {
  CommandArgs& a = args(c);
  // Arguments count from 1: with two values, i = 2 reads values[1], while 0 and 3 give null.
  return i >= 1 && i <= a.count() ? &a.values[size_t(i - 1)] : nullptr;
}
// The argument as written, not its value: a result place needs the variable's name, which
// evaluation loses.
const std::string* text(ScriptContext c, int i) {
  CommandArgs& a = args(c);
  return i >= 1 && i <= int(a.texts.size()) ? &a.texts[size_t(i - 1)] : nullptr;
}

int ownCount(ScriptContext c) { return args(c).count(); }
int ownArgType(ScriptContext c, int i) { return value(c, i) ? value(c, i)->type : -1; }
int32_t* intTarget(ScriptContext c, int i) {
  const std::string* t = text(c, i);
  return t ? parseIntVarRef(t->c_str(), int(t->size())) : nullptr;
}
std::string* stringTarget(ScriptContext c, int i) {
  const std::string* t = text(c, i);
  return t ? parseStringVarRef(t->c_str(), int(t->size())) : nullptr;
}
int ownIsIntTarget(ScriptContext c, int i) { return intTarget(c, i) != nullptr; }
int ownIsStringTarget(ScriptContext c, int i) { return stringTarget(c, i) != nullptr; }
double number(ScriptContext c, int i) { return value(c, i) ? value(c, i)->number : 0.0; }
int32_t ownGetInt(ScriptContext c, int i) { return truncateToInt32(number(c, i)); }
int32_t ownGetIntWide(ScriptContext c, int i) { return truncToInt32Wide(number(c, i)); }
float ownGetFloat(ScriptContext c, int i) { return float(number(c, i)); }
double ownGetDouble(ScriptContext c, int i) { return number(c, i); }
const char* ownGetString(ScriptContext c, int i) { return value(c, i) ? value(c, i)->text.c_str() : ""; }
const char* ownGetStringLen(ScriptContext c, int i, int* length) {
  const ScriptValue* v = value(c, i);
  // The length may be left unasked with a null pointer; a missing argument reports 0.
  if (length) *length = v ? int(v->text.size()) : 0;
  return v ? v->text.c_str() : "";
}
void ownNothing(ScriptContext) {}
void ownNothingN(ScriptContext, int) {}
// A result place that names no variable of the right kind is left alone; one that names an
// undeclared variable is reported.
int32_t* intResult(ScriptContext c, int k) {
  const std::string* t = text(c, k);
  return t ? resultIntVar(t->c_str(), int(t->size())) : nullptr;
}
std::string* stringResult(ScriptContext c, int k) {
  const std::string* t = text(c, k);
  return t ? resultStringVar(t->c_str(), int(t->size())) : nullptr;
}
void ownSetInt(ScriptContext c, int k, int32_t v) {
  if (int32_t* p = intResult(c, k)) *p = v;
}
void ownSetString(ScriptContext c, int k, const char* s) {
  // A null text is stored as empty, because a std::string cannot be assigned from a null pointer.
  if (std::string* p = stringResult(c, k)) *p = s ? s : "";
}
void ownSetStringLen(ScriptContext c, int k, const char* s, int n) {
  if (std::string* p = stringResult(c, k)) p->assign(s, size_t(n < 0 ? 0 : n));
}
// Only raises the flag, so the body still runs on to its own return.
void ownRequestEnd(ScriptContext) { g_bEndScript = 1; }

// Result places are ordinary arguments here, so all seven counts are the same function. ownSetInt
// and ownSetString write straight into variables, which leaves nothing to do for popping, nil and
// list building.
constexpr ScriptBinding kOwnScriptColumn = {
    {ownCount, ownCount, ownCount, ownCount, ownCount, ownCount, ownCount},
    ownArgType, ownIsIntTarget, ownIsStringTarget, ownGetInt, ownGetIntWide, ownGetFloat, ownGetDouble,
    ownGetString, ownGetStringLen, ownNothingN, ownSetInt, ownSetString, ownSetStringLen, ownNothing,
    ownNothing, ownNothingN, ownNothingN, ownRequestEnd, 1, 1,
};

}  // namespace

ScriptBinding g_scriptBinding = kOwnScriptColumn;

int argInt(ScriptContext c, int i) { return g_scriptBinding.getInt(c, i); }

std::string argText(ScriptContext c, int i) {
  int length = 0;
  const char* s = g_scriptBinding.getStringLen(c, i, &length);
  // Built from the length, so a NUL inside the text does not cut it short.
  return s ? std::string(s, size_t(length > 0 ? length : 0)) : std::string();
}
int g_nNumberType = 0;
void* g_pCurrentVM = nullptr;

void bindOwnScript() {
  // The null position leaves the report's source alone; the next call sets it.
  bindLanguage(kOwnScriptColumn, 0, nullptr);
  installOwnScriptPosition();
}

void bindLanguage(const ScriptBinding& column, int numberType, void* vm, const ScriptPositionSource* position) {
  g_scriptBinding = column;
  g_nNumberType = numberType;
  g_pCurrentVM = vm;
  if (position) setScriptPositionSource(position);
}

// The members copy the current binding before the body replaces it. Nested scopes must end in
// reverse order, or an outer binding is overwritten by an inner one's saved state.
BindingScope::BindingScope(const ScriptBinding& column, int numberType, void* vm, const ScriptPositionSource* position)
    : savedColumn_(g_scriptBinding),
      savedNumberType_(g_nNumberType),
      savedVM_(g_pCurrentVM),
      savedPosition_(scriptPositionSource()) {
  bindLanguage(column, numberType, vm, position);
}

BindingScope::~BindingScope() {
  g_scriptBinding = savedColumn_;
  g_nNumberType = savedNumberType_;
  g_pCurrentVM = savedVM_;
  setScriptPositionSource(savedPosition_);
}

// The record lives only for this call, so a body must not keep the context after it returns.
void runOwnScriptEntry(const char* text, int length, CommandBody body) {
  CommandArgs a(text, length);
  body(&a);
}
