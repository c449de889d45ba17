// Plug-in libraries loaded by scripts, kept for the life of the program; the renderer calls their
// optional "DeviceLost" and "DeviceReset" entries around every device reset.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/os/library.h"

struct PluginLibrary {
  std::unique_ptr<platform::Library> module;  // null when loading failed
  void (*deviceReset)() = nullptr;
  void (*deviceLost)() = nullptr;
};

extern std::vector<PluginLibrary> g_vecPluginLibrary;

// Appends a record for the library (also an empty one when it cannot be loaded, reported).
void loadPluginLibrary(const std::string& path);
void freePluginLibrary(PluginLibrary& library);
// Called by the renderer around a device reset, in loading order.
void callPluginDeviceLost();
void callPluginDeviceReset();
