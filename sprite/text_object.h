// The text object CString: one font face with its style and colours; laid-out characters with a
// glyph texture and a screen quad each, revealed with a fade; and bitmap text drawn straight into a
// caller's pixels. Four live for the whole run: message text and ruby, sprite text and its ruby.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
namespace gfx {
class Texture;
}

// A quad corner in the fixed-function layout: position with rhw, diffuse ARGB, texture coordinate.
struct TextVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TextVertex) == 28, "the quad layout the text draw hands the device");

// Pixels a glyph is drawn into: rows of `pitch` bytes; nothing outside width x height is touched.
struct GlyphTarget {
  uint8_t* bits;
  int pitch;
  int width;
  int height;
};

// What a log box's text takes, in the box's layout pixels (advance = size + character gap): the
// lines that hold a character, the right end of the widest one, and the right end and top of its
// ruby (INT_MIN and INT_MAX without ruby).
struct TextBoxExtent {
  int lines = 0;
  int right = 0;
  int rubyRight = INT_MIN;
  int rubyTop = INT_MAX;
};

class CString;
using GlyphDrawer = void (*)(CString& text, const GlyphTarget& target, int code, int x, int y);
void drawGlyphMono16(CString& text, const GlyphTarget& target, int code, int x, int y);
void drawGlyphMono32(CString& text, const GlyphTarget& target, int code, int x, int y);
void drawGlyphAA16(CString& text, const GlyphTarget& target, int code, int x, int y);
void drawGlyphAA32(CString& text, const GlyphTarget& target, int code, int x, int y);

// Style bits of Create and setFont.
constexpr int kStyleBold = 1, kStyleShadow = 2, kStyleOutline = 4, kStyleGradation = 8, kStyleAntialias = 16;
constexpr int kPrivateFontSlots = 9;

class CString {
 public:
  CString() = default;
  ~CString();
  CString(const CString&) = delete;
  CString& operator=(const CString&) = delete;

  // ---- Creation and fonts ----
  // Opens the face, sizes it and, with a capacity, makes the per-character arrays. A second call
  // releases what the first made. 1, or 0 when an array cannot be made.
  int Create(const char* face, int size, int style, int capacity, int use16bit);
  // New face, size and style; the face is reopened only when its name changed, glyph textures are
  // dropped when the size or bold changed.
  void setFont(const char* face, int size, int style);
  void setTextColor(uint32_t text, uint32_t gradient, uint32_t edge);
  // Adds a font file for this process and records it; 0 when the file is refused.
  int addPrivateFont(const char* file);
  // Releases the face, the private fonts, the characters and their textures.
  void closeFont();

  // ---- Laid-out text ----
  // Lays out one character (code lead * 256 + trail) at layout position (x, y). Past the capacity
  // it is dropped and `overflowed` set.
  void SetChar(int x, int y, int lead, int trail);
  // Draws every laid-out character's glyph again (after a font or device change).
  void ReSetChar();
  void clearTextChars();
  void setTextPosition(float dx, float dy);
  void moveText(float dx, float dy);
  void getTextEnd(int* x, int* y) const;

  // ---- Reveal ----
  void setTextAlpha(int from, uint32_t argb);
  void fadeTextChar(int n);
  int findTextChar(int n) const;
  void drawText();

  // ---- Bitmap text ----
  // rows bounds the drawing; -1 takes clearBytes / pitch.
  void renderTextLine(void* bits, int pitch, const char* text, int clearBytes, int rows = -1);
  void renderTextBox(void* bits, int pitch, const char* text, int clearBytes, int charGap, int lineGap, CString* ruby,
                     int rows = -1);
  // Where renderTextBox would put the text, measured without drawing.
  TextBoxExtent measureTextBox(const char* text, int charGap, int lineGap) const;
  void drawTextGlyph(void* bits, int pitch, int rows, int code, int x, int y);

  // ---- Rasterizer (font half) ----
  void openFont();
  void setFontSize();
  // Draws with the active drawer.
  void drawGlyph(const GlyphTarget& target, int code, int x, int y) { activeDrawer(*this, target, code, x, y); }
  bool hasFace() const { return face != nullptr; }
  // Glyph outlines grown by emboldenStrength[bold] (1/64 pixel).
  int emboldenStrength[2] = {0, 37};

  // ---- State read by the layout, the commands and the drawers ----
  uint32_t textColor = 0xFFFFFF, gradColor = 0xFFFFFF, edgeColor = 0;
  // Row colours of the vertical gradient: 0xRRGGBB for 32-bit targets, R4G4B4 for 16-bit ones (the
  // 32-bit drawers serve drawTextGlyph whatever the created depth, so both are kept).
  uint32_t gradientRows[256] = {};
  uint32_t gradientRows16[256] = {};
  int capacity = 0;
  int ascent = 0;
  char faceName[256] = "";
  char privateFont[kPrivateFontSlots][256] = {};
  float moveX = 0, moveY = 0;
  int fontSize = 0, cellSize = 0;
  int bold = 0, shadow = 0, outline = 0, gradation = 0, antialias = 0;
  int baseX = 0, baseY = 0, shiftX = 0, shiftY = 0;
  std::vector<int> rubyBase, pauseList;
  int charCount = 0, revealed = 0, revealBase = 0, fadeDone = 0;
  bool sixteenBit = false;
  // Per character slot (capacity entries).
  std::vector<uint16_t> pCode;
  std::vector<int> pX, pY;
  std::vector<uint32_t> pTime;
  std::vector<std::array<TextVertex, 4>> pVertexB;
  std::vector<gfx::Texture*> g_pTexture;

  FT_FaceRec_* face = nullptr;
  // A character found no slot since the text was last cleared; the layout that sized the page
  // reports it where the script stands.
  bool overflowed = false;

 private:
  void chooseDrawers(int style);  // the depth chosen at Create stays
  void storeStyle(int style);
  void buildGradient();
  void buildQuad(int i);
  bool drawIntoTexture(int i, const char* lockMessage, const char* unlockMessage);
  void releaseTextures();
  void releaseCharacters();
  void closeFace();

  FT_LibraryRec_* library = nullptr;
  GlyphDrawer monoDrawer = drawGlyphMono32, aaDrawer = drawGlyphAA32, activeDrawer = drawGlyphMono32;
  bool created = false;
};

extern CString g_strMessText;
extern CString g_strMessRuby;
extern CString g_strSpriteText;
extern CString g_strSpriteRuby;

// The smallest power of two that is at least size + bold + 4.
int textCellSize(int size, int bold);
// Coverage tables shared by every object: [a][c] is the alpha of coverage c drawn over alpha a, and
// [c][u] the share (0..max) of the new colour in a result of alpha u; 8-bit and 4-bit forms.
extern int g_coverageUnion[256][256], g_coverageRatio[256][256];
extern int g_coverageUnion16[16][16], g_coverageRatio16[16][16];
void buildCoverageTables();
// The font file a face name names (a path of its own, or a file beside the program), or "" for an
// installed family.
std::string fontFilePath(const std::string& faceName);

// The text hooks the renderer calls: the sprite-text object draws a line or a box into locked
// pixels, and the message text with its ruby is drawn moved by the quake offset.
void renderSpriteTextLine(void* bits, int pitch, const char* text, int bytes);
void renderSpriteTextBox(void* bits, int pitch, const char* text, int bytes, const int* charGap, const int* lineGap);
void drawMessageText(float dx, float dy);
// closeFont on the four objects (renderer shutdown).
void closeTextObjects();
