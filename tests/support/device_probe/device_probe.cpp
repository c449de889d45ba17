// A plug-in for the tests: its "DeviceLost" and "DeviceReset" entries tell the test program, through
// a function the test program exports, which of them ran and from which library file.
#include <dlfcn.h>

namespace {

void record(const char* kind) {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&record), &info);
  using Recorder = void (*)(const char*, const char*);
  auto recorder = reinterpret_cast<Recorder>(dlsym(RTLD_DEFAULT, "testRecordDeviceCall"));
  if (recorder) recorder(kind, info.dli_fname ? info.dli_fname : "");
}

}  // namespace

extern "C" void DeviceLost() { record("lost"); }
extern "C" void DeviceReset() { record("reset"); }
