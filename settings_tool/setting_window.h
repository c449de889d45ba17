// The settings tool's window "Engine Setting": one copy at a time, refused while the game runs, a
// fixed 530 x 360 client area centred on its monitor, and its procedure: page switches by tab or by
// wheel, the description box, clicks for the message preview.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace setting {

constexpr char kSettingClass[] = "Engine Setting";
// Caption, system menu and minimise box: no sizing border, no maximise box.
constexpr uint32_t kSettingStyle = 0x00CA0000;
constexpr int kClientWidth = 530, kClientHeight = 360;

// The window with the kit attached, hidden. args are the command-line arguments after the program:
// exactly one is the program to start again at the end. Null when another copy or the game runs
// (brought to the front) or the window cannot be made (reported).
platform::WindowHandle createSettingWindow(const std::vector<std::string>& args);
intptr_t settingWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The wheel distance of one page for the desktop's lines per notch (0 when the wheel scrolls
// pages or not at all, which is reported).
void initWheelDelta(unsigned linesPerNotch);

}  // namespace setting
