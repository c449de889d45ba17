// The characters noted for the UI and the font atlases made for them.
#include "platform/ui/ui_glyphs.h"

#include <fcntl.h>
#include <imgui_internal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/os/text_encoding.h"

namespace platform {

namespace {

// Bits are only added, and version moves exactly when one is, so a host finds out whether its
// atlas is out of date by comparing one number.
struct NotedGlyphs {
  ImFontGlyphRangesBuilder chars;
  uint64_t version = 0;
};

NotedGlyphs& noted() {
  static NotedGlyphs n;
  return n;
}

// Font files handed to atlases as mappings: only the pages of the glyphs drawn are read. The atlas
// frees the bytes it owns through ImGui's allocator, which unmaps these instead.
struct FontMapping {
  void* data;
  size_t size;
};

std::vector<FontMapping>& fontMappings() {
  static std::vector<FontMapping> list;
  return list;
}

void* allocateForUi(size_t size, void*) { return std::malloc(size); }

// ImGui frees all its memory through here, but munmap needs a length that the callback isn't
// given, so the list supplies it. A pointer not listed came from malloc.
void freeForUi(void* p, void*) {
  auto& list = fontMappings();
  auto it = std::find_if(list.begin(), list.end(), [p](const FontMapping& m) { return m.data == p; });
  if (it == list.end()) {
    std::free(p);
    return;
  }
  munmap(it->data, it->size);
  list.erase(it);
}

void* mapFontFile(const std::string& path, int* size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* data = nullptr;
  struct stat st {};
  // mmap refuses a length of zero, and the upper limit keeps the size within the int that ImGui
  // takes.
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1L << 30)) {
    data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      data = nullptr;
    } else {
      fontMappings().push_back(FontMapping{data, static_cast<size_t>(st.st_size)});
      *size = static_cast<int>(st.st_size);
    }
  }
  // The mapping outlives the descriptor.
  close(fd);
  return data;
}

}  // namespace

void noteUiGlyphs(std::string_view utf8) {
  NotedGlyphs& n = noted();
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, p, end);
    // A length of zero would leave p in place and the loop would never end.
    if (length <= 0) break;
    p += length;
    // Characters up to U+00FF come with the default ranges added in fillUiFontAtlas. The first あ
    // (U+3042) sets its bit and raises the version; a second one changes nothing.
    if (c > 0xFF && c <= 0xFFFF && !n.chars.GetBit(c)) {
      n.chars.SetBit(c);
      ++n.version;
    }
  }
}

std::string uiText(std::string_view sjis) {
  std::string utf8 = sjisToUtf8(sjis);
  noteUiGlyphs(utf8);
  return utf8;
}

uint64_t uiGlyphVersion() { return noted().version; }

bool fillUiFontAtlas(ImFontAtlas* atlas, const std::string& fontFile, float pixels, ImVector<ImWchar>* ranges) {
  // Clearing also frees the font data the atlas owned, which unmaps the previous file through
  // freeForUi.
  atlas->Clear();
  int size = 0;
  void* data = fontFile.empty() ? nullptr : mapFontFile(fontFile, &size);
  if (!data) {
    atlas->AddFontDefault();
    return false;
  }
  // Built on a copy, so the default ranges don't enter the noted set.
  ImFontGlyphRangesBuilder builder = noted().chars;
  builder.AddRanges(atlas->GetGlyphRangesDefault());
  ranges->clear();
  builder.BuildRanges(ranges);
  // The atlas takes ownership of data but keeps only the pointer to the ranges, which it reads
  // when it builds.
  return atlas->AddFontFromMemoryTTF(data, size, pixels, nullptr, ranges->Data) != nullptr;
}

void useUiAllocator() { ImGui::SetAllocatorFunctions(&allocateForUi, &freeForUi, nullptr); }

void dropUiFontInput(ImFontAtlas* atlas) {
  // Before the build the file's bytes are still needed to draw the glyphs from.
  if (atlas->IsBuilt()) atlas->ClearInputData();
}

}  // namespace platform
