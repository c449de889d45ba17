// imagetool's verb table and the file helpers the verbs share.
#include "verbs.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "image/image_files.h"
#include "platform/os/text_encoding.h"

int runConvert(const VerbArgs& args);
int runBlend(const VerbArgs& args);
int runInfo(const VerbArgs& args);

const Verb kVerbs[] = {
    {"convert", "<in> <out> [--bits 0|8|24|32] [--level N] [--interlace] [--quality N] [--options N] [--tlg6]",
     "reads any picture and writes it in the format of the output's extension", "interlace tlg6", runConvert},
    {"blend", "<base> <top> <mode 0-21> <out> [--x N] [--y N] [--opacity N] [--grow] [--bits N]",
     "blends top onto base in a blend mode and writes the result", "grow", runBlend},
    {"info", "<in>", "prints size, depth and layer fields of a picture", "", runInfo},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

bool VerbArgs::has(const std::string& name) const {
  for (const auto& [key, value] : options)
    if (key == name) return true;
  return false;
}

bool VerbArgs::number(const std::string& name, int fallback, int* out) const {
  *out = fallback;
  for (const auto& [key, value] : options) {
    if (key != name) continue;
    try {
      size_t used = 0;
      long v = std::stol(value, &used, 0);
      if (used != value.size() || v < INT32_MIN || v > INT32_MAX) return false;
      *out = int(v);
    } catch (...) {
      return false;
    }
  }
  return true;
}

Image* readImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "imagetool: cannot read %s\n", path.c_str());
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > size_t(INT32_MAX)) return nullptr;
  Image* image = loadImage(bytes.data(), int(bytes.size()));
  if (!image) std::fprintf(stderr, "imagetool: %s is not a picture this engine reads\n", path.c_str());
  return image;
}

int formatOfPath(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return -1;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == "bmp") return IMAGE_FILE_BMP;
  if (ext == "png") return IMAGE_FILE_PNG;
  if (ext == "jpg" || ext == "jpeg") return IMAGE_FILE_JPEG;
  if (ext == "tlg") return IMAGE_FILE_TLG;
  return -1;
}

bool writeImageFile(const std::string& path, Image* image, int format, int a, int b, int c) {
  auto sjis = platform::utf8ToSjis(path);
  if (!sjis) {
    std::fprintf(stderr, "imagetool: %s cannot be written as a Shift-JIS path\n", path.c_str());
    return false;
  }
  return saveImage(sjis->c_str(), image, format, a, b, c) == 1;
}
