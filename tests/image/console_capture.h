// The image library's console lines as a test sees them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/os/text_encoding.h"

// What the console showed since CaptureStdout, back in the engine's Shift-JIS: the console speaks
// UTF-8, so raw Shift-JIS output shows as "(not UTF-8)".
inline std::string capturedConsole() {
  return platform::utf8ToSjis(testing::internal::GetCapturedStdout()).value_or("(not UTF-8)");
}
