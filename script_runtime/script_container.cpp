// Reading "script.dat", unpacking scripts into slots, cutting lines and statements, and the scan
// for labels and text blocks that runs over every script at start-up.
#include "script_runtime/script_container.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/convert.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "platform/os/file_system.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/machine_life.h"
#include "core/archive_writer.h"
#include "core/game_title.h"
#include "core/inflate_limit.h"

// Turns script.dat into an index, a label table, text-block flags and lines of tokens. loadLabel
// must come first: it sets the key, checks the index and then passes each script through
// readScript and scanLabels. readScript unscrambles and inflates one entry into the shared file
// buffer, and splitLines hands each line to addScriptLine, which cuts it with splitStatements and
// stores copies in the slot. The buffer is reused by the next read, so nothing may keep pointers
// into it.
uint64_t g_qwScriptKey = 0;
int g_bScriptIndexLoaded = 0;
std::unordered_map<uint32_t, BoundFunction> g_mapFuncBind;

namespace {

using File = FilePtr;

// The top byte is made unsigned before its shift, since 0x80 << 24 does not fit a signed int.
uint32_t readLe32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint64_t readLe64(const unsigned char* p) { return readLe32(p) | uint64_t(readLe32(p + 4)) << 32; }

std::string containerPath() { return std::string(g_szBaseDir) + "script.dat"; }

File openContainer(const char* caller) {
  File f(platform::openStream(containerPath(), "rb"));
  if (!f) errord((std::string(caller) + "\nscript.dat " + std::strerror(errno)).c_str(), 1);
  return f;
}

bool isWordChar(unsigned char c) {
  // The range that starts at '@' takes in that sign along with the capitals that follow it.
  return c == '.' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Index just past the ')' that closes the first '(' at or after `from`; npos when none closes it.
size_t findClosingParen(std::string_view p, size_t from) {
  // Depth tells the outer pair from inner ones: in "(a(b)c) x" it goes 1, 2, 1, 0 and the result
  // is 7. A ')' before the first '(' is ignored.
  size_t open = std::string::npos;
  int depth = 0;
  for (size_t i = from; i < p.size(); ++i) {
    if (isSjisLead(p[i])) {
      ++i;
      continue;
    }
    if (p[i] == '(') {
      if (open == std::string::npos) open = i;
      ++depth;
    } else if (p[i] == ')' && depth > 0 && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Runs while lines are split, so these names are registered before the statement itself is
// executed. Splitting a defsub line again sets its entry back to 0.
void bindLoadTimeWords(uint32_t wordKey, std::string_view rest) {
  static const uint32_t kDefsub = crc32_hash("defsub");
  static const uint32_t kFuncLua = crc32_hash("funcLua");
  static const uint32_t kFuncSqu = crc32_hash("funcSqu");
  if (wordKey == kDefsub) {
    g_mapDefsub[crc32Key(trimBlanks(rest))] = 0;
  } else if (wordKey == kFuncLua || wordKey == kFuncSqu) {
    std::vector<std::string> parts = splitArgs(rest.data(), rest.size(), ',');
    if (!parts.empty()) g_mapFuncBind.try_emplace(crc32Key(parts[0]));
  }
}

// One piece of a statement line (step 3 of the splitter); remainders of if/elseif/else loop here.
// The piece is walked by offset, so a line chaining many of them splits in linear time.
void addStatements(ScriptLine& line, std::string_view piece, bool remainder) {
  static const uint32_t kIf = crc32_hash("if");
  static const uint32_t kElseif = crc32_hash("elseif");
  static const uint32_t kElse = crc32_hash("else");
  for (;;) {
    // A first piece gives its first character to the word untested, so that word is never empty. A
    // remainder is tested from its start and may give an empty word with everything in the
    // arguments.
    size_t w = remainder ? 0 : (piece.empty() ? 0 : 1);
    while (w < piece.size() && isWordChar(static_cast<unsigned char>(piece[w]))) ++w;
    std::string_view word = piece.substr(0, w);
    uint32_t key = crc32Key(word);
    size_t restStart;  // where the remainder starts, or npos when there is none
    std::string_view args;
    if (key == kIf || key == kElseif) {
      size_t close = findClosingParen(piece, w);
      if (close == std::string::npos) {
        restStart = piece.size();
      } else {
        args = piece.substr(w, close - w);
        // One character after the ')' is passed over as separator. "if (1) end" has close = 6 and
        // restStart = 7, giving the tokens "if", " (1)", "end" and "". With ')' last, restStart
        // lies past the end, which the check below catches before any substr.
        restStart = close + 1;
      }
    } else if (key == kElse) {
      restStart = w + 1;
    } else {
      args = piece.substr(w);
      bindLoadTimeWords(key, args);
      line.emplace_back(word);
      line.emplace_back(args);
      return;
    }
    line.emplace_back(word);
    line.emplace_back(args);
    if (restStart >= piece.size()) {
      piece = {};
    } else {
      while (restStart < piece.size() && (piece[restStart] == ' ' || piece[restStart] == '\t')) ++restStart;
      piece = piece.substr(restStart);
    }
    if (piece.empty()) {
      // The empty pair stands in for the missing statement, so if, elseif and else are each
      // followed by a pair.
      line.emplace_back();
      line.emplace_back();
      return;
    }
    remainder = true;
  }
}

}  // namespace

// Numbers start at 1, and a CR before the LF stays in the line. "a\nbc" makes two calls, but
// "a\nb" only one, because an unterminated rest needs two bytes.
void splitLines(const char* text, int length, LineCallback callback, void* context) {
  int start = 0, number = 1;
  for (int i = 0; i < length; ++i) {
    if (isSjisLead(text[i])) {
      ++i;
    } else if (text[i] == '\n') {
      callback(context, text + start, i - start, number++);
      start = i + 1;
    }
  }
  if (length - start >= 2) callback(context, text + start, length - start, number);
}

namespace {
void appendLine(void* context, const char* line, int length, int) {
  std::string& out = *static_cast<std::string*>(context);
  out.append(line, size_t(length));
  out += '\n';
}
}  // namespace

std::string rebuildScriptLines(const char* text, int length) {
  std::string out;
  // The extra byte is for the LF that an unterminated last line gains.
  out.reserve(size_t(length > 0 ? length : 0) + 1);
  splitLines(text, length, appendLine, &out);
  return out;
}

bool readMachineFile(const char* path, std::string& text) {
  std::string file;
  if (!loadFileString(path, file) || machineRunEnding()) return false;
  {
    // The inner block closes the pass and frees the raw file before the end is asked about again.
    // A false result can therefore come with text already filled.
    platform::CuttableWork pass;
    text = rebuildScriptLines(file.data(), int(file.size()));
    file = std::string();
  }
  return !machineRunEnding();
}

void splitStatements(ScriptLine& line, const char* text, int length) {
  // A line that does not begin with a letter stays one whole token, colons included, so label and
  // text lines are never cut into statements.
  if (length <= 0 || !isAsciiLetter(static_cast<unsigned char>(text[0]))) {
    line.emplace_back(text, size_t(length < 0 ? 0 : length));
    return;
  }
  for (const std::string& piece : splitArgsVector(text, size_t(length), ':')) {
    if (!piece.empty()) addStatements(line, piece, false);
  }
}

bool addScriptLine(ScriptSlot& slot, const char* line, int length, int) {
  // Being static, the list serves one line at a time; its contents are gone at the next call.
  static ScriptLine tokens;  // reused: loading allocates nothing per line
  tokens.clear();
  // An empty line keeps no token at all; the main loop and the label scan take it as empty.
  if (length > 0) splitStatements(tokens, line, length);
  return slot.addLine(tokens);
}

bool isCommentLine(std::string_view line) {
  return line.starts_with(';') || line.starts_with("//");
}

// Sorts lines by their first character: letters, comments and empty lines are skipped, '*'
// declares a label, and anything else opens a text block recorded under its first line's index,
// counted from 0.
int scanLabels(uint64_t id, const ScriptSlot& slot, std::unordered_map<uint32_t, ScriptLabel>& labels,
               std::unordered_map<uint64_t, std::string>& names, ReadFlagMap& readFlags) {
  const std::string display = scriptDisplayName(id);
  for (size_t i = 0; i < slot.size(); ++i) {
    const std::string_view t = slot[i].empty() ? std::string_view() : slot[i][0];
    if (t.empty() || isAsciiLetter(static_cast<unsigned char>(t[0])) || isCommentLine(t)) continue;
    if (t[0] != '*') {
      readFlags.emplace(int(i), 0);
      while (i + 1 < slot.size() && !slot[i + 1].empty() && !slot[i + 1][0].empty()) ++i;
      continue;
    }
    size_t end = 1;
    bool bad = false;
    while (end < t.size()) {
      unsigned char c = static_cast<unsigned char>(t[end]);
      if (c == ':' || c == '/' || c == ' ' || c == '\t') break;
      // A lead byte at the very end moves end one past the text, which is why the name's length
      // below is limited with min.
      if (isSjisLead(char(c))) end += 2;
      else if (isCharClass(kClassLabel, char(c))) end += 1;
      else {
        bad = true;
        break;
      }
    }
    std::string position = display + "[" + itos10(int(i) + 1) + "] " + std::string(t);
    if (bad) {
      errord((position + " ※ラベル名が不正です").c_str(), 1);
      return 0;
    }
    std::string name(t.substr(1, std::min(end, t.size()) - 1));
    uint32_t key = crc32Key(name);
    // loadLabel passes one map for the whole container, so a name must be unique across scripts,
    // not just within its own.
    if (labels.count(key)) {
      errord((position + " ※ラベルが重複しています").c_str(), 1);
      return 0;
    }
    labels.emplace(key, ScriptLabel{name, id, int(i)});
  }
  names[id] = scriptHashedName(id);
  return 1;
}

// Lines are added to whatever the slot holds, so the caller passes an empty one. Returns 1, or 0
// after reporting an error.
int readScript(uint64_t id, ScriptSlot& slot) {
  auto it = g_mapScriptIndex.find(id);
  if (!g_bScriptIndexLoaded || it == g_mapScriptIndex.end()) {
    errord((scriptDisplayName(id) + ": スクリプトファイルハッシュが不正です").c_str(), 1);
    return 0;
  }
  const ArchiveEntry& e = it->second;
  File f = openContainer("readScript");
  if (!f) return 0;
  std::vector<unsigned char> data;
  try {
    data.resize(e.size);
  } catch (const std::bad_alloc&) {
    errord("スクリプトのメモリを確保出来ませんでした", 1);
    return 0;
  }
  if (std::fseek(f.get(), long(e.offset), SEEK_SET) != 0 ||
      std::fread(data.data(), 1, data.size(), f.get()) != data.size()) {
    errord((scriptDisplayName(id) + ": スクリプトの読み込みに失敗しました").c_str(), 1);
    return 0;
  }
  f.reset();
  // The key mixes the script's id with the title's key, so equal scripts under different paths are
  // stored differently.
  scrambleScriptWords(data.data(), e.size, uint32_t(id) ^ uint32_t(g_qwScriptKey));
  // The unpacked size is the inflate limit, but never more than the stored stream can give: a
  // forged size must not reserve gigabytes for a few bytes of script.
  const uint32_t limit = uint32_t(std::min<uint64_t>(e.origSize, maxInflatedSize(e.size)));
  // Doubled in 64 bits: a limit of 0x90000000 gives 0x120000000, which is capped, where 32 bits
  // would wrap to 0x20000000, less than the limit itself.
  uint64_t want = uint64_t(limit) * 2;
  char* buffer = reserveFileMemory(want > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(want));
  if (!buffer && limit > 0) {
    errord("スクリプトのメモリを確保出来ませんでした", 1);
    return 0;
  }
  // A limit of 0 still inflates: a stream that holds a script then fails, as it must.
  char none = 0;
  // Goes in as the room zlib may fill and comes back as the bytes written.
  uLongf produced = limit;
  if (uncompress(reinterpret_cast<Bytef*>(buffer ? buffer : &none), &produced, data.data(), uLong(data.size())) !=
      Z_OK) {
    errord((scriptDisplayName(id) + ": スクリプトの読み込みに失敗しました").c_str(), 1);
    return 0;
  }
  std::string name = scriptDisplayName(id);
  std::strncpy(g_szErrorCmd, name.c_str(), sizeof g_szErrorCmd - 1);
  // strncpy writes no NUL when the name fills the buffer.
  g_szErrorCmd[sizeof g_szErrorCmd - 1] = 0;
  // Split over what zlib produced, never over the size the index claims.
  struct Load {
    ScriptSlot* slot;
    bool ok;
  } load{&slot, true};
  splitLines(buffer, int(produced),
             [](void* ctx, const char* line, int len, int number) {
               auto* l = static_cast<Load*>(ctx);
               // splitLines cannot be stopped from its callback, so after a failure the remaining
               // lines are just passed over.
               if (l->ok) l->ok = addScriptLine(*l->slot, line, len, number);
             },
             &load);
  if (!load.ok) {
    slot.clear();
    errord((scriptDisplayName(id) + ": スクリプトの読み込みに失敗しました").c_str(), 1);
    return 0;
  }
  return 1;
}

int loadLabel() {
  File f = openContainer("loadLabel");
  if (!f) return 0;
  // Set before the scripts are read, because readScript refuses to run without it.
  g_bScriptIndexLoaded = 1;
  g_qwScriptKey = crc64Key(gameTitle());
  std::fseek(f.get(), 0, SEEK_END);
  long fileSize = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_SET);
  unsigned char head[4];
  // A failed ftell gives -1 and is refused here too.
  if (fileSize < 4 || std::fread(head, 1, 4, f.get()) != 4) {
    errord("script.dat は不正なファイルです", 1);
    return 0;
  }
  uint64_t count = readLe32(head) ^ kArchiveCountMask;
  // The 64-bit product cannot wrap, so a count too large for the file is refused before the table
  // is allocated.
  if (count * kArchiveRecordSize > uint64_t(fileSize) - 4) {
    errord("script.dat は不正なファイルです", 1);
    return 0;
  }
  std::vector<unsigned char> table(size_t(count) * kArchiveRecordSize);
  if (std::fread(table.data(), 1, table.size(), f.get()) != table.size()) {
    errord("script.dat は不正なファイルです", 1);
    return 0;
  }
  f.reset();
  g_mapScriptIndex.clear();
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = table.data() + i * kArchiveRecordSize;
    uint64_t id = readLe64(p);
    uint32_t lo = uint32_t(id);
    ArchiveEntry e;
    // This byte and the three numbers after it are masked with the id's low bits. With a low half
    // of 0x10, an offset of 25 is stored as 9, and the same XOR gives 25 again.
    e.scrambled = uint8_t(p[8] ^ uint8_t(id));
    e.offset = readLe32(p + 9) ^ lo;
    e.size = readLe32(p + 13) ^ lo;
    e.origSize = readLe32(p + 17) ^ lo;
    // Summed in 64 bits. This also bounds the memory readScript asks for by the file's size.
    if (uint64_t(e.offset) + e.size > uint64_t(fileSize)) {
      errord((scriptDisplayName(id) + ": スクリプトファイルハッシュが不正です").c_str(), 1);
      return 0;
    }
    g_mapScriptIndex[id] = e;
  }
  for (const auto& [id, entry] : g_mapScriptIndex) {
    // The slot dies with each pass, so the scan holds one split script at a time.
    ScriptSlot temporary;
    if (!readScript(id, temporary)) return 0;
    if (!scanLabels(id, temporary, g_mapLabel, g_mapScriptName, g_mapScriptInfo[id])) return 0;
  }
  return 1;
}

char* reserveFileMemory(uint32_t n) {
  // Grows only: after 100 bytes a request for 60 keeps the block, while one for 200 frees it
  // first, contents and all. A failure leaves size 0, so the next nonzero request tries again.
  if (g_nFileMemorySize < n) {
    freeMemory(g_pFileMemory);
    g_pFileMemory = allocateFileMemory(n);
    g_nFileMemorySize = g_pFileMemory ? n : 0;
  }
  return reinterpret_cast<char*>(g_pFileMemory);
}

bool scriptIndexHas(uint64_t id) { return g_mapScriptIndex.count(id) != 0; }
void clearScriptIndex() {
  g_mapScriptIndex.clear();
  // With the flag down, readScript reports an error until loadLabel has run again.
  g_bScriptIndexLoaded = 0;
}
