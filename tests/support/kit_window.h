// A shown window with a GL context for the dialog-kit and message-box tests: a frame with a
// caption and a close box, as a desktop dialog has.
#pragma once
#include "platform/window/window.h"

inline platform::WindowHandle makeKitTestWindow(const char* className, platform::WindowProc proc, const char* title,
                                                int width, int height) {
  platform::registerWindowClass(className, proc);
  platform::WindowDesc d;
  d.className = className;
  d.title = title;
  d.style = WS_CAPTION | WS_SYSMENU;
  d.width = width;
  d.height = height;
  d.openGL = true;
  platform::WindowHandle window = platform::createWindow(d);
  if (window) platform::showWindow(window, SW_SHOW);
  return window;
}
