// Fuzzing target: the regular-expression plug-in's patterns. The input is a pattern, a NUL byte and
// the text it runs over; each of the binding's calls runs it.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "script_runtime/regex_binding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::loadPlugins();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [pattern, rest] = fuzz::splitInput(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
  const std::string expr(pattern);
  const std::string text(rest);
  regexCount(text, expr.c_str());
  int position = 0;
  std::string matched;
  regexMatch(text, expr.c_str(), &position, &matched);
  std::string substituted = text;
  regexSubst(substituted, expr.c_str());
  std::string translated = text;
  regexTrans(translated, expr.c_str());
  regexSplit(text, expr.c_str(), 2);
  regexSubstitute(text, expr.c_str());
  return 0;
}
