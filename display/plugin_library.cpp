// Script-loaded plug-ins: loaded by explicit path from the program folder or its plugin folder only.
#include "display/plugin_library.h"

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/path.h"

std::vector<PluginLibrary> g_vecPluginLibrary;

void loadPluginLibrary(const std::string& path) {
  PluginLibrary record;
  auto library = std::make_unique<platform::Library>();
  // A relative path names a library in the program folder (or its plugin folder), never elsewhere.
  std::string full = platform::isAbsolutePath(path) ? path : g_szBaseDir + path;
  if (library->load(full)) {
    record.deviceLost = reinterpret_cast<void (*)()>(library->symbol("DeviceLost"));
    record.deviceReset = reinterpret_cast<void (*)()>(library->symbol("DeviceReset"));
    record.module = std::move(library);
  } else {
    errorc(path + " 読み込ませんでした", 1);
  }
  g_vecPluginLibrary.push_back(std::move(record));
}

void freePluginLibrary(PluginLibrary& library) {
  library.deviceLost = library.deviceReset = nullptr;
  library.module.reset();
}

void callPluginDeviceLost() {
  for (const PluginLibrary& p : g_vecPluginLibrary)
    if (p.deviceLost) p.deviceLost();
}

void callPluginDeviceReset() {
  for (const PluginLibrary& p : g_vecPluginLibrary)
    if (p.deviceReset) p.deviceReset();
}
