// Settings-tool games made at test time (start script, flag file, settings file), the tool started
// in this process with its boxes answered and its program starts caught, and helpers that find and
// work its controls.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "support/monitor.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

struct CaughtStart {
  std::string path;               // OS path of the program
  std::vector<std::string> args;  // UTF-8
};

class SettingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The start script "script/0.txt" in script.dat, and an empty "save.dat" (the program folder).
  void writeGame(const std::string& script0);
  // The settings file "save/setting.dat" of the program folder holding the text.
  void writeSettings(const std::string& text) const;
  // The text of the written settings file; empty when there is none.
  std::string readSettings() const;
  // startSetting with the arguments; the window is drawn twice so the controls have their places.
  bool start(const std::vector<std::string>& args = {});
  // A quit message waiting (the queue is emptied); code receives its code.
  bool quitPosted(int* code = nullptr) const;

  // The control of the kind with the text; with a group, the one inside that group box.
  ControlWindow control(ControlKind kind, const std::string& text, const std::string& group = "") const;
  // The trackbar bound to the setting.
  Trackbar* trackbarFor(const int* setting) const;
  // Shows a page as a click on its tab does.
  void showPage(int page) const;
  // Frames of the window with the mouse where the input hook puts it.
  void frames(int n) const;
  // The mouse over a point of the client area, seen by two frames (no button).
  void hoverAt(float x, float y);
  // A click with the mouse at a point of the client area: hover, press, release, each a frame.
  void clickAt(float x, float y);
  void clickControl(ControlWindow c);

  TempDir dir;
  std::string folder;  // dir with '/' at the end
  std::vector<std::string> boxes;  // texts of the boxes shown (Shift-JIS)
  std::deque<int> answers;         // answers for the next boxes (then OK or Yes)
  std::vector<CaughtStart> starts;

 private:
  std::filesystem::path savedFolder_;
};

// The settings file text the store's writer makes from the store's current values, with TotalTime
// as it stands (no run time added).
std::string storeSettingText();
// The text with the value of each key replaced ("Key = value" lines).
std::string withSettings(std::string text, const std::vector<std::pair<std::string, std::string>>& values);
