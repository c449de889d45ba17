// A top-level window held by the test process in the one-copy registry, where the programs a test
// starts from a game folder look for another copy.
#pragma once
#include <string>

#include "platform/window/window.h"

// Starts the video, registers the class and opens a small window of it, keyed on gameFolder (the
// folder of the programs that are to find it). Undo with releaseHeldWindow.
platform::WindowHandle holdClassWindow(const std::string& className, const std::string& gameFolder);
void releaseHeldWindow(platform::WindowHandle window, const std::string& className);
