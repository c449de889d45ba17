// The Shift-JIS string library of the Lua state: on ASCII text it must answer exactly as Lua's own
// library (results and error messages, checked side by side), and on double-byte text it follows
// the Shift-JIS rules case by case.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "script_runtime/lua/lua_sjis_load.h"
#include "script_runtime/lua/lua_sjis_strings.h"
#include "script_runtime/lua/lua_source.h"

namespace {

// Values on the stack from `first` as one line: strings quoted with odd bytes in hex.
std::string describe(lua_State* L, int first) {
  // The loop only reads the stack and pushes nothing, so the top stays fixed while it runs. A
  // chunk that returns nothing gives an empty text, which differs from one returning nil ("nil")
  // or an empty string (a pair of quotes).
  std::string out;
  for (int i = first; i <= lua_gettop(L); ++i) {
    if (!out.empty()) out += ' ';
    // The type is asked before any conversion, because lua_tolstring turns a number on the stack
    // into a string in place. The number 12 therefore prints as 12 and the string '12' as "12",
    // and a library answering with the wrong one of the two is noticed.
    switch (lua_type(L, i)) {
      case LUA_TNIL: out += "nil"; break;
      case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "true" : "false"; break;
      case LUA_TNUMBER: {
        char buf[64];
        // Seventeen significant digits tell any two doubles apart, so a result such as 1/3 must
        // agree to the last bit. Whole numbers still print without a point: a length of 3 is just
        // 3.
        std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L, i));
        out += buf;
        break;
      }
      case LUA_TSTRING: {
        // The length comes from Lua and not from a terminating zero, so 'a\0b' is described in
        // full, as "a\x00b".
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        out += '"';
        for (size_t k = 0; k < n; ++k) {
          // Without the cast a lead byte such as 0x83 would be negative where char is signed, and
          // would be widened to FFFFFF83 when printed in hex.
          const unsigned char c = static_cast<unsigned char>(s[k]);
          // A backslash goes to the hex branch too, so ソ shows as \x83\x5C and a backslash in the
          // output always begins a byte in hex. A trail byte that is a printable letter stays a
          // letter: ア is \x83A. Quotes inside a string are not escaped, which is why results of %q
          // show two quotes in a row.
          if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
          } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
          }
        }
        out += '"';
        break;
      }
      // Tables, functions and the like give their type name alone. Their addresses would differ
      // between two states, and even between two runs, so they could not be compared.
      default: out += lua_typename(L, lua_type(L, i));
    }
  }
  return out;
}

// A Lua state with the standard libraries, and ours on top when asked.
class State {
 public:
  explicit State(bool sjis) : L_(luaL_newstate()) {
    // The standard libraries must come first: opened after the two installs, they would put Lua's
    // own functions back over the replacements.
    luaL_openlibs(L_);
    if (!sjis) return;
    installSjisStringLibrary(L_);
    installSjisLoaders(L_);
  }
  // Closing the state frees every string in it. What run returns is a std::string of its own, so
  // results may outlive the state.
  ~State() { lua_close(L_); }
  // Runs a chunk (through the Shift-JIS literal pass when asked) and describes what it returned,
  // or "error: " and the message.
  std::string run(const std::string& code, bool rewrite = false) {
    // Results or an error message left by the previous chunk are dropped, since describe starts at
    // index 1. Only the stack is cleared: a global set by one chunk would still be there for the
    // next, so the cases keep to locals.
    lua_settop(L_, 0);
    const std::string text = rewrite ? rewriteSjisLiterals(code) : code;
    // The leading = makes Lua use the name as it stands, so messages begin with "case:1:" in every
    // state. The null mode accepts both source text and precompiled chunks.
    int status = luaL_loadbufferx(L_, text.data(), text.size(), "=case", nullptr);
    // All results are kept, and as the stack held only the chunk, they begin at index 1. There is
    // no message handler, so an error message carries no traceback.
    if (status == LUA_OK) status = lua_pcall(L_, 0, LUA_MULTRET, 0);
    // An error object that is neither a string nor a number has no text, and lua_tostring gives
    // null for it; it is told as "?".
    if (status != LUA_OK) return std::string("error: ") + (lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?");
    return describe(L_, 1);
  }
  lua_State* get() const { return L_; }

 private:
  lua_State* L_;
};

}  // namespace

TEST(LuaStrings, AsciiTextGivesWhatLuaGives) {
  // There are no expected values here, so each case has to give the same answer in any state: no
  // addresses, times or random numbers. A call that is not last in a return list is cut to its
  // first value, so find with '^h' and then with '^e' on 'hello' gives "1 nil", not "1 1 nil".
  // Escapes are read twice, by C++ and then by Lua.
  static const char* const kCases[] = {
      // find and match
      "return string.find('hello world', 'o w')",
      "return string.find('hello', 'l+')",
      "return string.find('hello', 'l*', 1)",
      "return string.find('hello', '^h'), string.find('hello', '^e')",
      "return string.find('hello', 'o$'), string.find('hel$lo', 'l$l')",
      "return string.find('hello', '()ll()')",
      "return string.find('hello', '(h)(e)')",
      "return string.find('hello', '.-l')",
      "return string.find('hello', 'x*')",
      "return string.find('a.b', '.', 1, true), string.find('a+b', '+')",
      "return string.find('abc', 'b', -1), string.find('abc', 'b', -10), string.find('abc', '', 10)",
      "return string.find('abc', '', 4), string.find('abc', '', 3), string.find('', '')",
      "return string.find('f(a(b)c)', '%b()'), string.find('(((', '%b()')",
      "return string.find('THE (quick) fox', '%f[%a]%a+', 5)",
      "return string.find('hello hello', '(l+)o %a*%1')",
      "return string.match('  x', '^%s*()'), string.match('[a]', '[]]'), string.match('a-b', '[a-]+')",
      "return string.match('x', '[a-cx]'), string.match('abc', '[^a]+'), string.match('k=v', '(%w+)=(%w+)')",
      "return string.match('aaab', 'a-b'), string.match('aaa', 'a-b'), string.match('ab', 'a?b'), string.match('b', 'a?b')",
      "return string.match('a1b22', '%d+'), string.match('Abc', '%u%l*'), string.match('x%y', '%%')",
      "return string.match('hello', '(h)(.)'), string.match('hello', '()'), string.match('hello', '.-')",
      "return string.match('hello', 'l', 4), string.match('a\\0b', '%z'), string.match('a.b', '%.')",
      "return string.match(' \\t\\n', '%s+'), string.match('AbC', '%U'), string.match('a_1', '[%w_]+')",
      "return string.match('abc', '((a)(b))'), string.match('xyz', '[x-z]-$')",
      "return string.match(123, '2'), string.find(1e3, '0+')",
      // pattern errors
      "return string.find('a', '%')",
      "return string.find('a', '[a')",
      "return string.find('a', '[^')",
      "return string.find('a', '(a')",
      "return string.find('a', 'a)')",
      "return string.find('a', '%1')",
      "return string.find('aa', '(a)%2')",
      "return string.find('a', '%b')",
      "return string.find('a', '%fa')",
      "return string.find('a', string.rep('(', 40))",
      "return string.find(string.rep('a', 300), string.rep('a?', 300))",
      "return string.find(nil, 'a')",
      // gmatch
      "local r = {} for w in string.gmatch('one two  three', '%a+') do r[#r+1] = w end return table.concat(r, ',')",
      "local r = {} for p in string.gmatch('abc', '()') do r[#r+1] = p end return table.concat(r, ',')",
      "local r = {} for k, v in string.gmatch('k=v, a=b', '(%w+)=(%w+)') do r[#r+1] = k .. v end return table.concat(r, ',')",
      "local r = {} for w in string.gmatch('^a^a', '^a') do r[#r+1] = w end return table.concat(r, ',')",
      "local r = {} for w in string.gmatch('abc', 'x*') do r[#r+1] = '[' .. w .. ']' end return table.concat(r)",
      // gsub
      "return string.gsub('hello world', 'o', '0')",
      "return string.gsub('hello', '', '-')",
      "return string.gsub('hello world', '(%w+)', '<%1>')",
      "return string.gsub('abc', '%w', '%0%0'), string.gsub('abc', '%w', '%%')",
      "return string.gsub('abc', 'b', '%2')",
      "return string.gsub('abc', 'b', '%x')",
      "return string.gsub('abc', 'b', 'x%')",
      "return string.gsub('abc', '%w', {a = '1', b = true, c = false})",
      "return string.gsub('abc', '%w', {a = {}})",
      "return string.gsub('abc', '(%w)', function(c) if c == 'b' then return nil end return c:upper() .. 1 end)",
      "return string.gsub('abc', '()', function(p) return p end)",
      "return string.gsub('aaa', 'a', 'b', 2), string.gsub('aaa', 'a', 'b', -1), string.gsub('aaa', '^a', 'b')",
      "return string.gsub('abc', 'x-', ''), string.gsub('abc', 'b', 5)",
      "return string.gsub('abc', 'b', true)",
      "return string.gsub('abc', '(b)', '%1%1%0')",
      // case, reverse
      "return string.lower('AbC1!'), string.upper('aBc1!'), string.reverse('abc'), string.reverse('')",
      "return string.lower(12), string.upper()",
      // format
      "return string.format('%d|%5.2f|%x|%X|%o|%c|%i|%u', 3, 1/3, 255, 255, 8, 65, -7, 3)",
      "return string.format('%e|%g|%G|%E|%.3f|%+d|% d|%#x|%05d', 1e10, 0.1, 1e-20, 2.5, 2/3, 5, 5, 255, 42)",
      "return string.format('%q', 'a\"b\\\\c\\n\\0d\\1' .. '2\\r\\127')",
      "return string.format('%q', 1/3), string.format('%q', 7)",
      "return string.format('%s|%10s|%-10s|%.3s|%5.2s', 'x', 'a', 'b', 'abcdef', 'abc')",
      "return #string.format('%s', string.rep('x', 150)), string.format('%s', 'a\\0b')",
      "return string.format('%s %s %s %s', 1, 2.5, true, nil)",
      "return string.format('100%% %s', 'sure'), string.format('%c', 0), string.format('%a', 1)",
      "return string.format('%d', 3.5)",
      "return string.format('%d')",
      "return string.format('%y', 1)",
      "return string.format('%123d', 1)",
      "return string.format('%------d', 1)",
      "return string.format('%x', -1)",
      "return string.format('%d', 2^63)",
      "return string.format('%', 1)",
      "return string.format('%5', 1)",
      "return string.format('%s', setmetatable({}, {__tostring = function() return 'T' end}))",
      "return ('%d-%s'):format(4, 'x'), ('abc'):upper(), ('AB'):find('B')",
      // compiling inside the state
      "return load('return 1 + 1')(), load('x =', 'name'), load('syntax error here')",
      "local parts = {'return ', '4', ''} local i = 0 return load(function() i = i + 1 return parts[i] end)()",
      "return load(function() return {} end), load(function() error('no') end)",
      "return load('return x', 'n', 't', {x = 5})(), load('return 1', 'n', 'b')",
      "return loadstring('return 7')(), load(string.dump(function() return 9 end))()",
      "return loadfile('/nonexistent/file.lua')",
      "return pcall(dofile, '/nonexistent/file.lua')",
  };
  State stock(false), ours(true);
  // A failure is a text as well, so a case that raises an error passes when both states raise it
  // with the same words and the same position. The code is plain ASCII and needs no literal pass.
  for (const char* code : kCases) EXPECT_EQ(ours.run(code), stock.run(code)) << code;
}

// The worked cases of the Shift-JIS rules. ア 0x83 0x41, イ 0x83 0x43, カ 0x83 0x4A, ソ 0x83 0x5C,
// ゾ 0x83 0x5D, ン 0x83 0x93, あ 0x82 0xA0.
TEST(LuaStrings, ShiftJisCases) {
  struct Case {
    // Lua reads this after C++ has taken its own escapes: '\\131\\n' arrives as '\131\n'. Byte 131
    // is 0x83, a lead byte, so the backslash after it is its trail and the n stays a letter,
    // giving 3 bytes.
    const char* code;
    // This is what describe prints, not the raw value. Positions from find are in bytes: in
    // 'xアアアy' the three characters fill bytes 2 to 7, hence "2 7". Comments, unlike strings, close
    // by plain bytes: in --[[ゾ] the trail byte 0x5D and the single ] together end the comment, so
    // the return after it runs.
    const char* expected;
  } cases[] = {
      // literals: a trail backslash and a trail ']' belong to their character
      {"return 'ソn', #'ソn'", "\"\\x83\\x5Cn\" 3"},
      {"return \"ソ\"", "\"\\x83\\x5C\""},
      {"return '\\131\\n'", "\"\\x83\\x5Cn\""},
      {"return '\\x83\\'", "\"\\x83\\x5C\""},
      {"return 'イ\\n'", "\"\\x83C\\x0A\""},
      {"return [[ゾ]]", "\"\\x83]\""},
      {"return [==[ゾ==]]==]", "\"\\x83]==]\""},
      {"return [[a]=]ゾ]]", "\"a]=]\\x83]\""},
      {"--[[ゾ] return 1", "1"},
      {"return 'ア' -- ゾ]]", "\"\\x83A\""},
      {"local s = [[ゾ\n]] local t = 'ソ\\n'\nreturn nil + #s", "error: case:3: attempt to perform arithmetic on a nil value"},
      // case, reverse and counting
      {"return string.lower('ア'), string.upper('ア'), string.lower('Aア')", "\"\\x83A\" \"\\x83A\" \"a\\x83A\""},
      {"return string.upper('a\\x83'), string.lower('\\x83' .. '\\x0AZ')", "\"A\\x83\" \"\\x83\\x0Az\""},
      {"return string.reverse('アイx'), string.reverse('x\\x83')", "\"x\\x83C\\x83A\" \"\\x83x\""},
      {"return string.len('アイカ'), string.mblen('アイカ'), string.mblen(''), string.mblen('a\\x83')", "6 3 0 2"},
      {"return string.mblen(string.char(0x83, 0x83, 0x41)), string.mblen('\\xF0\\x41')", "2 2"},
      // mbsub on three and on four double-byte characters
      {"return string.mbsub('アイカ', 2)", "\"\\x83C\\x83J\""},
      {"return string.mbsub('アイカ', 1, 1)", "\"\\x83A\""},
      {"return string.mbsub('アイカ', -1)", "\"\\x83A\\x83C\\x83J\""},
      {"return string.mbsub('アイカ', 2, 5)", "\"\\x83C\\x83\""},
      {"return string.mbsub('アイカ', 4, 6)", "\"\\x83A\\x83C\\x83J\""},
      {"return string.mbsub('アイカソ', 4, 5)", "\"\""},
      {"return string.mbsub('abc', 2), string.mbsub('abc', -2, -1), string.mbsub('abc', 3, 2)", "\"bc\" \"bc\" \"\""},
      // eachmbc
      {"local r = {} for c in eachmbc('aアb') do r[#r+1] = c end return #r, r[2]", "3 \"\\x83A\""},
      // patterns
      {"return string.find('xアアアy', 'ア+')", "2 7"},
      {"return string.match('アb', '^.b$'), string.match('アアア', '^(.*)ア$')", "\"\\x83Ab\" \"\\x83A\\x83A\""},
      {"return string.match('xカy', '[ア-ン]'), string.match('あ', '[ア-ン]'), string.match('イ', '[^ア]')",
       "\"\\x83J\" nil \"\\x83C\""},
      {"return string.match('x', '[a-cx]'), string.match('-a', '[a-]+')", "\"x\" \"-a\""},
      {"return string.match('アイ', 'ア?イ'), string.match('イ', 'ア?イ'), string.match('アアイ', 'ア-イ')",
       "\"\\x83A\\x83C\" \"\\x83C\" \"\\x83A\\x83A\\x83C\""},
      {"return string.match('ゾ]', '[ゾ]]'), string.match('ゾ', '[%ゾ]')", "\"\\x83]]\" nil"},
      {"return string.find('アx', 'A', 1, true), string.find('アx', 'A.')", "2 nil"},
      {"return string.find('アx', 'x', 2), string.find('アx', '.', 2)", "3 2 2"},
      {"return string.gsub('アいu', 'x-', '')", "\"\\x83A\\x82\\xA2u\" 4"},
      {"return string.find('abc', 'x-y')", "nil"},
      {"return string.gsub('アイ', '', '-')", "\"-\\x83A-\\x83C-\" 3"},
      {"local r = {} for p in string.gmatch('アイ', '()') do r[#r+1] = p end return table.concat(r, ',')",
       "\"1,3,5\""},
      {"return string.gsub('アイ', '.', '[%0]')", "\"[\\x83A][\\x83C]\" 2"},
      {"return string.match('ア', '%a'), string.match('ア', '%A')", "nil \"\\x83A\""},
      // %q leaves a trail backslash, and the text reads back the same
      {"return load('return \"ソ\"')(), load(function() return nil end)", "\"\\x83\\x5C\" function"},
      {"local q = string.format('%q', 'ソ\\\\') return q, load('return ' .. q)()", "\"\"\\x83\\x5C\\x5C\\x5C\"\" \"\\x83\\x5C\\x5C\""},
  };
  State ours(true);
  for (const Case& c : cases) EXPECT_EQ(ours.run(c.code, true), c.expected) << c.code;
}

// The literal pass as the file loader runs it, piece by piece as Lua's compiler reads: whatever the
// pieces' size, together they are the whole pass's text, literals rewritten whole (a piece never
// ends inside one), and the pieces stop at the end.
TEST(LuaStrings, TheLiteralPassInPiecesGivesTheWholeText) {
  std::string source;
  // Forty repetitions let the ends of pieces fall at many different places in the literals and
  // comments. The text is only compared, never compiled.
  for (int i = 0; i < 40; ++i)
    source += "local s" + std::to_string(i) + " = 'ソn' .. [[a]=]ゾ]] .. \"\\x83\\\\\" -- ゾ]]\n--[[ゾ] x = [==[ゾ==]]==]\n";
  const std::string whole = rewriteSjisLiterals(source);
  // If the pass changed nothing, pieces that merely handed the source through would also satisfy
  // the comparison below.
  ASSERT_NE(whole, source) << "nothing to rewrite";
  for (const size_t size : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(4096)}) {
    SCOPED_TRACE(size);
    // The object remembers how far it has read, so each size starts with a new one.
    SjisLiteralPieces pieces(source);
    std::string joined;
    int count = 0;
    // An empty piece means the end. Each piece is appended before the next is asked for, so its
    // view need not stay valid any longer. The count is a guard against pieces that never end: the
    // source is about 3 KB, so even pieces of one byte stay far below it.
    for (std::string_view piece; !(piece = pieces.next(size)).empty() && count < 100000; ++count) joined += piece;
    EXPECT_EQ(joined, whole);
    // A size as large as the whole text may rightly give it in one piece, so only smaller sizes
    // have to give several.
    if (size < whole.size()) {
      EXPECT_GT(count, 1);
    }
    // Asking again after the end must still give an empty piece, not start over.
    EXPECT_TRUE(pieces.next(size).empty());
  }
}
