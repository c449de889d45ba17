// The text-line buffer. Lines keep their bytes exactly as read, so an unchanged buffer saves back
// byte for byte; the line feeds the editing commands add follow the loaded file's encoding.
#include "script_runtime/text_buffer.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <cerrno>
#include <cstring>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "core/sjis.h"

// Holds one text file in memory as a vector of lines, each still carrying its own line-end bytes.
// Loading splits the file's bytes and records the encoding; the editing commands then change
// elements of the vector, and saving simply joins a range of them again. The vector and the
// encoding are shared by all these commands, and the encoding stays as the last successful load
// set it, even after the lines are cleared. Line numbers given to the get, set and insert commands
// count from 1, while the save range counts from 0.
std::vector<std::string> g_vecTextLines;
int g_nTextEncoding = 0;

namespace {

const char* const kBadLine = "行数の指定が範囲を超えています";

// The UTF-16 forms contain a zero byte, so the length 2 must be given or the string would end
// there. They are a bare line feed without a carriage return, and match the byte pairs
// splitTextLines looks for.
std::string lineFeed() {
  switch (g_nTextEncoding) {
    case 1: return std::string("\x0A\x00", 2);
    case 2: return std::string("\x00\x0A", 2);
    default: return "\r\n";
  }
}

// A 1-based line of the buffer; reports and gives -1 when there is none.
int lineIndex(int32_t line) {
  // The check for less than 1 comes first, so a negative number never reaches the conversion to
  // size_t, where it would become huge.
  if (line < 1 || size_t(line) > g_vecTextLines.size()) {
    errorc(kBadLine, 1);
    return -1;
  }
  return line - 1;
}

// stdio modes that write: w or a, then at most two of b, t and +.
bool isWriteMode(const std::string& mode) {
  if (mode.empty() || mode.size() > 3 || (mode[0] != 'w' && mode[0] != 'a')) return false;
  // The search starts at 1, after the mode letter: "wb" and "a+" pass, "rb" fails on its first
  // letter and "wx" on its second.
  return mode.find_first_not_of("bt+", 1) == std::string::npos;
}

}  // namespace

std::vector<std::string> splitTextLines(const std::string& bytes, int& encoding) {
  std::vector<std::string> lines;
  encoding = 0;
  // The byte-order bytes are only looked at, not removed: they stay at the front of the first line
  // and so return to the file on saving.
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) encoding = 1;
  else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) encoding = 2;
  size_t start = 0;
  if (encoding == 0) {
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\n') {
        lines.push_back(bytes.substr(start, i + 1 - start));
        start = ++i;
        continue;
      }
      // A double-byte character is stepped over whole, so its second byte is never examined as a
      // line feed. A lead byte at the very end counts as one byte.
      i += isSjisLead(bytes[i]) && i + 1 < bytes.size() ? 2 : 1;
    }
  } else {
    const char lo = encoding == 1 ? '\x0A' : '\x00';
    const char hi = encoding == 1 ? '\x00' : '\x0A';
    // UTF-16 is read in steps of two from the start, so a 0A byte that belongs to two neighbouring
    // units is not taken for a line feed.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == lo && bytes[i + 1] == hi) {
        lines.push_back(bytes.substr(start, i + 2 - start));
        start = i + 2;
      }
    }
  }
  // Text after the last line feed becomes a line without one: "a\r\nb" gives "a\r\n" and "b". A
  // file ending in a line feed gets no extra empty line, and an empty file gives no lines.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

void clearTextLines() { g_vecTextLines.clear(); }

void bodyLoadText(ScriptContext c) {
  setErrorCmd("loadText");
  std::string path = g_scriptBinding.getString(c, 1);
  std::string bytes;
  // A failed load leaves the buffer and the encoding as they were and sets no result.
  if (!loadFileString(path.c_str(), bytes)) return;
  g_vecTextLines = splitTextLines(bytes, g_nTextEncoding);
  g_scriptBinding.setInt(c, 2, int32_t(g_vecTextLines.size()));
}

void bodySaveText(ScriptContext c) {
  setErrorCmd("saveText");
  int n = argCount(c);
  std::string path = g_scriptBinding.getString(c, 1);
  const int32_t size = int32_t(g_vecTextLines.size());
  // Lines that do not exist are never written: the range is clamped to the buffer.
  int32_t first = std::max(n >= 2 ? g_scriptBinding.getInt(c, 2) : 0, 0);
  // The range runs from first up to but not including end, counted from 0: 2 and 5 write the third
  // to fifth lines. An empty range still writes, with no bytes.
  int32_t end = std::min(n >= 3 ? g_scriptBinding.getInt(c, 3) : size, size);
  std::string mode = n >= 4 ? g_scriptBinding.getString(c, 4) : "wb";
  PathParts parts;
  if (!parsePath(parts, path.c_str(), 0, '/')) return errorc("正常にパスが読み込めませんでした", 1);
  if (!createFolder(parts.folder.c_str())) return errorc(parts.folder + " フォルダを作成出来ませんでした", 1);
  if (!isWriteMode(mode)) return errorc(path + " " + std::strerror(EINVAL), 1);
  std::string bytes;
  for (int32_t i = first; i < end; ++i) bytes += g_vecTextLines[size_t(i)];
  // Cleared so that an older error is not reported for this write; if the write fails without
  // setting errno, EIO stands in.
  errno = 0;
  if (!writeBufferToFile(path.c_str(), bytes, mode.c_str())) errorc(path + " " + std::strerror(errno ? errno : EIO), 1);
}

void bodyGetText(ScriptContext c) {
  setErrorCmd("getText");
  int at = lineIndex(g_scriptBinding.getInt(c, 2));
  if (at < 0) return;
  const std::string& line = g_vecTextLines[size_t(at)];
  // A non-zero third argument returns the line's exact bytes, line end and zero bytes included.
  if (argCount(c) >= 3 && g_scriptBinding.getInt(c, 3) != 0) {
    g_scriptBinding.setStringLen(c, 1, line.data(), int(line.size()));
    return;
  }
  std::string_view kept = trimBlanks(std::string_view(line.c_str()));  // up to the first NUL byte
  g_scriptBinding.setStringLen(c, 1, kept.data(), int(kept.size()));
}

void bodySetText(ScriptContext c) {
  setErrorCmd("setText");
  int at = lineIndex(g_scriptBinding.getInt(c, 2));
  if (at < 0) return;
  std::string line = argText(c, 1);
  if (g_scriptBinding.getInt(c, 3) != 0) line += lineFeed();
  g_vecTextLines[size_t(at)] = std::move(line);
}

void bodyInsertText(ScriptContext c) {
  setErrorCmd("insertText");
  int at = lineIndex(g_scriptBinding.getInt(c, 2));
  if (at < 0) return;
  std::string line = argText(c, 1);
  if (g_scriptBinding.getInt(c, 3) != 0) line += lineFeed();
  // The new line goes before the given one, which must exist; an empty buffer or the place after
  // the last line is reached through addText.
  g_vecTextLines.insert(g_vecTextLines.begin() + at, std::move(line));
}

void bodyAddText(ScriptContext c) {
  setErrorCmd("addText");
  std::string line;
  // The leading line feed is stored in the new element itself; the line before it is not touched.
  if (g_scriptBinding.getInt(c, 2) != 0) line += lineFeed();
  line += argText(c, 1);
  if (g_scriptBinding.getInt(c, 3) != 0) line += lineFeed();
  g_vecTextLines.push_back(std::move(line));
}

void bodySortText(ScriptContext c) {
  setErrorCmd("sortText");
  const int32_t size = int32_t(g_vecTextLines.size());
  int32_t first = g_scriptBinding.getInt(c, 1);
  int32_t last = g_scriptBinding.getInt(c, 2);
  int32_t flags = g_scriptBinding.getInt(c, 3);
  if (first < 0 || first > size || last < 0 || last > size) return errorc(kBadLine, 1);
  // Turns the 1-based, inclusive range into a half-open one from 0; 0 stands for the start or the
  // end of the buffer. In 10 lines, 2 and 4 give a = 1 and b = 4; with flag 2 they become 6 and 9,
  // the seventh to ninth lines.
  int32_t a = first == 0 ? 0 : first - 1;
  int32_t b = last == 0 ? size : last;
  // Descending order counts the lines from the end of the buffer.
  if (flags & 2) std::tie(a, b) = std::pair<int32_t, int32_t>(size - b, size - a);
  if (a >= b) return;
  auto from = g_vecTextLines.begin() + a;
  auto to = g_vecTextLines.begin() + b;
  if (flags & 4) {
    // With flag 4 the order follows folded copies, while the lines themselves are moved back
    // unchanged. Lines with equal keys may come out in any order, as std::sort is not stable.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (auto it = from; it != to; ++it) {
      std::string key = *it;
      foldKanaCase(key);
      keyed.emplace_back(std::move(key), std::move(*it));
    }
    if (flags & 2) std::sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first > y.first; });
    else std::sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < keyed.size(); ++i) *(from + long(i)) = std::move(keyed[i].second);
  } else if (flags & 2) {
    std::sort(from, to, std::greater<std::string>());
  } else {
    std::sort(from, to);
  }
  if (flags & 1) {
    // Neighbours are compared as whole lines, not by folded key, and only inside the sorted range.
    auto kept = std::unique(from, to);
    g_vecTextLines.erase(kept, to);
  }
}

void bodyClearText(ScriptContext c) {
  setErrorCmd("clearText");
  (void)c;
  clearTextLines();
}
