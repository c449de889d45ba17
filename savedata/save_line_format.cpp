// Writing and reading one save-state line by its description: the values in their forms, the
// blanks after the commas, and the "+" extensions after the values older saves have.
#include "savedata/save_line_format.h"

#include <algorithm>

#include "core/sjis.h"
#include "core/format_text.h"

namespace {

// Turns a set of indexed values into one text line and back, both steered by the same
// SaveLineFormat. A SaveLineWriter is filled through its setters, then appendTo drops trailing
// fallbacks and prints the rest; SaveLine does its splitting in the constructor and afterwards
// only answers lookups by index. Both keep a reference to the format, so it must outlive them.
constexpr char kExtensionMark = '+';

bool isExtension(const std::string& piece) {
  const std::string_view trimmed = trimBlanks(piece);
  return !trimmed.empty() && trimmed.front() == kExtensionMark;
}

}  // namespace

SaveLineWriter::SaveLineWriter(const SaveLineFormat& format) : format_(format), values_(format.count) {}

SaveLineWriter& SaveLineWriter::text(size_t i, std::string value) {
  if (i < values_.size()) values_[i].text = std::move(value), values_[i].set = true;
  return *this;
}

SaveLineWriter& SaveLineWriter::number(size_t i, int64_t value) {
  if (i < values_.size()) values_[i].number = value, values_[i].set = true;
  return *this;
}

SaveLineWriter& SaveLineWriter::real(size_t i, double value) {
  if (i < values_.size()) values_[i].real = value, values_[i].set = true;
  return *this;
}

// An unset number prints its fallback, unset text prints nothing and an unset real 0. Numbers are
// cut to 32 bits, so -1 in a Hex field comes out as FFFFFFFF.
std::string SaveLineWriter::formatted(size_t i) const {
  const Value& v = values_[i];
  const int64_t number = v.set ? v.number : format_.fields[i].fallback;
  switch (format_.fields[i].form) {
    case SaveForm::Text: return v.text;
    case SaveForm::Dec: return formatText("%d", int32_t(number));
    case SaveForm::Unsigned: return formatText("%lu", (unsigned long)uint32_t(number));
    case SaveForm::Hex: return formatText("%X", uint32_t(number));
    case SaveForm::Real: return formatText("%g", v.real);
  }
  return "";
}

bool SaveLineWriter::isFallback(size_t i) const {
  const Value& v = values_[i];
  if (!v.set) return true;
  switch (format_.fields[i].form) {
    case SaveForm::Text: return v.text.empty();
    case SaveForm::Real: return v.real == 0.0;
    default: return v.number == format_.fields[i].fallback;
  }
}

void SaveLineWriter::appendTo(std::string& out, const std::string& key) const {
  // Only the tail is trimmed, because values are found by position: a sound paused at frame 44100
  // with no delay or fade still writes +0,+0,+44100.
  size_t end = format_.count;
  while (end > format_.baseCount && isFallback(end - 1)) --end;
  out += key;
  out += '=';
  for (size_t i = 0; i < end; ++i) {
    if (i > 0) out += format_.fields[i].blank ? ", " : ",";
    if (i >= format_.baseCount) out += kExtensionMark;
    out += formatted(i);
  }
  out += '\n';
}

SaveLine::SaveLine(const SaveText& save, const std::string& key, const SaveLineFormat& format)
    : format_(format), exists_(save.has(key)) {
  std::vector<std::string> pieces = save.plainPieces(key);
  std::vector<std::string> extensions;
  if (format.count > format.baseCount) {
    // Peeling from the back stops at the first piece without a plus or once baseCount pieces are
    // left, so base values stay put.
    while (pieces.size() > format.baseCount && isExtension(pieces.back())) {
      const std::string_view trimmed = trimBlanks(pieces.back());
      extensions.insert(extensions.begin(), std::string(trimBlanks(trimmed.substr(1))));
      pieces.pop_back();
    }
  }
  // Must follow the peeling: with the extensions gone, surplus pieces can be put down to commas in
  // the text.
  if (format.commaText >= 0) pieces = joinPiecesAt(std::move(pieces), size_t(format.commaText), format.baseCount);
  for (std::string& piece : pieces) piece = std::string(trimBlanks(piece));
  // Counted before the resize pads the list, since has() must tell a missing value from an empty
  // one.
  baseSize_ = std::min(pieces.size(), format.baseCount);
  extensionCount_ = std::min(extensions.size(), format.count - format.baseCount);
  pieces.resize(format.baseCount);
  pieces.insert(pieces.end(), extensions.begin(), extensions.begin() + long(extensionCount_));
  values_ = SaveValues(std::move(pieces));
}

bool SaveLine::has(size_t i) const {
  return i < format_.baseCount ? i < baseSize_ : i - format_.baseCount < extensionCount_;
}

int64_t SaveLine::number(size_t i) const {
  if (i >= format_.count) return 0;
  // A sound line without its second volume gives 100 here, not 0.
  if (i >= format_.baseCount && !has(i)) return format_.fields[i].fallback;
  switch (format_.fields[i].form) {
    case SaveForm::Dec: return values_.dec(i);
    case SaveForm::Unsigned: return values_.udec(i);
    case SaveForm::Hex: return values_.hex(i);
    default: return 0;
  }
}
