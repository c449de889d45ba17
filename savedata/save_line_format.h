// One description per save-state line of its values (their order, how each is written: decimal,
// unsigned, hexadecimal, real or text, and where a blank follows the comma), which the writer and
// the reader of the line share, so that the two cannot take a value in different bases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "savedata/save_state_text.h"

enum class SaveForm : uint8_t {
  Text,      // as it is
  Dec,       // "%d" of an int32
  Unsigned,  // "%lu" of a uint32
  Hex,       // "%X" of a uint32
  Real,      // "%g"
};

struct SaveField {
  size_t index;  // its place in the line, checked against the table's order
  SaveForm form;
  bool blank;        // written after ", " instead of ","
  int64_t fallback;  // an extension's value when a line goes without it
};

// Values from baseCount on are extensions, which older saves do not have. Each is written with a
// "+" in front, and only up to the last one that differs from its fallback: a line that needs none
// is written as older builds wrote it, and a reader takes the "+" values at the end of a line as its
// extensions (the line of an older save ends in a plain number).
struct SaveLineFormat {
  const SaveField* fields;
  size_t count;
  size_t baseCount;
  // The text value that takes back the pieces a comma in it split off (the writer puts texts
  // unquoted); none when negative.
  int commaText;
};

// Whether the table lists its fields in index order (for static_assert).
template <size_t N>
constexpr bool fieldsInOrder(const SaveField (&fields)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (fields[i].index != i) return false;
  return true;
}

// The values of one line, set by index in the form the description gives them, then written.
class SaveLineWriter {
 public:
  explicit SaveLineWriter(const SaveLineFormat& format);
  SaveLineWriter& text(size_t i, std::string value);
  SaveLineWriter& number(size_t i, int64_t value);  // Dec, Unsigned and Hex values
  SaveLineWriter& real(size_t i, double value);
  // Appends key, "=", the values and "\n".
  void appendTo(std::string& out, const std::string& key) const;

 private:
  struct Value {
    std::string text;
    int64_t number = 0;
    double real = 0.0;
    bool set = false;
  };
  std::string formatted(size_t i) const;
  bool isFallback(size_t i) const;
  const SaveLineFormat& format_;
  std::vector<Value> values_;
};

// One line read by its description; a value the line lacks reads as 0, "" or an extension's
// fallback.
class SaveLine {
 public:
  SaveLine(const SaveText& save, const std::string& key, const SaveLineFormat& format);
  bool exists() const { return exists_; }
  // Whether the line holds value i.
  bool has(size_t i) const;
  const std::string& text(size_t i) const { return values_.text(i); }
  int64_t number(size_t i) const;  // read in the value's own form
  float real(size_t i) const { return values_.real(i); }          // finite, within +-1e7
  int32_t percent(size_t i) const { return values_.percent(i); }  // a real scale in whole percent

 private:
  const SaveLineFormat& format_;
  bool exists_ = false;
  size_t baseSize_ = 0, extensionCount_ = 0;
  SaveValues values_;  // the base values (missing ones empty), then the extensions
};
