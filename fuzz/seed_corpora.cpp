// Writes the seed corpus of every fuzzing target with the engine's own writers: the archive and
// script-container writers, the picture encoders, the sound fixtures, the movie writers, the
// settings writers, the save-state writer and the tests' firmware tables.
//   fuzz_seed_corpora OUTPUT   (one folder per target below OUTPUT)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "core/game_title.h"
#include "fuzz/seed_names.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/data_container.h"
#include "savedata/read_flags.h"
#include "savedata/save_state.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/variables.h"
#include "support/save_state_texts.h"
#include "support/smbios_tables.h"
#include "support/sound_files.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

namespace fs = std::filesystem;
fs::path g_root;

void writeSeed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_root / target);
  std::ofstream(g_root / target / name, std::ios::binary) << bytes;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file written by one of the engine's writers, taken back as bytes.
template <typename Write>
std::string viaFile(const char* name, Write write) {
  fs::path path = g_root / ".scratch" / name;
  fs::create_directories(path.parent_path());
  write(path.string());
  std::string bytes = readWhole(path);
  fs::remove(path);
  return bytes;
}

Image* makePicture(int width, int height) {
  Image* image = createImage(width, height, 32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image->pixels[y * width + x] = uint32_t((x * 255 / width) << 24 | (y * 40) << 16 | (x * 17) << 8 | (x ^ y) * 9);
  return image;
}

std::string archiveBytes(const std::vector<PackItem>& items) {
  return viaFile("archive.dat", [&](const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string error;
    writeArchive(out, items, &error);
    std::fclose(out);
  });
}

std::string scriptContainerBytes(const std::vector<PackItem>& scripts) {
  return viaFile("script.dat", [&](const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string error;
    writeScriptContainer(out, scripts, gameTitle(), &error);
    std::fclose(out);
  });
}

// Scripts of the own language: variables, expressions, control flow, subroutines, text and the
// string and regular-expression commands.
const char* const kScripts[] = {
    "int n = 3\nstring s = 'abc'\ncal %0 = n * 2 + 1\ncal $0 = s + $(%0)\nend\n",
    "for %0, 1, 10 : cal %1 += %0 : next\nif (%1 > 50) cal $1 = 'big'\nelseif (%1 > 10) cal $1 = 'mid'\n"
    "else cal $1 = 'small'\nend\n",
    "defsub twice\ntwice 21, 'x'\ngoto *done\n*twice\ngetParam %3, $3\ncal %2 = %3 * 2\nreturn\n*done\nend\n",
    "gosub *sub\nend\n*sub\nfor %0, 0, 3\nif (%0 == 2) break\nnext\nreturn\n",
    "【案内】\nこんにちは、世界。\n【名前】台詞の行です。\n普通の行\nend\n",
    "string t = 'a,b,c'\nsplit t, ',', $0, $1, $2\nlen $0, %0\nmid t, 1, 2, $3\nupper $3, $4\n"
    "match t, 'b', %5\ncount t, ',', %6\nend\n",
    "regexp_match 'abc123', '/([0-9]+)/', $0\nregexp_replace 'aaa', 's/a/b/g', $1\n"
    "regexp_count 'a-b-c', '/-/', %0\nregexp_split 'x,y', '/,/', $2, $3\nend\n",
    "setText 0, 'line'\naddText 0, 'more'\ngetText 0, 0, $0\nsortText 0\nclearText 0\nend\n",
    "labelExist '*here', %0\n*here\ncal %1 = rand(10)\nitos16 255, $0\nint(%1)\nend\n",
    "if (1) cal %0 = 1 : if (0) cal %0 = 2\nfor %0, 10, 0, -2 : continue : next\nvariableExist 'zz', %1\nend\n",
};

void writeScriptSeeds() {
  int n = 0;
  for (const char* text : kScripts) writeSeed("own_script", "script" + std::to_string(n++), text);
  // Found by fuzzing: a recursion that fails at every level, each error listing every level, took
  // minutes when error boxes cost the run nothing.
  writeSeed("own_script", "found_failing_recursion", "*again\nnoSuchCommand 1\ngosub *again\n");
  std::vector<PackItem> scripts;
  for (int i = 0; i < 3; ++i) scripts.emplace_back("script/" + std::to_string(i) + ".txt", kScripts[i * 2 + 2]);
  writeSeed("script_container", "three", scriptContainerBytes(scripts));
  writeSeed("script_container", "one", scriptContainerBytes({PackItem("script/0.txt", kScripts[4])}));
  writeSeed("script_container", "empty", scriptContainerBytes({}));
}

void writeArchiveSeeds() {
  std::vector<PackItem> items;
  for (const char* path : fuzz::kArchiveSeedPaths)
    items.emplace_back(path, std::string(path) == "empty.bin" ? std::string() : std::string(path) + " holds these bytes");
  writeSeed("archive", "scrambled", archiveBytes(items));
  for (PackItem& item : items) item.scrambled = false;
  writeSeed("archive", "plain", archiveBytes(items));
  writeSeed("archive", "one", archiveBytes({PackItem("a.txt", "x")}));
}

void writePictureSeeds() {
  Image* image = makePicture(17, 9);
  auto save = [&](const char* target, const char* name, int format, int a, int b, int c) {
    writeSeed(target, name, viaFile(name, [&](const std::string& path) { saveImage(path.c_str(), image, format, a, b, c); }));
  };
  for (int bits : {8, 24, 32}) save("bmp", ("b" + std::to_string(bits)).c_str(), IMAGE_FILE_BMP, bits, 0, 0);
  save("png", "grey", IMAGE_FILE_PNG, 8, 6, 0);
  save("png", "rgb", IMAGE_FILE_PNG, 24, 6, 0);
  save("png", "rgba_interlaced", IMAGE_FILE_PNG, 32, 9, 1);
  save("jpeg", "grey", IMAGE_FILE_JPEG, 8, 80, 0);
  save("jpeg", "plain", IMAGE_FILE_JPEG, 24, 80, 0);
  save("jpeg", "progressive", IMAGE_FILE_JPEG, 24, 60, 2 | 8);
  save("jpeg", "alpha", IMAGE_FILE_JPEG, 32, 80, 1);
  save("tlg", "tlg5", IMAGE_FILE_TLG, 32, 0, 0);
  save("tlg", "tlg6", IMAGE_FILE_TLG, 24, 1, 0);
  save("tlg", "tlg6_grey", IMAGE_FILE_TLG, 8, 1, 0);
  // A layer picture: the PNG, JPEG and TLG writers keep its name, offset and mode.
  std::snprintf(image->name, sizeof image->name, "base.png");
  image->left = 3;
  image->top = 4;
  image->mode = COMPOSITE_ALPHA;
  save("png", "layer", IMAGE_FILE_PNG, 32, 6, 0);
  // Inputs that once found a fault stay in the corpus, so the short runs try them first: a text
  // chunk claiming 608 MiB, which libpng reserved.
  std::string longChunk = readWhole(g_root / "png" / "layer");
  longChunk[33] = 0x26;
  writeSeed("png", "found_long_chunk", longChunk);
  save("jpeg", "layer", IMAGE_FILE_JPEG, 32, 80, 0);
  save("tlg", "tlg0_tags", IMAGE_FILE_TLG, 32, 1, 0);
  // A progressive JPEG whose frame claims 16383 x 16383, which once took 1.5 GiB.
  std::string bigJpeg = readWhole(g_root / "jpeg" / "progressive");
  if (size_t at = bigJpeg.find("\xFF\xC2"); at != std::string::npos) {
    for (size_t k : {5, 6, 7, 8}) bigJpeg[at + k] = char(k % 2 ? 0x3F : 0xFF);
    writeSeed("jpeg", "found_large_frame", bigJpeg);
  }
  // A TLG5 of 4096 x 4096 made of empty raw blocks, which once made the whole picture.
  std::string emptyBlocks("TLG5.0\0raw\x1A\x04", 12);
  for (uint32_t v : {4096u, 4096u, 4096u, 20u}) emptyBlocks.append(reinterpret_cast<const char*>(&v), 4);
  for (int c = 0; c < 4; ++c) emptyBlocks.append("\x01\0\0\0\0", 5);
  writeSeed("tlg", "found_empty_blocks", emptyBlocks);
  freeImage(&image);
}

void writeSoundSeeds() {
  auto tone = [](int frame, int channel) { return int16_t(std::sin(frame * 0.05 + channel) * 12000); };
  writeSeed("wave", "mono", makeWave(1, 8000, 64, tone));
  writeSeed("wave", "stereo", makeWave(2, 11025, 48, tone));
  writeSeed("ogg", "plain", makeOggVorbis(1, 8000, 400, tone, {}));
  writeSeed("ogg", "loop_samples", makeOggVorbis(2, 8000, 400, tone, {"COMMENT=setSample 10,100,300"}));
  writeSeed("ogg", "loop_time", makeOggVorbis(1, 8000, 400, tone, {"COMMENT=setTime 0,5,40"}));
}

// Pictures with a gradient, so the frames' encodings are not trivially small.
std::string movieFrame(int size, uint32_t rgb, bool png) {
  Image* image = moviewriter::solidImage(size, size, rgb);
  for (int i = 0; i < image->count; i += 3) image->pixels[i] ^= uint32_t(i * 5);
  std::string bytes = png ? moviewriter::encodePng(image) : moviewriter::encodeJpeg(image, 70);
  freeImage(&image);
  return bytes;
}

// Motion-JPEG files: the own container with either chunk header, PNG frames, a frame of size 0
// and an embedded sound, and an AVI.
void writeAnimationSeeds() {
  using moviewriter::Chunk;
  using moviewriter::frameChunk;
  const std::string red = movieFrame(8, 0xFF0000, false), blue = movieFrame(8, 0x0000FF, false);
  const std::vector<Chunk> frames = {frameChunk(red), frameChunk(""), frameChunk(blue), {"EOF ", ""}};
  const moviewriter::OwnInfo own{"MJPG", 300, 3, 8, 8};
  std::vector<std::pair<std::string, std::string>> files = {
      {"mjpg8", moviewriter::ownContainer(own, "", moviewriter::chunkBytes(frames))},
      {"mjpg12", moviewriter::ownContainer(own, "", moviewriter::chunkBytes(frames, 12))},
      {"mjpg_png_sound", moviewriter::ownContainer(own, moviewriter::toneWave(8000, 20, 440),
                                                   moviewriter::chunkBytes({frameChunk(movieFrame(6, 0x00FF00, true)),
                                                                            frameChunk(movieFrame(6, 0xFFFF00, true))}))},
      {"avi", moviewriter::aviFile({2, 8, 8, 10, "MJPG"}, {red, blue})},
  };
  for (const auto& [name, bytes] : files) {
    writeSeed("anim_container", name, bytes);
    writeSeed("movie_first_frame", name, bytes);
  }
}

// Theora movies: a picture the header's size, one the header cuts, one it pads, and one after an
// embedded sound.
void writeMovieSeeds() {
  struct Movie {
    const char* name;
    int pictureSide, headerWidth, headerHeight;
    bool sound;
  } movies[] = {{"plain", 16, 16, 16, false}, {"cut", 32, 20, 12, false}, {"padded", 16, 40, 24, false},
                {"sound", 16, 16, 16, true}};
  for (const Movie& m : movies) {
    const std::string stream = moviewriter::theoraStream(
        m.pictureSide, m.pictureSide, 3, 10,
        [&](int frame) { return moviewriter::solidImage(m.pictureSide, m.pictureSide, 0x203040u * uint32_t(frame + 1)); },
        20);
    const std::string sound = m.sound ? moviewriter::toneWave(8000, 20, 440) : std::string();
    const std::string file = moviewriter::ownContainer({"THOR", 300, 3, m.headerWidth, m.headerHeight}, sound, stream);
    writeSeed("thor", m.name, file);
    if (m.sound) writeSeed("anim_container", "thor_sound", file);
  }
}

void writeSaveDataSeeds() {
  resetSettings();
  writeSeed("settings", "defaults", composeSettingText());
  g_mapIntVar["s_count"] = 7;
  g_mapStringVar["s_name"] = "it's \"quoted\"";
  writeSeed("settings", "variables", composeSettingText());
  fuzz::loadFlagScripts();
  writeSeed("read_flags", "three", composeAlreadyText());
  const std::string text = composeSettingText();
  for (int compress : {1, 0}) {
    writeSeed("data_container", compress ? "compressed" : "plain", viaFile("data.dat", [&](const std::string& path) {
                saveDataZlib(path.c_str(), compress, text);
              }));
  }
}

void writeSaveStateSeeds() {
  for (const auto& [name, text] : saveStateSeedTexts()) writeSeed("save_state", name, text);
  // The writer's own quoting of "g_" strings: quotes of both kinds, commas, a trailing 0x5C byte.
  clearStringVars();
  g_mapStringVar["g_quoted"] = "it's, \"ok\"";
  g_mapStringVar["g_path"] = "C:\\dir\\\x95\x5C";
  g_mapIntVar["g_after"] = 7;
  g_strSaveSnapshot.clear();
  makeSave();
  writeSeed("save_state", "written", g_strSaveSnapshot);
  g_strSaveSnapshot.clear();
  clearStringVars();
  g_mapIntVar.erase("g_after");
  // Slot files: the first byte chooses the container's form, then a stack of two sections.
  std::string stack;
  for (const auto& [name, text] : saveStateSeedTexts()) {
    const std::string section = text + "Comment=" + name + "\n";
    stack = stack.empty() ? section : stack + "`\n" + section;
    for (int compress : {1, 0}) {
      const std::string file = viaFile("slot.dat", [&](const std::string& path) {
        saveDataZlib(path.c_str(), compress, stack, kSaveFileLimit);
      });
      writeSeed("save_file", name + (compress ? "_dat" : "_txt"), std::string(1, char(compress)) + file);
    }
  }
}

void writeLauncherSeeds() {
  const std::string table =
      "d3d9.dll,480,300\r\nimg,Launcher/back.png,0,0\r\nimg,Launcher/logo.bmp,10,10\r\n"
      "btn,ゲーム開始,370,150,Release.exe,1\r\nbtn,\"設定, 詳細\",370,180,Setting.exe,2\r\n'quoted\nline',1,2\r\n";
  writeSeed("launcher_csv", "page", table);
  writeSeed("launcher_csv", "header_only", "d3d9.dll,480,300\n");
  Image* image = makePicture(6, 5);
  std::string png = viaFile("back.png", [&](const std::string& path) { saveImage(path.c_str(), image, IMAGE_FILE_PNG, 32, 6, 0); });
  std::string bmp = viaFile("logo.bmp", [&](const std::string& path) { saveImage(path.c_str(), image, IMAGE_FILE_BMP, 24, 0, 0); });
  freeImage(&image);
  writeSeed("launcher_archive", "page",
            archiveBytes({PackItem("Launcher/Launcher.csv", table), PackItem("Launcher/back.png", png),
                          PackItem("Launcher/logo.bmp", bmp, false)}));
}

void writeRegexSeeds() {
  const std::pair<const char*, const char*> kCases[] = {
      {"/abc/", "xxabcxx"},         {"m/(\\d+)-(\\d+)/", "tel 12-345"}, {"s/a(b)c/X$1/g", "abcabc"},
      {"tr/a-z/A-Z/", "hello"},     {"/,/", "a,b,,c"},                 {"/^\\s*$/k", "  "},
      {"s/(?i)X+/y/", "xXx"},       {"/[あ-ん]+/k", "かなカナ"},        {"/(a|b)*c{2,3}/", "ababccc"},
  };
  int n = 0;
  for (const auto& [pattern, text] : kCases)
    writeSeed("regex", "case" + std::to_string(n++), std::string(pattern) + '\0' + text);
}

// Firmware tables with the memory-module encodings: MB and KB sizes, the extended size and speeds,
// an empty slot, entries of older firmware and other entries around them.
void writeMemoryModuleSeeds() {
  smbios::MemoryDevice rated, kilobytes, extended, empty, older;
  rated.size = 8192;
  rated.speed = 3200;
  rated.configuredSpeed = 2933;
  kilobytes.size = 0x8000 | 0x4000;
  extended.size = 0x7FFF;
  extended.extendedSize = 65536;
  extended.speed = 0xFFFF;
  extended.extendedSpeed = 8800;
  older.size = 1024;
  older.length = 0x15;
  older.strings.clear();
  const std::string bios = smbios::entry(0, std::string(0x14, '\x01'), {"Vendor", "1.0"});
  const std::string array = smbios::entry(16, std::string(0x13, '\0'), {});
  writeSeed("memory_modules", "two", bios + array + smbios::memoryDevice(rated) + smbios::memoryDevice(empty) +
                                         smbios::memoryDevice(rated) + smbios::endOfTable());
  writeSeed("memory_modules", "encodings", smbios::memoryDevice(kilobytes) + smbios::memoryDevice(extended) +
                                               smbios::memoryDevice(older) + smbios::endOfTable());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_corpora OUTPUT\n");
    return 2;
  }
  g_root = argv[1];
  installEngineHooks();
  writeArchiveSeeds();
  writeScriptSeeds();
  writePictureSeeds();
  writeSoundSeeds();
  writeAnimationSeeds();
  writeMovieSeeds();
  writeSaveDataSeeds();
  writeSaveStateSeeds();
  writeLauncherSeeds();
  writeRegexSeeds();
  writeMemoryModuleSeeds();
  fs::remove_all(g_root / ".scratch");
  return 0;
}
