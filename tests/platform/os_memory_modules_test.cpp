// The memory modules read from SMBIOS tables made here: the size and speed encodings of a Memory
// Device entry, fields past an entry's own length left unread, and the walk over damaged tables.
#include "platform/os/memory_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/smbios_tables.h"
#include "support/temp_dir.h"

namespace {

using Modules = std::vector<std::pair<uint32_t, uint32_t>>;  // size in MB, speed in MHz

// Flattens the parsed modules into pairs, which compare with == and keep the order of the table.
Modules modulesOf(const std::string& table) {
  Modules out;
  for (const platform::MemoryModule& m :
       platform::parseMemoryModules(reinterpret_cast<const uint8_t*>(table.data()), table.size()))
    out.emplace_back(m.sizeMB, m.speedMHz);
  return out;
}

// Sets only the two basic fields; the other fields, the entry length and the strings keep the
// defaults of smbios::MemoryDevice until a case changes them.
smbios::MemoryDevice device(uint16_t size, uint16_t speed) {
  smbios::MemoryDevice d;
  d.size = size;
  d.speed = speed;
  return d;
}

// Bit 15 of the size selects kilobytes: 0x7C00 is 31744 KB, which gives 31 MB, and 512 KB rounds
// down to 0. Size 0x7FFF and speed 0xFFFF point to the extended fields, whose top bit is dropped,
// so 0x80010000 gives 65536 MB. A size of 0 means no module and yields nothing, while the unknown
// size 0xFFFF still yields a module with 0 MB.
TEST(OsMemoryModules, SizeAndSpeedEncodingsOfOneEntry) {
  struct Case {
    const char* name;
    smbios::MemoryDevice device;
    Modules expected;
  };
  // Takes the entry by value, so a change made for one case cannot reach another.
  auto with = [](smbios::MemoryDevice d, auto change) {
    change(d);
    return d;
  };
  // The shortened lengths end an entry right before or inside the field in question: 0x1C before
  // the extended size, 0x54 before the extended speed, 0x15 before the speed, and 0x0D halfway
  // through the two-byte size.
  const Case cases[] = {
      {"megabytes", device(8192, 3200), {{8192, 3200}}},
      {"kilobytes", device(0x8000 | 0x7C00, 66), {{31, 66}}},
      {"under a megabyte", device(0x8000 | 512, 0), {{0, 0}}},
      {"extended size", with(device(0x7FFF, 4800), [](auto& d) { d.extendedSize = 0x80010000; }), {{65536, 4800}}},
      {"0x7FFF before the extended size existed",
       with(device(0x7FFF, 800), [](auto& d) { d.length = 0x1C; }), {{32767, 800}}},
      {"unknown size", device(0xFFFF, 2133), {{0, 2133}}},
      {"empty slot", device(0, 2133), {}},
      {"empty slot counted in kilobytes", device(0x8000, 0), {}},
      {"no speed", device(4096, 0), {{4096, 0}}},
      {"configured speed where the rated one is unknown",
       with(device(4096, 0), [](auto& d) { d.configuredSpeed = 2666; }), {{4096, 2666}}},
      {"the rated speed first", with(device(4096, 3200), [](auto& d) { d.configuredSpeed = 2666; }),
       {{4096, 3200}}},
      {"extended speed", with(device(16384, 0xFFFF), [](auto& d) { d.extendedSpeed = 0x80000000 | 8800; }),
       {{16384, 8800}}},
      {"0xFFFF speed without the extended field",
       with(device(16384, 0xFFFF), [](auto& d) { d.length = 0x54; }), {{16384, 0}}},
      {"extended configured speed",
       with(device(2048, 0), [](auto& d) {
              // Two fallbacks in a row: the rated speed is 0, so the configured one is used, and
              // its 0xFFFF leads on to the extended configured speed.
              d.configuredSpeed = 0xFFFF;
              d.extendedConfiguredSpeed = 9000;
            }),
       {{2048, 9000}}},
      // The strings follow at once: a speed read past the entry would be "DI" (18756).
      {"an entry before speeds existed", with(device(1024, 0), [](auto& d) { d.length = 0x15; }), {{1024, 0}}},
      {"an entry too short for the size", with(device(1024, 0), [](auto& d) { d.length = 0x0D; }), {}},
      {"no strings", with(device(1024, 1600), [](auto& d) { d.strings.clear(); }), {{1024, 1600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(modulesOf(smbios::memoryDevice(c.device) + smbios::endOfTable()), c.expected);
  }
}

TEST(OsMemoryModules, TheWalkKeepsToTheTable) {
  using smbios::entry;
  const std::string bios = entry(0, std::string(0x14, '\x01'), {"Vendor", "1.0", "01/01/2024"});
  // An entry without strings still ends in two zero bytes, which the walk must skip to find the
  // next entry.
  const std::string array = entry(16, std::string(0x13, '\0'), {});
  const std::string first = smbios::memoryDevice(device(8192, 3200));
  const std::string second = smbios::memoryDevice(device(16384, 2666));
  struct Case {
    const char* name;
    std::string table;
    Modules expected;
  };
  // A module counts only when its fields and its closing zeros all lie inside the table; losing
  // just the last byte drops it. An entry claiming 2 bytes, less than its own 4-byte header, ends
  // the walk, so the intact module behind it is not reported. Modules found before the damage are
  // kept.
  const Case cases[] = {
      {"other entries around the modules", bios + array + first + array + second + smbios::endOfTable(),
       {{8192, 3200}, {16384, 2666}}},
      {"no end-of-table entry", first + second, {{8192, 3200}, {16384, 2666}}},
      {"nothing after the end-of-table entry", first + smbios::endOfTable() + second, {{8192, 3200}}},
      {"cut in an entry's fields", first + second.substr(0, 0x10), {{8192, 3200}}},
      {"cut in an entry's header", first + second.substr(0, 1), {{8192, 3200}}},
      {"strings that run off the end", first + second.substr(0, 0x5C + 4), {{8192, 3200}}},
      {"strings without their last zero", first + second.substr(0, second.size() - 1), {{8192, 3200}}},
      {"an entry shorter than its header", first + std::string("\x11\x02\x00\x00\x00\x00", 6) + second,
       {{8192, 3200}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(modulesOf(c.table), c.expected);
  }
  // A null table gives no modules even with a nonzero size, so the pointer must be checked before
  // any read.
  EXPECT_TRUE(platform::parseMemoryModules(nullptr, 100).empty());
}

TEST(OsMemoryModules, TheTableFileAndAMissingOne) {
  TempDir dir;
  // This table has no end-of-table entry; the file's size alone ends the walk.
  const std::string table = smbios::memoryDevice(device(8192, 3200)) + smbios::memoryDevice(device(4096, 0));
  const std::vector<platform::MemoryModule> modules = platform::readMemoryModules(dir.write("DMI", table));
  // An ASSERT, because the next line indexes the second module.
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[1].sizeMB, 4096u);
  EXPECT_TRUE(platform::readMemoryModules(dir.file("missing")).empty());
  EXPECT_TRUE(platform::readMemoryModules(dir.path().string()).empty());  // a folder
  EXPECT_EQ(platform::smbiosTablePath(), platform::kSmbiosTablePath);
}

}  // namespace
