// Windows a test holds in the one-copy registry for the programs it starts.
#include "support/held_window.h"

#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "support/process.h"

namespace {

// Opens a small window under a registry scope and game folder set beforehand, then undoes it all.
// The window procedure leaves every message to the default handling. A failed video start returns
// null with the scope and folder still set, so releaseHeldWindow accepts null and clears them.
intptr_t heldWindowProc(platform::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return platform::defWindowProc(w, m, wp, lp);
}

}  // namespace

platform::WindowHandle holdClassWindow(const std::string& className, const std::string& gameFolder) {
  platform::setRegistryScope(startedProgramScope());
  platform::setRegistryGame(gameFolder);
  if (!platform::initVideo()) return nullptr;
  platform::registerWindowClass(className, &heldWindowProc);
  platform::WindowDesc d;
  d.className = className;
  d.title = className;
  d.width = 120;
  d.height = 80;
  return platform::createWindow(d);
}

void releaseHeldWindow(platform::WindowHandle window, const std::string& className) {
  // The window goes before its class, and the video after both.
  if (window) platform::destroyWindow(window);
  platform::unregisterWindowClass(className);
  platform::resetMessageQueue();
  platform::shutdownVideo();
  platform::setRegistryGame("");
  platform::setRegistryScope("");
}
