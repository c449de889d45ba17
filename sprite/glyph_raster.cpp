// The font half of the text object: opening a face (a font file by path or beside the program, else
// an installed family through fontconfig), sizing it, the colour gradient, the coverage tables and
// the four glyph drawers (monochrome and anti-aliased, 16-bit A4R4G4B4 and 32-bit A8R8G8B8).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/font/font_catalog.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "platform/os/text_encoding.h"
#include "sprite/font_warmup.h"
#include "sprite/text_object.h"

// Turns character codes into pixels of a text target. openFont gets the face, setFontSize sizes it
// and derives the ascent, and setTextColor prepares the gradient rows; these must be done before
// drawing. drawGlyph renders a glyph to coverage bytes, stamps the shadow or outline in the edge
// colour, then lays the text over it. The four public drawers differ only in pixel format and in
// the monochrome flag. Anti-aliased drawing reads the coverage tables, so buildCoverageTables has
// to run before it.
int g_coverageUnion[256][256], g_coverageRatio[256][256];
int g_coverageUnion16[16][16], g_coverageRatio16[16][16];

namespace {

template <int Max, size_t N>
void buildTables(int (&unionTable)[N][N], int (&ratioTable)[N][N]) {
  for (int a = 0; a <= Max; ++a)
    for (int c = 0; c <= Max; ++c) {
      // The union is the alpha of coverage c laid over alpha a: with Max 255, 128 over 128 gives
      // 128 + 128 * 127 / 255 = 191.
      unionTable[a][c] = c == 0 ? a : c + a * (Max - c) / Max;
      // The ratio is the part a has in a union c, scaled to Max: 128 of 191 gives 255 * 128 / 191
      // = 170. Column 0 is set apart to avoid a division by zero.
      ratioTable[a][c] = c == 0 ? a : Max * a / c;
    }
}

// A ':' outside double-byte characters makes the name a path of its own.
bool holdsColon(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::isSjisLeadByte(static_cast<unsigned char>(name[i]))) {
      // The trail byte is skipped as well, since its value can fall in the lead-byte range and
      // would throw the pairing off.
      ++i;
      continue;
    }
    if (name[i] == ':') return true;
  }
  return false;
}

void reportFont(const std::string& text) { showErrorBox(text); }

bool initLibrary(FT_Library& library) {
  if (library) return true;
  if (FT_Init_FreeType(&library) == 0) return true;
  // Back to null, so that the next open tries again.
  library = nullptr;
  reportFont("FT_Init_FreeType");
  return false;
}

}  // namespace

std::string fontFilePath(const std::string& name) {
  // A name with a drive colon, or (here) an absolute path, is a path of its own.
  const std::string path = holdsColon(name) || platform::isAbsolutePath(name) ? name : g_szBaseDir + name;
  // An empty result means "not a font file" and sends openFont to the installed families. The
  // empty name is ruled out because it would stand for the base folder itself.
  return !name.empty() && platform::pathKind(path) == platform::PathKind::File ? path : std::string();
}

void buildCoverageTables() {
  // A function-local static is built once even when the warm-up thread and a text object arrive
  // together; the later caller waits until the tables are complete.
  static const bool built = [] {
    buildTables<255>(g_coverageUnion, g_coverageRatio);
    buildTables<15>(g_coverageUnion16, g_coverageRatio16);
    return true;
  }();
  (void)built;
}

// Closes the face but keeps the library, which the next openFont uses again.
void CString::closeFace() {
  if (face) FT_Done_Face(face);
  face = nullptr;
}

void CString::openFont() {
  closeFace();
  const std::string name = faceName;
  const std::string where = name + "," + std::to_string(fontSize);
  const std::string path = fontFilePath(name);
  if (!path.empty()) {
    if (!initLibrary(library)) return;
    const std::string os = platform::resolveOsPath(path);
    FT_Error e = FT_New_Face(library, os.c_str(), 0, &face);
    if (e != 0) {
      // A null face marks the failure: setFontSize and renderGlyph both return early on it.
      face = nullptr;
      reportFont((e == FT_Err_Unknown_File_Format ? "FT_Err_Unknown_File_Format " : "FT_New_Face ") + name);
    }
    return;
  }
  // An installed family; a name no installed face carries gets a Japanese face in its place, as
  // the system's font mapper would give one.
  platform::FontFileMatch match;
  const bool found = platform::matchFontFamily(platform::sjisToUtf8(name), bold != 0, match);
  // A first open may take a library with this very face opened at start-up (font_warmup.h).
  const bool warm = found && !library && takeWarmFace(match.file, match.index, &library, &face);
  // A warm face brings its own library, and both now belong to this object, so neither is created
  // here.
  if (!warm) {
    if (!initLibrary(library)) return;
    if (!found) {
      reportFont("CreateFontIndirect " + where);
      return;
    }
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
      face = nullptr;
      reportFont("OpenFaceByIndex 1 " + where);
      return;
    }
  }
  // renderGlyph looks characters up by Unicode value. The font-file branch returns earlier and
  // relies on the charmap FreeType selects by itself on opening.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
}

void CString::setFontSize() {
  if (!face) return;
  // Width 0 means the same as the height. A negative size is raised to 0 first, as the unsigned
  // cast would make it huge.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(fontSize, 0))) != 0) {
    reportFont(std::string("FT_Set_Pixel_Sizes ") + faceName + "," + std::to_string(fontSize));
    return;
  }
  const long ppem = face->size->metrics.y_ppem;
  const long upem = face->units_per_EM;
  // For an even upem the added term equals upem, so the result is one above the truncated
  // quotient: ppem 24, ascender 880 and upem 1000 give (21120 + 1000) / 1000 = 22. The fallback
  // metric is in 1/64 pixel, hence the shift by 6.
  ascent = upem > 0 ? static_cast<int>((ppem * face->ascender + 2 * (upem / 2)) / upem)
                    : static_cast<int>(face->size->metrics.ascender >> 6);  // a bitmap-only face
}

void CString::buildGradient() {
  auto build = [&](uint32_t (&rows)[256], int bits) {
    // Channels are cut to the target depth before interpolation, so the 16-bit rows step in 4-bit
    // levels.
    const int shift = 8 - bits;
    const int mask = (1 << bits) - 1;
    auto channel = [&](uint32_t colour, int at) { return static_cast<int>((colour >> at) & 0xFF) >> shift; };
    for (int i = 0; i < 256; ++i) {
      uint32_t packed = 0;
      for (int at : {16, 8, 0}) {
        const int t = channel(textColor, at), g = channel(gradColor, at);
        // Runs from the text colour at row 0 towards the gradient colour, which fills the rows
        // from fontSize on. With t = 255, g = 55 and size 20, row 10 gives 255 - 10 * 200 / 20 =
        // 155.
        const int v = i < fontSize && fontSize > 0 ? t - i * (t - g) / fontSize : g;
        packed = (packed << bits) | static_cast<uint32_t>(v & mask);
      }
      rows[i] = packed;
    }
  };
  build(gradientRows, 8);
  build(gradientRows16, 4);
}

void CString::setTextColor(uint32_t text, uint32_t gradient, uint32_t edge) {
  // Dropping the top byte lets drawGlyph compare text and gradient colours by their channels
  // alone.
  textColor = text & 0xFFFFFF;
  gradColor = gradient & 0xFFFFFF;
  edgeColor = edge & 0xFFFFFF;
  // The rows depend on fontSize too, so they fit only the size set at this moment.
  buildGradient();
}

// ---- Glyph drawing ----

namespace {

// One glyph as coverage bytes (0..255; monochrome glyphs 0 or 255), with its bitmap placement.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;
};

// Renders one character into g and returns false when there is no face or FreeType fails;
// drawGlyph then draws nothing.
bool renderGlyph(CString& t, int code, bool mono, Glyph& g) {
  FT_Face face = t.face;
  if (!face) return false;
  const FT_UInt index = FT_Get_Char_Index(face, sjisCharToUnicode(static_cast<uint16_t>(code)));
  // Anti-aliased text refuses embedded bitmaps so that the outline gets rendered in grey;
  // monochrome text may use them, and those skip the emboldening below.
  if (FT_Load_Glyph(face, index, mono ? FT_LOAD_DEFAULT : FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Embolden(&slot->outline, t.emboldenStrength[t.bold ? 1 : 0]);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  }
  const FT_Bitmap& b = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  // Sized to the glyph itself, so no glyph is too large for its scratch.
  g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
  const int step = b.pitch < 0 ? -b.pitch : b.pitch;
  for (int r = 0; r < g.rows; ++r) {
    // With a negative pitch the rows are taken from the last in memory to the first, so that
    // coverage runs from the top down.
    const uint8_t* row = b.buffer + static_cast<size_t>(b.pitch < 0 ? g.rows - 1 - r : r) * step;
    uint8_t* out = &g.coverage[static_cast<size_t>(r) * g.width];
    for (int c = 0; c < g.width; ++c) {
      int v = 0;
      // Eight pixels to a byte, leftmost in the highest bit: column 10 is bit 5 of byte 1.
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
      else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) v = b.num_grays == 256 || b.num_grays < 2 ? row[c] : row[c] * 255 / (b.num_grays - 1);
      // A grey bitmap can turn up in monochrome mode too; any ink in it counts as full.
      if (mono && v) v = 255;
      out[c] = static_cast<uint8_t>(v);
    }
  }
  return true;
}

struct Rgb {
  int r, g, b;
};

// The 32-bit A8R8G8B8 target: 8-bit channels, alpha in the top byte.
struct Format32 {
  using Pixel = uint32_t;
  static constexpr int kMax = 255;
  static Rgb split(uint32_t rgb) { return {int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255}; }
  static Rgb colour(uint32_t rgb) { return split(rgb); }
  static uint32_t gradientRow(const CString& t, int row) { return t.gradientRows[row]; }
  static Pixel pack(int a, const Rgb& c) {
    return uint32_t(a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }
  static int alpha(Pixel p) { return int(p >> 24); }
  static int level(int coverage) { return coverage; }
  static int unite(int a, int c) { return g_coverageUnion[a][c]; }
  static int share(int c, int u) { return g_coverageRatio[c][u]; }
};

// The 16-bit A4R4G4B4 target: every value reduced to its top four bits.
struct Format16 {
  using Pixel = uint16_t;
  static constexpr int kMax = 15;
  // split reads a packed gradient row with four bits a channel, while colour reads 0xRRGGBB and
  // keeps the top four bits of each: 0x80FF40 becomes 8, 15, 4. The two are not interchangeable
  // here, though they are in Format32.
  static Rgb split(uint32_t rgb) { return {int(rgb >> 8) & 15, int(rgb >> 4) & 15, int(rgb) & 15}; }
  static Rgb colour(uint32_t rgb) { return {int(rgb >> 20) & 15, int(rgb >> 12) & 15, int(rgb >> 4) & 15}; }
  static uint32_t gradientRow(const CString& t, int row) { return t.gradientRows16[row]; }
  static Pixel pack(int a, const Rgb& c) { return Pixel(a << 12 | c.r << 8 | c.g << 4 | c.b); }
  // The pixel's high byte decides the clear and the opaque cases.
  static int alpha(Pixel p) {
    const int high = p >> 8;
    return high < 16 ? 0 : high > 239 ? 15 : p >> 12;
  }
  // Coverage 240 and up becomes 15, so drawGlyph treats it as opaque; coverage below 16 becomes 0.
  static int level(int coverage) { return coverage >> 4; }
  static int unite(int a, int c) { return g_coverageUnion16[a][c]; }
  static int share(int c, int u) { return g_coverageRatio16[c][u]; }
};

struct Offset {
  int dx, dy;
};
const Offset kMonoShadow[] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
const Offset kMonoOutline[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
const Offset kMonoBoth[] = {{-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-1, 0}, {0, 0}, {1, 0}, {2, 0},
                            {-1, 1},  {0, 1},  {1, 1},  {2, 1},  {-1, 2}, {0, 2}, {1, 2}, {2, 2}};
// Overlapping anti-aliased stamps add up through unite, so the number of offsets sets the weight
// of a soft edge as well as its shape.
const Offset kAAShadow[] = {{2, 1}, {1, 2}, {2, 2}};
const Offset kAAOutline[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
const Offset kAABoth[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

template <size_t N>
std::vector<Offset> offsets(const Offset (&table)[N]) {
  return std::vector<Offset>(table, table + N);
}

std::vector<Offset> edgeOffsets(const CString& t, bool mono) {
  // Both styles together have a table of their own, so this test must precede the single ones. An
  // empty result skips the edge pass.
  if (t.shadow && t.outline) return mono ? offsets(kMonoBoth) : offsets(kAABoth);
  if (t.outline) return mono ? offsets(kMonoOutline) : offsets(kAAOutline);
  if (t.shadow) return mono ? offsets(kMonoShadow) : offsets(kAAShadow);
  return {};
}

// Writes and reads pixels of the target, dropping what lies outside it. Callers give the text its
// room; a glyph whose ink reaches past its cell (a wide bearing, an edge ring at the target's edge)
// loses only those pixels, which is no fault of the script, so nothing is reported here.
template <class F>
class Canvas {
 public:
  explicit Canvas(const GlyphTarget& target) : target_(target) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < target_.width && y < target_.height; }
  // Does no bounds check: call inside first. The pitch counts bytes, so the row is found before
  // the cast to pixels.
  typename F::Pixel& at(int x, int y) {
    return reinterpret_cast<typename F::Pixel*>(target_.bits + static_cast<size_t>(y) * target_.pitch)[x];
  }

 private:
  const GlyphTarget& target_;
};

// Dividing by max + 1 leaves even a full share just short of the text colour: from 0 to 255 with
// share 255 of 255 gives 254.
int blendChannel(int edge, int text, int share, int max) { return edge + (text - edge) * share / (max + 1); }

template <class F>
void drawGlyph(CString& t, const GlyphTarget& target, int code, int x, int y, bool mono) {
  Glyph g;
  if (!target.bits || !renderGlyph(t, code, mono, g)) return;
  // The shift by t.outline leaves room for the ring's offsets of -1 to the left and above.
  const int X = x + t.bold + t.outline + g.left;
  const int Y = y + t.ascent + t.bold + t.outline - g.top;
  Canvas<F> canvas(target);
  const Rgb edge = F::colour(t.edgeColor);
  const bool graded = t.gradation && t.textColor != t.gradColor;
  const Rgb text = F::colour(t.textColor);
  const std::vector<Offset> ring = edgeOffsets(t, mono);
  // The whole ring is stamped before any text; in a single pass, the edge of one pixel would cover
  // the text of its neighbour.
  for (int r = 0; r < g.rows && !ring.empty(); ++r)
    for (int c = 0; c < g.width; ++c) {
      const int cov = g.coverage[static_cast<size_t>(r) * g.width + c];
      if (cov == 0) continue;
      for (const Offset& o : ring) {
        const int px = X + c + o.dx, py = Y + r + o.dy;
        if (!canvas.inside(px, py)) continue;
        auto& p = canvas.at(px, py);
        // Partial coverage joins the alpha already in the pixel, so overlapping stamps build up;
        // the colour is simply replaced by the edge colour.
        const int a = mono || cov == 255 ? F::kMax : F::unite(F::alpha(p), F::level(cov));
        p = F::pack(a, edge);
      }
    }
  for (int r = 0; r < g.rows; ++r) {
    // Counted from the cell's top y and not from the glyph's, so tall and low characters share one
    // gradient. The clamp keeps ink above the cell, or far below it, within the 256 rows.
    const int row = std::clamp(Y + r - y, 0, 255);
    const Rgb colour = graded ? F::split(F::gradientRow(t, row)) : text;
    for (int c = 0; c < g.width; ++c) {
      const int cov = g.coverage[static_cast<size_t>(r) * g.width + c];
      if (cov == 0) continue;
      const int px = X + c, py = Y + r;
      if (!canvas.inside(px, py)) continue;
      auto& p = canvas.at(px, py);
      const int level = F::level(cov);
      if (mono || level == F::kMax) {
        p = F::pack(F::kMax, colour);
        continue;
      }
      const int existing = F::alpha(p);
      // Nothing lies beneath, so the pixel takes the pure text colour with coverage as its alpha,
      // and no edge colour mixes in.
      if (existing == 0) {
        p = F::pack(level, colour);
        continue;
      }
      // Over an opaque pixel the tables would give these same values, so they are skipped.
      // Otherwise, in 32 bits, 128 over 128 gives u = 191 and v = 170.
      const int u = existing == F::kMax ? F::kMax : F::unite(existing, level);
      const int v = existing == F::kMax ? level : F::share(level, u);
      // The mix starts from the edge colour, not from the colour stored in the pixel; only the
      // pixel's alpha is read.
      p = F::pack(u, Rgb{blendChannel(edge.r, colour.r, v, F::kMax), blendChannel(edge.g, colour.g, v, F::kMax),
                         blendChannel(edge.b, colour.b, v, F::kMax)});
    }
  }
}

}  // namespace

// The caller picks the drawer that fits the target's pixel size, since drawGlyph casts the rows to
// its own format without checking.
void drawGlyphMono16(CString& t, const GlyphTarget& target, int code, int x, int y) {
  drawGlyph<Format16>(t, target, code, x, y, true);
}
void drawGlyphMono32(CString& t, const GlyphTarget& target, int code, int x, int y) {
  drawGlyph<Format32>(t, target, code, x, y, true);
}
void drawGlyphAA16(CString& t, const GlyphTarget& target, int code, int x, int y) {
  drawGlyph<Format16>(t, target, code, x, y, false);
}
void drawGlyphAA32(CString& t, const GlyphTarget& target, int code, int x, int y) {
  drawGlyph<Format32>(t, target, code, x, y, false);
}
