// Plug-ins reach the engine through the program's exports; the engine program exports the core family.
#include "core/exports.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/library.h"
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

// Names (demangled, without their parameter lists) of the defined symbols in an ELF64 file's dynamic
// symbol table.
std::set<std::string> dynamicSymbols(const std::string& elf) {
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
  EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(PluginProbe, MissingLibraryIsRefused) {
  EXPECT_FALSE(probe.load(game.file("none.dll")));
  EXPECT_FALSE(probe.loaded());
  EXPECT_EQ(probe.symbol("probeCrc32"), nullptr);
  EXPECT_EQ(platform::findLibraryPath(""), "");
}

}  // namespace
