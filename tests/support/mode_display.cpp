// Xorg on its dummy video driver for the tests of display modes (see mode_display.h).
#include "support/mode_display.h"

#include <filesystem>
#include <sstream>

namespace {

// One monitor with the two modes (the common 60 Hz timings), the first the screen starts in; no
// input devices looked for (the tests type through XTEST, which needs none).
constexpr const char* kConfiguration = R"(Section "Monitor"
  Identifier "Monitor0"
  HorizSync 30.0-80.0
  VertRefresh 50.0-75.0
  Modeline "1600x1200" 162.00 1600 1664 1856 2160 1200 1201 1204 1250 +hsync +vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Device"
  Identifier "Card0"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Screen"
  Identifier "Screen0"
  Device "Card0"
  Monitor "Monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1600x1200" "800x600"
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
)";

}  // namespace

ModeSwitchingDisplay::ModeSwitchingDisplay() : VirtualDisplay(Unstarted{}) {
  const std::string config = folder_.write("xorg.conf", kConfiguration);
  std::filesystem::create_directories(folder_.path() / "xorg.conf.d");  // none of the machine's
  // -sharevts and -novtswitch: the server leaves the machine's consoles alone, and runs where it has
  // none.
  start(findOnPath("Xorg"), {"-config", config, "-configdir", folder_.file("xorg.conf.d"), "-logfile",
                             folder_.file("Xorg.log"), "-noreset", "-nolisten", "tcp", "-sharevts", "-novtswitch"});
}

ModeSwitchingDisplay::~ModeSwitchingDisplay() { stop(); }

std::string ModeSwitchingDisplay::failure() const {
  if (ok()) return "";
  std::stringstream log(TempDir::read(folder_.file("Xorg.log")));
  std::string errors;
  for (std::string line; std::getline(log, line);)
    if (line.find("(EE)") != std::string::npos || line.find("Fatal") != std::string::npos) errors += line + "\n";
  if (errors.empty()) return "Xorg (xserver-xorg-core, xserver-xorg-video-dummy) did not start, and left no log";
  return "Xorg did not start:\n" + errors;
}
