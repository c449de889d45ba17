// Machine facts for the system report, without running any command.
#include "platform/os/system_facts.h"

#include <SDL.h>
#include <cpuid.h>
#include <epoxy/gl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {
namespace {

// Collects machine facts from /proc, /sys, cpuid, uname, SDL and the current GL context into plain
// structs. readSystemFacts fills one SystemFacts step by step through the helpers, and a source
// that cannot be read mostly leaves its field at the default. Video memory is asked of the GL
// driver first and of sysfs only when that gives nothing. The GL and display parts depend on what
// the caller has already set up, while audio is started for the question if needed.
// readCpuIdentity and localTimeOf stand alone.
std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string osReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // Position 0 makes rfind match only at the start of the line; the 12 below is the length of
    // this prefix.
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string v = line.substr(12);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return "Linux";
}

void readMemory(SystemFacts& f) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  int64_t value = 0;
  std::string unit;
  int64_t memFree = -1, available = -1;
  while (in >> key >> value) {
    // Consumes the rest of the line, unit included, so the next key is read from a new line.
    std::getline(in, unit);
    if (key == "MemTotal:") f.totalMemoryKiB = value;
    if (key == "MemFree:") memFree = value;
    if (key == "MemAvailable:") available = value;
  }
  // MemAvailable also counts cache the kernel can reclaim, so it is preferred; MemFree stands in
  // where the kernel does not report it.
  f.freeMemoryKiB = available >= 0 ? available : (memFree >= 0 ? memFree : 0);
}

void readProcessors(SystemFacts& f) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::set<std::pair<std::string, std::string>> cores;
  std::string physical;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Cuts the blanks before the colon: "core id\t\t: 3" gives the key "core id" and the value
    // "3".
    std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "physical id") physical = value;
    // Relies on "physical id" coming before "core id" in each processor's block. The set merges
    // hardware threads of one core but keeps equal core numbers of different sockets apart: two
    // sockets of 4 cores with 2 threads each list 16 blocks and give 8.
    if (key == "core id") cores.insert({physical, value});
    // The first non-zero reading is kept, rounded to the nearest: 2399.6 becomes 2400.
    if (key == "cpu MHz" && f.cpuMHz == 0) f.cpuMHz = static_cast<int>(std::atof(value.c_str()) + 0.5);
  }
  f.physicalCores = static_cast<int>(cores.size());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) f.logicalProcessors = CPU_COUNT(&set);
}

// What the current GL context's driver says of its memory, where it says anything.
void readDriverVideoMemory(SystemFacts& f) {
  constexpr GLenum kDedicatedVideoMemoryNVX = 0x9047;  // KiB
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kib = 0;
    glGetIntegerv(kDedicatedVideoMemoryNVX, &kib);
    if (kib > 0) {
      f.videoMemoryBytes = int64_t{kib} * 1024;
      return;
    }
  }
  // Mesa's drivers answer through GLX; without a current GLX context the query returns false.
  constexpr int kRendererVideoMemoryMESA = 0x8187;  // MiB
  using QueryRenderer = int (*)(int attribute, unsigned* value);
  auto query = reinterpret_cast<QueryRenderer>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
  const char* video = SDL_GetCurrentVideoDriver();
  unsigned mib = 0;
  // An address alone does not prove that the query can be used, so SDL must also be running on
  // x11. A zero answer leaves the size unset, and readSystemFacts then turns to sysfs.
  if (query && video && std::strcmp(video, "x11") == 0 && query(kRendererVideoMemoryMESA, &mib) && mib > 0)
    f.videoMemoryBytes = int64_t{mib} * 1048576;
}

void readVideoMemory(SystemFacts& f) {
  for (int card = 0; card < 8; ++card) {
    // Formatted, not concatenated: GCC 12 takes literal + temporary string for an overflow
    // (-Warray-bounds) in some optimised batches.
    char path[64];
    std::snprintf(path, sizeof path, "/sys/class/drm/card%d/device/mem_info_vram_total", card);
    std::string v = readFirstLine(path);
    if (!v.empty()) {
      // The value is already in bytes. A card without the file gives an empty line and is passed
      // over; the first positive size ends the search.
      f.videoMemoryBytes = std::atoll(v.c_str());
      if (f.videoMemoryBytes > 0) return;
    }
  }
}

}  // namespace

CpuIdentity readCpuIdentity() {
  CpuIdentity id;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    char vendor[13];
    // The vendor text lies in EBX, EDX, ECX order: "Genu", "ineI", "ntel" make "GenuineIntel".
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    id.vendor = vendor;
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    id.leaf1Ecx = c;
    id.leaf1Edx = d;
  }
  unsigned top = __get_cpuid_max(0x80000000u, nullptr);
  // The brand text needs all three leaves up to 0x80000004; with fewer, brand stays empty.
  if ((top & 0x80000000u) && top >= 0x80000004u) {
    char brand[49] = {};
    // Three leaves of 16 bytes fill 48; the 49th byte stays zero and ends the text.
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
      std::memcpy(brand + leaf * 16, &a, 4);
      std::memcpy(brand + leaf * 16 + 4, &b, 4);
      std::memcpy(brand + leaf * 16 + 8, &c, 4);
      std::memcpy(brand + leaf * 16 + 12, &d, 4);
    }
    id.brand = brand;
  }
#endif
  return id;
}

SystemFacts readSystemFacts() {
  SystemFacts f;
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for the zero stored at exe[n].
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    f.programPath = exe;
    struct stat st{};
    if (stat(exe, &st) == 0) f.programTime = static_cast<int64_t>(st.st_mtime);
  }
  f.manufacturer = readFirstLine("/sys/class/dmi/id/sys_vendor");
  f.model = readFirstLine("/sys/class/dmi/id/product_name");
  struct utsname u{};
  f.osName = osReleaseName();
  if (uname(&u) == 0) {
    f.osVersion = u.release;
    f.osBuild = u.version;
    std::string m = u.machine;
    // Judged by the kernel's machine name, not by this program's pointer size; a name outside the
    // list, such as "armv7l", gives false.
    f.is64Bit = m == "x86_64" || m == "aarch64" || m == "ppc64le" || m == "riscv64" || m == "s390x";
  }
  readMemory(f);
  f.memoryModules = readMemoryModules(smbiosTablePath());
  readProcessors(f);
  // Sound devices: ask SDL, starting its audio part only for the question.
  bool started = false;
  // started is true only when this call brought audio up, so sound already in use is not shut down
  // below. The driver and device names must be read before that shutdown.
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)) started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) {
    const char* driver = SDL_GetCurrentAudioDriver();
    f.soundDriver = driver ? driver : "";
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      if (name) f.soundDevices.emplace_back(name);
    }
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // glGetString needs a current context; without one the three texts stay empty and the driver is
  // not asked for its memory.
  if (SDL_GL_GetCurrentContext()) {
    auto text = [](GLenum e) {
      const GLubyte* s = glGetString(e);
      return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    f.glRenderer = text(GL_RENDERER);
    f.glVendor = text(GL_VENDOR);
    f.glVersion = text(GL_VERSION);
    readDriverVideoMemory(f);
  }
  if (f.videoMemoryBytes <= 0) readVideoMemory(f);
  SDL_DisplayMode mode{};
  // Video is not started for this: when it is not already up, the mode fields stay 0. Only display
  // 0 is asked.
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    f.modeWidth = mode.w;
    f.modeHeight = mode.h;
    f.modeBits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    f.modeRefresh = mode.refresh_rate;
  }
  return f;
}

bool localTimeOf(int64_t seconds, int out[6]) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tmv{};
  if (!localtime_r(&t, &tmv)) return false;
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and leaves as
  // 2024 and 3.
  out[0] = tmv.tm_year + 1900;
  out[1] = tmv.tm_mon + 1;
  out[2] = tmv.tm_mday;
  out[3] = tmv.tm_hour;
  out[4] = tmv.tm_min;
  out[5] = tmv.tm_sec;
  return true;
}

}  // namespace platform
