// The settings-tool test fixture.
#include "setting_fixture.h"

#include <imgui.h>
#include <unistd.h>

#include <cstdlib>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "support/quit_message.h"
#include "savedata/data_container.h"
#include "savedata/save_state.h"
#include "savedata/settings_file.h"
#include "settings_tool/setting_startup.h"
#include "settings_tool/setting_state.h"
#include "support/monitor.h"

namespace {

// Drives the settings tool without a real mouse, desktop or program start. SetUp points the tool
// at a temporary folder and installs hooks that record boxes and starts, and TearDown undoes this.
// The click helpers change these two variables and then draw frames; the input hook copies them
// into ImGui, so a change has no effect until frames runs.
ImVec2 g_mouse(-100, -100);
bool g_down = false;

}  // namespace

void SettingTest::SetUp() {
  // Must be read before setCurrentFolder moves the process into the temporary folder; TearDown
  // goes back to it.
  savedFolder_ = std::filesystem::current_path();
  folder = dir.path().string() + "/";
  platform::setProgramPath((folder + "Setting").c_str());
  g_szBaseDir = folder;
  platform::setCurrentFolder(folder);
  // The process id keeps test processes running at the same time from sharing a scope.
  platform::setRegistryScope("setting-test." + std::to_string(getpid()));
  platform::resetMessageQueue();
  resetInterpreter();
  setting::resetToolState();
  boxes.clear();
  answers.clear();
  platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    // Queued answers are used in order, one per box. With none left, a box with only OK gets OK
    // and others get Yes, so a test need queue only the answers that differ.
    if (answers.empty()) return r.buttons == platform::BoxButtons::Ok ? int(platform::kBoxOk) : int(platform::kBoxYes);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  });
  starts.clear();
  platform::setProgramStartHook([this](const std::string& path, const std::vector<std::string>& args) {
    starts.push_back({path, args});
    return 42;
  });
  pretendMonitor(1920, 1080);
  // A point outside the client area, so no control is hovered until a test moves the mouse.
  g_mouse = ImVec2(-100, -100);
  g_down = false;
  platform::setUiInputHook([](platform::UiHost*) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = g_mouse;
    io.MouseDown[0] = g_down;
  });
}

void SettingTest::TearDown() {
  setting::endSetting();
  quitPosted();
  platform::setUiInputHook(nullptr);
  platform::setUiFrameCapture(false);
  platform::setProgramStartHook(nullptr);
  platform::setMessageBoxProvider(nullptr);
  platform::overrideMonitorForTest(std::nullopt);
  platform::shutdownVideo();
  platform::setRegistryScope("");
  platform::setProgramPath(nullptr);
  setting::resetToolState();
  resetInterpreter();
  g_szBaseDir.clear();
  std::filesystem::current_path(savedFolder_);
}

void SettingTest::writeGame(const std::string& script0) {
  packScripts(dir, {{"script/0.txt", script0}});
  dir.write("save.dat", "");
}

void SettingTest::writeSettings(const std::string& text) const {
  std::filesystem::create_directories(dir.path() / "save");
  EXPECT_EQ(saveDataZlib((folder + "save/setting.dat").c_str(), 1, text), 0);
}

std::string SettingTest::readSettings() const {
  const std::string path = folder + "save/setting.dat";
  if (!std::filesystem::exists(path)) return "";
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  // A failed load also gives an empty string, so an empty result alone doesn't prove that the file
  // is absent.
  if (loadDataZlib(path.c_str(), 1, &buffer, &length) != 0) return "";
  std::string text(reinterpret_cast<const char*>(buffer), length);
  // The text was copied above, so the loaded buffer can be released here.
  freeMemory(buffer);
  return text;
}

bool SettingTest::start(const std::vector<std::string>& args) {
  if (!setting::startSetting(args)) return false;
  frames(2);
  return true;
}

bool SettingTest::quitPosted(int* code) const { return takeQuitMessage(code); }

ControlWindow SettingTest::control(ControlKind kind, const std::string& text, const std::string& group) const {
  // The first match in list order wins. A group is compared with the direct parent only, so a
  // control nested deeper inside it isn't found.
  for (ControlWindow c : listKitControls(setting::g_hWnd))
    if (c->kind == kind && c->text == text && (group.empty() || (c->parent && c->parent->text == group))) return c;
  ADD_FAILURE() << "no control " << text;
  return nullptr;
}

Trackbar* SettingTest::trackbarFor(const int* setting) const {
  // Compares addresses, not values: pass the very variable the bar is bound to, as another int
  // with an equal value won't match.
  for (const auto& [window, bar] : g_mapTrackbar)
    if (bar->value == setting) return bar;
  ADD_FAILURE() << "no trackbar";
  return nullptr;
}

void SettingTest::showPage(int page) const {
  userSelectTab(setting::g_hTab, page);
  frames(1);
}

void SettingTest::frames(int n) const {
  for (int i = 0; i < n; ++i) drawKitDialog(setting::g_hWnd, true);
}

void SettingTest::hoverAt(float x, float y) {
  g_mouse = ImVec2(x, y);
  g_down = false;
  frames(2);
}

void SettingTest::clickAt(float x, float y) {
  g_mouse = ImVec2(x, y);
  g_down = false;
  // ImGui has to see the mouse over the control before the button goes down, and a button reacts
  // on release. Hence two frames of hover, one pressed and two released, five in all.
  frames(2);
  g_down = true;
  frames(1);
  g_down = false;
  frames(2);
}

void SettingTest::clickControl(ControlWindow c) {
  float x = float(c->x) + 5, y = float(c->y) + 5;
  // Positions are relative to the parent, so those of all ancestors are added. A control at (10,
  // 20) in a group at (100, 50) is clicked at (115, 75), 5 pixels inside its corner.
  for (ControlWindow p = c->parent; p; p = p->parent) x += float(p->x), y += float(p->y);
  clickAt(x, y);
}

std::string storeSettingText() {
  const uint32_t saved = g_dwStartTime;
  // Starting the clock now leaves practically no elapsed time to add to the total; the real start
  // time is put back afterwards.
  g_dwStartTime = platform::timeMs();
  std::string text = composeSettingText();
  g_dwStartTime = saved;
  return text;
}

std::string withSettings(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    const std::string head = "\r\n" + key + " = ";
    // The leading line break makes a key match only at the start of a line, not as the tail of a
    // longer key. The first line has no break before it and is tested separately.
    size_t at = text.compare(0, key.size() + 3, key + " = ") == 0 ? 0 : text.find(head);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) continue;
    if (at != 0) at += 2;
    const size_t from = at + key.size() + 3;
    // In "A = 1\r\nB = 2\r\n", B is found at 5 and moved to 7, its value starts at 11 and the
    // break at 12, so one character is replaced. On a last line without a break the replacement
    // runs to the end of the text.
    text.replace(from, text.find("\r\n", from) - from, value);
  }
  return text;
}
