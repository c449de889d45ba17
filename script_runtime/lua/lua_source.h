// Preparing a Lua file's text for Lua's own lexer: the pass that makes string literals keep
// Shift-JIS characters whole.
#pragma once
#include <string>
#include <string_view>

// Rewrites only the string literals that Shift-JIS changes, keeping every line where it was: a
// backslash right after a lead byte of a short string's value becomes an escaped backslash, and a
// long string holding a lead byte followed by ']' gets a bracket level that nothing inside closes.
std::string rewriteSjisLiterals(std::string_view source);
