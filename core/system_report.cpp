// The system report "Information.txt": program, model, system, processor, memory, sound and video.
#include "core/system_report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/error_log.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/file_system.h"
#include "platform/os/system_facts.h"

int g_nFreeMemoryMB;
int g_nVideoMemoryMB;
std::string getInformationPath() { return errorLogPath(); }

void appendInformation(const char* format, ...) {
  const LogAppender f(getInformationPath());
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f.get(), format, args);
  va_end(args);
}

int colorDepthFromCount(uint64_t colours) {
  int bits = 0;
  while (colours > 1) {
    colours >>= 1;
    ++bits;
  }
  return bits;
}

namespace {

// The description of the machine, in the report's order.
void writeMachineLines(FILE* f) {
  platform::SystemFacts facts = platform::readSystemFacts();
  const platform::CpuIdentity cpu = platform::readCpuIdentity();

  // Program folder and file time.
  std::filesystem::path program(facts.programPath);
  std::string folder = program.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::fprintf(f, "Cwd: %s%s\n", "", folder.c_str());
  int t[6];
  if (facts.programTime >= 0 && platform::localTimeOf(facts.programTime, t))
    std::fprintf(f, "\t%s: %04d/%02d/%02d %02d:%02d:%02d\n", program.filename().string().c_str(), t[0], t[1], t[2],
                 t[3], t[4], t[5]);

  std::fprintf(f, "Model : %s", facts.manufacturer.c_str());
  std::fprintf(f, " / %s\n", facts.model.c_str());
  std::fprintf(f, "OS : %s", facts.osName.c_str());
  std::fprintf(f, " %s", facts.is64Bit ? "64bit" : "32bit");
  std::fprintf(f, " (%s)", facts.osVersion.c_str());
  std::fprintf(f, " %s\n", facts.osBuild.c_str());
  const int freeMB = static_cast<int>(facts.freeMemoryKiB / 1024);
  const int totalMB = static_cast<int>(facts.totalMemoryKiB / 1024);

  // Processor: brand text without its leading blanks, and the clock unless the vendor is Intel.
  std::string brand = cpu.brand;
  brand.erase(0, brand.find_first_not_of(' ') == std::string::npos ? brand.size() : brand.find_first_not_of(' '));
  std::fprintf(f, "CPU : %s", brand.c_str());
  if (cpu.vendor != "GenuineIntel" && facts.cpuMHz > 0) std::fprintf(f, " ~%dMHz", facts.cpuMHz);
  std::fprintf(f, "\n");
  int physical = facts.physicalCores, logical = facts.logicalProcessors;
  if (physical == 0 || logical == 0) {
    physical = 1;
    logical = facts.logicalProcessors;
  }
  std::fprintf(f, "\t");
  if (physical) std::fprintf(f, "PC%i", physical);
  if (logical) std::fprintf(f, " LC%i", logical);
  struct Feature {
    const char* name;
    unsigned present;
  };
  const Feature features[] = {
      {" MMX", (cpu.leaf1Edx >> 23) & 1},   {" SSE", (cpu.leaf1Edx >> 25) & 1},
      {" SSE2", (cpu.leaf1Edx >> 26) & 1},  {" SSE3", cpu.leaf1Ecx & 1},
      {" SSSE3", (cpu.leaf1Ecx >> 9) & 1},  {" SSE4.1", (cpu.leaf1Ecx >> 19) & 1},
      {" SSE4.2", (cpu.leaf1Ecx >> 20) & 1},
  };
  for (const Feature& ft : features)
    if (ft.present) std::fprintf(f, "%s", ft.name);
  std::fprintf(f, "\n");

  // One line per installed module, as the firmware's table lists them; none where it cannot be read.
  for (const platform::MemoryModule& module : facts.memoryModules) {
    std::fprintf(f, "RAM : %dMB", static_cast<int>(module.sizeMB));
    if (module.speedMHz) std::fprintf(f, " / %uMHz", module.speedMHz);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "Memoy : %d/%dMB\n", freeMB, totalMB);
  g_nFreeMemoryMB = freeMB;

  for (const std::string& device : facts.soundDevices)
    std::fprintf(f, "Sound : %s / %s\n", facts.soundDriver.c_str(), device.c_str());

  if (!facts.glRenderer.empty() || facts.modeWidth) {
    std::fprintf(f, "GPU : %s\n", facts.glRenderer.c_str());
    const int vram = static_cast<int>(facts.videoMemoryBytes / 1048576);
    std::fprintf(f, "VRAM : %dMB\n", vram);
    if (g_nVideoMemoryMB == 0) g_nVideoMemoryMB = vram;
    std::fprintf(f, "Driver : %s", facts.glVendor.c_str());
    std::fprintf(f, " %s\n", facts.glVersion.c_str());
    const uint64_t colours = facts.modeBits > 0 && facts.modeBits < 64 ? (uint64_t{1} << facts.modeBits) : 0;
    std::fprintf(f, "Mode : %d x %d %dbit", facts.modeWidth, facts.modeHeight, colorDepthFromCount(colours));
    std::fprintf(f, " %dHz\n", facts.modeRefresh);
  }
}

}  // namespace

int writeSystemReport() {
  // The save folder under Documents is written with '\' and in Shift-JIS: every file goes through
  // the platform's file layer, which turns it into the folder the error log writes to as well.
  if (!g_szSaveDir.empty() && g_szSaveDir != g_szBaseDir && !platform::createFolders(g_szSaveDir)) return -1;
  const std::string path = getInformationPath();
  // The repeats not told yet go with their reports, which the new file takes up again.
  flushErrorLog();
  FILE* f = platform::openStream(path, "w");
  if (!f) {
    showErrorBox(std::string("PrintVideoController\nInformation.txt ") + std::strerror(errno));
    return -1;
  }
  std::fclose(f);
  bool written = false;
  if (const LogAppender report(path); report) {
    writeMachineLines(report.get());
    written = true;
  }
  // The reports this run logged before follow the machine's lines again.
  restartErrorLog();
  return written ? 0 : -1;
}
