// The launcher's window: one copy per desktop, a fixed frame centred on its monitor, its pictures
// and push buttons, and what a button does when clicked.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace launcher {

// Style of the window: caption, system menu and minimise box.
constexpr uint32_t kLauncherStyle = 0x00CA0000;

// Creates the "Launcher" window of g_nLauncherWidth x g_nLauncherHeight client pixels, hidden, with
// the control kit attached. Null when a launcher already runs (it is brought to the front) or the
// window cannot be made (reported).
platform::WindowHandle createLauncherWindow();
intptr_t launcherWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The click of the button made from layout row `row`: opens its target (column 4) with the mode of
// column 5 (bit 0 end the launcher, bit 1 pass "Launcher.exe").
void onLaunchButton(int row);

}  // namespace launcher
