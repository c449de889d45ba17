// The font warm-up thread and the faces it leaves for the text objects. The thread owns its
// FreeType libraries until it ends; a text object takes one only after joining it.
#include "sprite/font_warmup.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <thread>
#include <vector>

#include "platform/font/font_catalog.h"
#include "platform/os/text_encoding.h"
#include "platform/os/thread_start.h"
#include "sprite/text_object.h"

namespace {

struct WarmFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file;
  int index = 0;
};

struct Warmup {
  std::mutex lock;
  std::thread thread;
  std::vector<WarmFace> faces;  // written by the thread; read after it is joined

  ~Warmup() { end(); }
  void join() {
    if (thread.joinable()) thread.join();
  }
  void end() {
    std::lock_guard g(lock);
    join();
    for (WarmFace& f : faces) FT_Done_FreeType(f.library);  // its face goes with it
    faces.clear();
  }
};

Warmup& warmup() {
  static Warmup w;
  return w;
}

// familyUtf8 is empty when the face name names a font file: its faces are the text objects' own.
void warmUp(std::string familyUtf8, bool bold, std::vector<WarmFace>* faces) {
  platform::initFontconfig();
  buildCoverageTables();
  if (familyUtf8.empty()) return;
  platform::FontFileMatch match;
  if (!platform::matchFontFamily(familyUtf8, bold, match)) return;
  for (int i = 0; i < kWarmFaces; ++i) {
    WarmFace f;
    if (FT_Init_FreeType(&f.library) != 0) return;
    if (FT_New_Face(f.library, match.file.c_str(), match.index, &f.face) != 0) {
      FT_Done_FreeType(f.library);
      return;
    }
    f.file = match.file;
    f.index = match.index;
    faces->push_back(std::move(f));
  }
}

}  // namespace

void startFontWarmup(const char* faceName, int style) {
  endFontWarmup();
  const std::string name = faceName ? faceName : "";
  const std::string family = fontFilePath(name).empty() ? platform::sjisToUtf8(name) : std::string();
  Warmup& w = warmup();
  std::lock_guard g(w.lock);
  // No thread to be had: the text objects do it all themselves.
  const bool bold = (style & kStyleBold) != 0;
  platform::startThread(w.thread, [family, bold, faces = &w.faces] { warmUp(family, bold, faces); });
}

bool takeWarmFace(const std::string& file, int index, FT_LibraryRec_** library, FT_FaceRec_** face) {
  Warmup& w = warmup();
  std::lock_guard g(w.lock);
  w.join();
  for (auto it = w.faces.begin(); it != w.faces.end(); ++it) {
    if (it->file != file || it->index != index) continue;
    *library = it->library;
    *face = it->face;
    w.faces.erase(it);
    return true;
  }
  return false;
}

int warmFacesLeft() {
  Warmup& w = warmup();
  std::lock_guard g(w.lock);
  w.join();
  return static_cast<int>(w.faces.size());
}

void endFontWarmup() { warmup().end(); }
