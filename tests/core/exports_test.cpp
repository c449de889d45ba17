// Plug-ins reach the engine through the program's exports; the engine program exports the core family.
#include "core/exports.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "commands/sound_exports.h"
#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/convert.h"
#include "core/file_access.h"
#include "display/plugin_exports.h"
#include "display/screen_modes.h"
#include "image/blend.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/plugin_exports.h"
#include "platform/os/library.h"
#include "script_runtime/squirrel/squirrel_exports.h"
#include "platform/ui/message_box.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

template <typename T>
T load(const std::string& bytes, size_t at) {
  T v{};
  if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// Names (demangled, without their parameter lists, unless plain is set) of the defined symbols in an
// ELF64 file's dynamic symbol table.
std::set<std::string> dynamicSymbols(const std::string& elf, bool plain = false) {
  std::set<std::string> names;
  if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0) return names;
  uint64_t shoff = load<uint64_t>(elf, 0x28);
  uint16_t shentsize = load<uint16_t>(elf, 0x3A), shnum = load<uint16_t>(elf, 0x3C);
  auto section = [&](size_t i, size_t field) { return shoff + i * shentsize + field; };
  for (size_t i = 0; i < shnum; ++i) {
    if (load<uint32_t>(elf, section(i, 4)) != 11) continue;  // SHT_DYNSYM
    uint64_t off = load<uint64_t>(elf, section(i, 0x18)), size = load<uint64_t>(elf, section(i, 0x20));
    uint32_t link = load<uint32_t>(elf, section(i, 0x28));
    uint64_t strOff = load<uint64_t>(elf, section(link, 0x18));
    for (uint64_t s = off; s + 24 <= off + size && s + 24 <= elf.size(); s += 24) {
      if (load<uint16_t>(elf, s + 6) == 0) continue;  // undefined here
      size_t nameAt = strOff + load<uint32_t>(elf, s);
      if (nameAt >= elf.size()) continue;
      std::string name = elf.c_str() + nameAt;
      if (plain) {
        names.insert(name);
        continue;
      }
      int status = 0;
      char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
      if (status == 0 && plain) name = plain;
      std::free(plain);
      names.insert(name.substr(0, name.find_first_of("([")));  // no parameters, no ABI tag
    }
  }
  return names;
}

TEST(Exports, EngineProgramExportsTheCoreFamily) {
  auto names = dynamicSymbols(TempDir::read(std::string(ENGINE_BIN_DIR) + "/Release"));
  ASSERT_FALSE(names.empty());
  for (size_t i = 0; i < g_nCoreExportCount; ++i)
    EXPECT_TRUE(names.count(g_aCoreExports[i].name)) << g_aCoreExports[i].name;
}

TEST(Exports, EngineProgramExportsTheSoundCommandsForPlugins) {
  auto names = dynamicSymbols(TempDir::read(std::string(ENGINE_BIN_DIR) + "/Release"));
  for (const char* name : {"sd", "sd_stop", "sd_status"}) EXPECT_TRUE(names.count(name)) << name;
}

// A plug-in in C resolves the engine's functions by their plain names: every function of the export
// tables (the core family, the image family, Direct3D access, textures and input, sounds) must be in the
// program's dynamic symbol table under its C name, not only as a C++ name.
TEST(Exports, EveryExportHasItsPlainName) {
  auto names = dynamicSymbols(TempDir::read(std::string(ENGINE_BIN_DIR) + "/Release"), true);
  ASSERT_FALSE(names.empty());
  const std::set<std::string> cppOnly = {"stoi10", "stol10", "stoi16", "stoll16", "stof10", "stod10",
                                         "itos10", "itos16", "lltos16", "ftos10", "dtos10"};
  struct Table {
    const ExportEntry* entries;
    size_t count;
  } tables[] = {{g_aCoreExports, g_nCoreExportCount},
                {g_aImageExports, g_nImageExportCount},
                {g_aDisplayExports, g_nDisplayExportCount},
                {g_aSoundExports, g_nSoundExportCount},
                {g_aSquirrelExports, g_nSquirrelExportCount}};
  size_t checked = 0;
  for (const Table& t : tables) {
    for (size_t i = 0; i < t.count; ++i) {
      const std::string name = t.entries[i].name;
      if (cppOnly.count(name)) continue;
      EXPECT_TRUE(names.count(name)) << name << " has no plain name in the program";
      ++checked;
    }
  }
  EXPECT_GE(checked, 80u);
  for (const char* name : {"createImage", "blendImage", "DurtyTransparency", "writeTexture3", "getDirect3D9",
                           "atan2_fast", "sin_simd", "memcpy_simd", "getScreenWidth", "getVMSquirrel",
                           "sq_register_class", "sq_const_int"})
    EXPECT_TRUE(names.count(name)) << name;
}

// The Squirrel API that plug-ins' native functions call comes from the program's own Squirrel.
TEST(Exports, EngineProgramExportsTheSquirrelApi) {
  auto names = dynamicSymbols(TempDir::read(std::string(ENGINE_BIN_DIR) + "/Release"), true);
  ASSERT_FALSE(names.empty());
  for (const char* name : {"sq_getinteger", "sq_pushstring", "sq_setinstanceup", "sq_getuserdata", "sqstd_createblob"})
    EXPECT_TRUE(names.count(name)) << name;
}

class PluginProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    g_szBaseDir = game.path().string() + "/";
  }
  void TearDown() override {
    clearFileIndexes();
    g_bArchive = 0;
    g_szBaseDir.clear();
  }
  template <typename F>
  F entry(const char* name) {
    return reinterpret_cast<F>(probe.symbol(name));
  }
  TempDir game;
  platform::Library probe;
  BoxRecorder recorder;
  std::vector<std::string>& boxes = recorder.texts;
};

TEST_F(PluginProbe, ReadsGameFilesAndKeysThroughTheExports) {
  // Named as a script would name it: "x.dll" is the shared library "x.so".
  ASSERT_TRUE(probe.load(std::string(ENGINE_TEST_PLUGIN_DIR) + "/export_probe.dll")) << probe.error();
  std::FILE* f = std::fopen(game.file("arc0.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(writeArchive(f, {{"bg/ev.png", "archived bytes"}}, nullptr));
  std::fclose(f);
  game.write("loose.txt", "loose");
  loadArchiveIndex();

  auto readFile = entry<int (*)(const char*, char*, uint32_t, uint32_t*)>("probeReadFile");
  auto readShared = entry<const uint8_t* (*)(const char*, uint32_t*)>("probeReadShared");
  auto crc32 = entry<uint32_t (*)(const char*)>("probeCrc32");
  auto crc64 = entry<uint64_t (*)(const char*)>("probeCrc64");
  auto report = entry<void (*)(const char*, const char*)>("probeReport");
  ASSERT_TRUE(readFile && readShared && crc32 && crc64 && report);

  char out[64] = {};
  uint32_t size = 0;
  ASSERT_EQ(readFile("bg/ev.png", out, sizeof out, &size), 1);  // the engine's archive index
  EXPECT_EQ(std::string(out, size), "archived bytes");
  ASSERT_EQ(readFile("loose.txt", out, sizeof out, &size), 1);
  EXPECT_EQ(std::string(out, size), "loose");
  const uint8_t* shared = readShared("bg/ev.png", &size);
  EXPECT_EQ(shared, g_pFileMemory);  // the engine's own shared buffer
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared), size), "archived bytes");

  EXPECT_EQ(crc32("123456789"), 0xCBF43926u ^ crc32_hash2("1", 1));
  EXPECT_EQ(crc64("123456789"), 0x62EC59E3F1A4F00Aull ^ crc64Buffer("1", 1));

  report("plugin_cmd", "failed");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "failed");
  EXPECT_STREQ(g_szErrorCmd, "plugin_cmd");
  EXPECT_EQ(readFile("missing.bin", out, sizeof out, &size), 0);
  // One report of the failed read, with its reason.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "missing.bin No such file or directory(loadFile)");
}

// The C plug-in calls image operations, keys, number texts, the fast math, the screen size, the
// script machines, the device and a file read by their plain names, loaded with every symbol bound.
TEST_F(PluginProbe, PluginInCCallsThePlainNames) {
  ASSERT_TRUE(probe.load(std::string(ENGINE_TEST_PLUGIN_DIR) + "/c_export_probe.dll")) << probe.error();
  auto images = entry<int (*)(uint32_t*)>("probeImageCalls");
  auto core = entry<void (*)(uint32_t*, uint64_t*, char*, char*, float*, float*, int*)>("probeCoreCalls");
  auto machines = entry<int (*)()>("probeMachines");
  auto readFile = entry<int (*)(const char*, char*, uint32_t)>("probeLoadFile");
  ASSERT_TRUE(images && core && machines && readFile);

  initImageTables();  // as the program's start-up does
  uint32_t pixels[4] = {};
  ASSERT_EQ(images(pixels), 1);
  // The same operations through the C++ names.
  Image* image = createImage(2, 1, 32);
  Image* blue = createImage(1, 1, 32);
  image->pixels[0] = 0xFFFF0000u;
  image->pixels[1] = 0xFF000000u;
  blue->pixels[0] = 0xFF00FF00u;
  colImage(blue, 1, 0xFF0000FFu);
  blendImage(&image, blue, 1, 1, 0, 256, 0);
  freeImage(&blue);
  flipHorizontalImage2(&image);
  ASSERT_EQ(resizeImage2(&image, 4, 1, 1, 0, 0), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], image->pixels[i]) << i;
  EXPECT_EQ(pixels[0], 0xFF0000FFu) << "blue, mirrored to the left";
  EXPECT_EQ(pixels[3], 0xFFFF0000u);
  freeImage(&image);

  const int savedWidth = g_nScreenWidth, savedBaseWidth = g_nBaseWidth, savedBaseHeight = g_nBaseHeight;
  g_nScreenWidth = 960;
  g_nBaseWidth = 1280;
  g_nBaseHeight = 720;
  uint32_t crc32 = 0;
  uint64_t crc64 = 0;
  char number[kItoa10Size] = {}, real[kFtoa10Size] = {};
  float angle = 0, root = 0;
  int screen[2] = {};
  core(&crc32, &crc64, number, real, &angle, &root, screen);
  EXPECT_EQ(crc32, 0xCBF43926u);
  EXPECT_EQ(crc64, 0x62EC59E3F1A4F00Aull);
  EXPECT_STREQ(number, "-45");
  EXPECT_STREQ(real, "4294967295");
  EXPECT_NEAR(angle, 0.7853982f, 1e-5f);
  EXPECT_NEAR(root, 2.0f, 1e-3f);
  EXPECT_EQ(screen[0], 960);
  EXPECT_EQ(screen[1], 540);
  g_nScreenWidth = 0;
  g_nBaseWidth = 0;  // before `screen`: no size, and no division by it
  core(&crc32, &crc64, number, real, &angle, &root, screen);
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[1], 0);
  g_nScreenWidth = savedWidth;
  g_nBaseWidth = savedBaseWidth;
  g_nBaseHeight = savedBaseHeight;

  EXPECT_EQ(machines(), 1 + 2 + 4 + 8) << "no Lua state, Squirrel machine or device yet";
  game.write("note.txt", "from the game folder");
  char text[64] = {};
  ASSERT_EQ(readFile("note.txt", text, sizeof text), 20);
  EXPECT_EQ(std::string(text, 20), "from the game folder");
}

// The sound exports by their plain names: channels outside 0..29 are reported and refused with -1.
TEST_F(PluginProbe, PluginInCReachesTheSoundExports) {
  ASSERT_TRUE(probe.load(std::string(ENGINE_TEST_PLUGIN_DIR) + "/c_export_probe.dll")) << probe.error();
  auto sound = entry<int (*)()>("probeSoundCalls");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound(), -2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(recorder.saw("30 サウンドチャンネル番号が不正です"));
  EXPECT_TRUE(recorder.saw("-1 サウンドチャンネル番号が不正です"));
}

TEST_F(PluginProbe, MissingLibraryIsRefused) {
  EXPECT_FALSE(probe.load(game.file("none.dll")));
  EXPECT_FALSE(probe.loaded());
  EXPECT_EQ(probe.symbol("probeCrc32"), nullptr);
  EXPECT_EQ(platform::findLibraryPath(""), "");
}

}  // namespace
