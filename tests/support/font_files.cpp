// A copy of an installed TrueType font under a family of its own.
#include "support/font_files.h"

#include <vector>

#include "platform/font/font_catalog.h"
#include "platform/os/byte_reader.h"

namespace {

// Rewrites a TrueType font in memory so that it answers to another family name and scale.
// renameFont walks the table directory of the input, patches the units per em in place, and
// appends a fresh name table built by nameTable, pointing the directory entry at it. Numbers are
// written big-endian, as the format stores them.
void putU16be(std::string& out, size_t at, uint32_t v) {
  out[at] = char(v >> 8);
  out[at + 1] = char(v);
}
void putU32be(std::string& out, size_t at, uint32_t v) {
  putU16be(out, at, v >> 16);
  putU16be(out, at + 2, v);
}
void appendU16be(std::string& out, uint32_t v) {
  out += char(v >> 8);
  out += char(v);
}

uint32_t tableChecksum(const std::string& table) {
  uint32_t sum = 0;
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word = 0;
    // Bytes past the end count as zero, so a five-byte table "ABCDE" sums 0x41424344 and
    // 0x45000000 to 0x86424344.
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < table.size() ? uint8_t(table[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// A format-0 'name' table naming family, style, full name and PostScript name, for Macintosh
// (Roman, ASCII) and Windows (Unicode BMP, English) readers.
std::string nameTable(const std::string& family) {
  const std::vector<std::pair<int, std::string>> names = {{1, family}, {2, "Regular"}, {4, family}, {6, family}};
  struct Record {
    int platform, encoding, language, id;
    std::string text;
  };
  std::vector<Record> records;
  for (const auto& [id, text] : names) records.push_back({1, 0, 0, id, text});
  // Windows records follow the Macintosh ones because name records are sorted by platform, then by
  // id.
  for (const auto& [id, text] : names) {
    std::string utf16;
    for (char c : text) {
      // A zero high byte makes UTF-16BE only of ASCII characters, so family has to be ASCII.
      utf16 += '\0';
      utf16 += c;
    }
    records.push_back({3, 1, 0x409, id, utf16});
  }
  std::string head, strings;
  appendU16be(head, 0);
  appendU16be(head, uint32_t(records.size()));
  // Strings start after the 6-byte header and the 12-byte records: with eight records, at 102.
  appendU16be(head, uint32_t(6 + 12 * records.size()));
  for (const Record& r : records) {
    // The last value is this text's offset within the strings, so it must be taken before the text
    // is appended.
    for (int v : {r.platform, r.encoding, r.language, r.id, int(r.text.size()), int(strings.size())})
      appendU16be(head, uint32_t(v));
    strings += r.text;
  }
  return head + strings;
}

}  // namespace

std::string installedFontFile(const std::string& family) {
  platform::FontFileMatch match;
  // A close substitute is refused, and so is a face that is not the first in its file.
  if (!platform::matchFontFamily(family, false, match) || !match.exactFamily || match.index != 0) return "";
  return match.file;
}

std::string renameFont(const std::string& bytes, const std::string& family, uint16_t unitsPerEm) {
  const ByteReader in(bytes.data(), bytes.size());
  uint32_t version = 0, tables = 0;
  if (!in.u32be(0, &version) || version != 0x00010000u || !in.u16be(4, &tables)) return "";
  std::string out = bytes;
  out.resize((out.size() + 3) & ~size_t(3), '\0');
  bool renamed = false, scaled = false;
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t record = 12 + 16 * size_t(i);
    const uint8_t* tag = in.at(record, 4);
    uint32_t offset = 0, length = 0;
    // Bounds are checked against the untouched input; out is never shorter, so the patches below
    // stay inside it.
    if (!tag || !in.u32be(record + 8, &offset) || !in.u32be(record + 12, &length) || !in.has(offset, length))
      return "";
    const std::string name(reinterpret_cast<const char*>(tag), 4);
    if (name == "head" && length >= 54) {
      putU16be(out, offset + 18, unitsPerEm);
      scaled = true;
    } else if (name == "name") {
      // The new table goes at the end; the old one stays unreferenced.
      const std::string table = nameTable(family);
      putU32be(out, record + 4, tableChecksum(table));
      putU32be(out, record + 8, uint32_t(out.size()));
      putU32be(out, record + 12, uint32_t(table.size()));
      out += table;
      // Padding keeps anything appended later on a four-byte boundary; the recorded length leaves
      // it out.
      out.resize((out.size() + 3) & ~size_t(3), '\0');
      renamed = true;
    }
  }
  return renamed && scaled ? out : "";
}
