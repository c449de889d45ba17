// Plays the real programs as a person does: a private X server (Xvfb), the program started in a
// game folder on it, input posted with xdotool, the picture read back from the X server and the
// game's printed lines collected as they come.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_programs.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"

// Generous: a loaded two-core machine draws the software-rendered frames slowly.
constexpr int kPatience = 60000;

// A monotonic clock in milliseconds (<chrono> cannot be compiled with the Shift-JIS execution
// character set).
int64_t nowMs();

// Polls until the test holds; false when the time ran out.
bool waitUntil(const std::function<bool()>& test, int timeoutMs = kPatience);

// A program started with its output collected by a thread; killed with the object when still running.
class RunningProgram {
 public:
  RunningProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until the standard output holds the text (Shift-JIS, as the tests' literals are) after
  // what earlier waits found; false on timeout. The next wait searches after it.
  bool waitFor(const std::string& sjisText, int timeoutMs = kPatience);
  // Both outputs so far, as UTF-8 (for failure messages).
  std::string output() const;
  // The standard output so far, as UTF-8: what the program printed, in its order.
  std::string printed() const;
  // Waits until the program and every program that inherited its output have ended (the output
  // is closed); the program's exit code, or -1 on timeout.
  int waitForEnd(int timeoutMs = kPatience);
  // After its end: true when a signal killed it (waitForEnd gives 128 + the signal's number, as a
  // shell does), false when it ended by itself.
  bool killedBySignal() const { return killed_; }

 private:
  // What the reader thread fills; shared with it, so a reader still held by a program this one
  // started can outlive the object.
  struct Output {
    std::mutex mutex;
    std::string out, err;
    bool closed = false;
  };
  static void collect(std::shared_ptr<Output> output, int out, int err);
  bool closed() const;

  pid_t pid_ = -1;
  int exitCode_ = -1;
  bool killed_ = false;
  size_t seen_ = 0;
  std::shared_ptr<Output> output_ = std::make_shared<Output>();
  std::thread reader_;
};

// A picture read back from the screen: 0xAARRGGBB pixels, rows top-down.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFFu; }
  // The mean of each colour channel over a rectangle, as 0xRRGGBB.
  uint32_t mean(int x, int y, int w, int h) const;
  // Pixels of the rectangle whose colour differs from the other shot's (same place) by more than
  // tolerance in a channel.
  int differing(const Shot& other, int x, int y, int w, int h, int tolerance = 8) const;
  // Pixels of the rectangle whose colour (0xRRGGBB) passes the test.
  int count(int x, int y, int w, int h, const std::function<bool(uint32_t)>& test) const;
  bool savePng(const std::string& path) const;
};

// A PNG file read as a picture (empty when it cannot be read).
Shot loadPicture(const std::string& path);
// Saves a picture beside the test's log (player-shots/), named by the test and the tag.
void keepPicture(const Shot& shot, const std::string& tag);

// xdotool and the screen's pictures on one display.
class XSession {
 public:
  explicit XSession(const VirtualDisplay& display) : env_(display.environment()), display_(display.name()) {}
  // Runs xdotool with the arguments: whether it succeeded, its standard output into out.
  bool xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // The visible windows whose name matches the extended regular expression (UTF-8).
  std::vector<unsigned long> windows(const std::string& nameRegex) const;
  // Waits for such a window; 0 on timeout.
  unsigned long waitForWindow(const std::string& nameRegex, int timeoutMs = kPatience) const;
  // Waits for a visible window whose whole name is the title (UTF-8), for names xdotool's patterns
  // cannot match in every locale (Japanese); 0 on timeout.
  unsigned long waitForWindowTitled(const std::string& title, int timeoutMs = kPatience) const;
  // The window's place and size on the screen (its client area, inside a window manager's frame);
  // false when it is gone.
  bool geometry(unsigned long window, int& x, int& y, int& width, int& height) const;
  Shot screen() const;
  // A rectangle of the screen alone, read back in a fraction of the whole screen's time.
  Shot screenPart(int x, int y, int width, int height) const;
  // The pointer to a screen point, a click there, and keys by their X names ("Down", "alt+Return")
  // to the window under the pointer.
  void moveTo(int x, int y) const;
  void clickAt(int x, int y, int button = 1) const;
  void keys(const std::vector<std::string>& names) const;

 private:
  std::vector<std::string> env_;
  std::string display_;
};

// A game's picture inside its window: game-screen coordinates mapped to the screen, input posted
// there, the picture read back at game size.
class GameScreen {
 public:
  GameScreen(const XSession& x, unsigned long window, int gameWidth, int gameHeight);
  bool ok() const { return scale_ > 0; }

  void moveTo(int x, int y) const;
  void clickAt(int x, int y, int button = 1) const;
  // Two left clicks there, as quick as a player's double click (well within the desktop's 500 ms).
  void doubleClickAt(int x, int y) const;
  // A wheel notch (up: towards the top of the screen).
  void wheel(bool up) const;
  // A key by its X name ("Return", "Down"), to the window under the pointer.
  void key(const std::string& name) const;
  Shot shot() const;
  // A rectangle of the game screen alone (quicker to read back than the whole picture, for what
  // moves fast); the Shot is the game screen's size, black outside the rectangle.
  Shot shotOf(int x, int y, int width, int height) const;
  // Reads the picture until the test holds; the last picture read is left in last.
  bool waitForPicture(const std::function<bool(const Shot&)>& test, Shot& last, int timeoutMs = kPatience) const;
  // The same for a window just shown, whose place is read again once the test holds.
  bool waitForFirstPicture(const std::function<bool(const Shot&)>& test, Shot& last, int timeoutMs = kPatience);
  // The same over a rectangle of the game screen (shotOf), read often enough to catch what shows
  // only for a moment on a busy machine.
  bool waitForPictureOf(int x, int y, int width, int height, const std::function<bool(const Shot&)>& test, Shot& last,
                        int timeoutMs = kPatience) const;
  // Screen coordinates of a game point.
  void toScreen(int x, int y, int& sx, int& sy) const;
  // The game screen's rectangle of a picture of the screen read from (screenX, screenY); black
  // around it.
  Shot fromScreen(const Shot& screen, int screenX, int screenY, int x, int y, int width, int height) const;

 private:
  // Where the window is now, read from the server.
  void place();

  const XSession& x_;
  unsigned long window_;
  int gameWidth_, gameHeight_;
  int left_ = 0, top_ = 0;
  double scale_ = 0;
};

// The settings tool's window once its pages are drawn (the OK button no longer shows the window's
// plain colour), as a screen of its client area; null when it does not come.
std::unique_ptr<GameScreen> waitForSettingTool(const XSession& x);

// Waits until a message box of the programs shows its face (the white of its text above the grey
// band of its buttons); false when it does not within the time.
bool waitForBoxFace(const XSession& x, unsigned long box, int timeoutMs = kPatience);

// The bundled demo as a player starts it: a display of its own, a fresh game folder with the
// programs, the game started and its window found. Its scripts print "<name>" when a screen starts
// waiting for the player (a page, the menu, the save screen...); the tests wait on those lines.
class DemoGame {
 public:
  // More variables for the game's environment (such as a preloaded library), made from its folder.
  using Environment = std::function<std::vector<std::string>(const TempDir&)>;
  // The display as the player has it: bare, or with a window manager started before the game, which
  // frames its window and takes its own keys (openbox, where none is named).
  enum class Desktop { Bare, WithWindowManager, WithOpenbox = WithWindowManager, WithFluxbox, WithMetacity };
  static Desktop under(WindowManagerKind kind);

  DemoGame();
  // The demo with those variables in its environment.
  explicit DemoGame(const Environment& more);
  explicit DemoGame(Desktop desktop, const Environment& more = nullptr);
  // A game of our own played the same way: install fills the folder, the game prints
  // "<readyMark>" once its window (named as windowRegex matches) shows a width x height screen; an
  // empty mark waits for the window alone (a game that prints nothing).
  DemoGame(const std::function<void(const TempDir&)>& install, const std::string& readyMark,
           const std::string& windowRegex, int width, int height, const Environment& more = nullptr,
           Desktop desktop = Desktop::Bare);
  // Empty when everything started; else what did not.
  const std::string& failure() const { return failure_; }
  // After the game has ended: starts it again from the same folder, as a player starts it anew
  // (what the last run wrote there stays); false, with failure() saying why, when it does not show.
  bool restart();

  RunningProgram& game() { return *game_; }
  const XSession& x() const { return x_; }
  const VirtualDisplay& display() const { return display_; }
  // The window manager, when the desktop has one (null on a bare display).
  WindowManager* windowManager() const { return windowManager_.get(); }
  const GameScreen& screen() const { return *screen_; }
  const TempDir& folder() const { return folder_; }
  // Waits for the line "<name>" after the ones waited for before.
  bool waitMark(const std::string& name, int timeoutMs = kPatience);
  // A left click (button 1) or right click (3) at a game point.
  void click(int x, int y, int button = 1) const { screen_->clickAt(x, y, button); }
  // The title's はじめから, then the first page shown.
  bool startStory();
  // A click on the page, then page n shown.
  bool nextPage(int n);
  // Ctrl held over the page, as a player hurries through the story, until the line "<name>"; then
  // let go, and a second given to a read on that the key still made. False when the line never came.
  bool hurryTo(const std::string& name);
  // From a page: the menu (a right click), its タイトルへ, はい to the question it asks, then the title.
  bool leaveToTitle();
  // The picture, once two readings in a row agree (what moves on it has stopped). The wait mark,
  // which bobs while a page waits, is left out: its corner reads black.
  Shot stillShot() const;
  // Saves the last picture beside the test's log when the test failed.
  void keepPictureOnFailure() const;

 private:
  // Starts the game from the folder and waits for its window.
  void start();

  TempDir folder_;
  VirtualDisplay display_;
  std::unique_ptr<WindowManager> windowManager_;
  XSession x_{display_};
  std::string readyMark_, windowRegex_;
  int width_, height_;
  Environment more_;
  std::unique_ptr<RunningProgram> game_;
  std::unique_ptr<GameScreen> screen_;
  std::string failure_;
};

// The window manager a desktop other than the bare one starts.
WindowManagerKind managerOf(DemoGame::Desktop desktop);

// Where the demo draws what the tests point at (game-screen pixels).
namespace demo {
constexpr int kCentreX = 640;
// The title's buttons: はじめから, つづきから, 設定, 終了; 320x56 each, centred on these rows.
constexpr int kTitleRows[4] = {380, 452, 524, 596};
// The menu of a right click: セーブ, ロード, バックログ, オート, タイトルへ, もどる.
constexpr int kMenuRows[6] = {190, 254, 318, 382, 446, 510};
// The save screen: slots 1 to 3 in columns (their panels 280x320 around row 370), もどる below.
constexpr int kSlotColumns[3] = {340, 640, 940};
constexpr int kSlotRow = 370;
constexpr int kThumbRow = 340;  // a slot's thumbnail, 256x144
constexpr int kBackRow = 640;
// The question box (ui/dialog.png, 600x260, over the screen's middle: x 340-940, rows 240-500) with
// はい above いいえ: on these rows, unless the pointer lay over the box's place when it opened; then the
// box moved up or down so that いいえ came under the pointer.
constexpr int kYesRow = 380, kNoRow = 450;
struct QuestionRows {
  int yes, no;
};
constexpr QuestionRows questionRows(int pointerX, int pointerY) {
  if (pointerX >= 340 && pointerX < 940 && pointerY >= 240 && pointerY < 500) return {pointerY - 70, pointerY};
  return {kYesRow, kNoRow};
}
// A place on a page that no button covers.
constexpr int kPageX = 640, kPageY = 150;
// The message window (ui/window.png, 880x200) at the bottom of the screen, shown only while a page
// shows text; the speaker's name on a plate over its top edge (at its left end when the speaker is
// not on the stage); the text from its first line down.
constexpr int kWindowX = 640, kWindowY = 600, kWindowWidth = 880, kWindowHeight = 200;
constexpr int kWindowLeft = kWindowX - kWindowWidth / 2, kWindowTop = kWindowY - kWindowHeight / 2;
constexpr int kPlateX = 330, kPlateY = kWindowTop;
constexpr int kTextLeft = 250, kTextTop = 536, kTextWidth = 790, kTextHeight = 150;
// The wait mark at the window's bottom right corner, bobbing within this box while a page waits.
constexpr int kWaitMarkLeft = 1034, kWaitMarkTop = 652, kWaitMarkWidth = 36, kWaitMarkHeight = 40;
// The mark on the window's bottom edge while auto or skip mode runs.
constexpr int kModeMarkX = 290, kModeMarkY = kWindowTop + kWindowHeight;
// The title's full moon: a round disc of 130 pixels around this point.
constexpr int kMoonX = 1050, kMoonY = 140, kMoonDiameter = 130;
// The sound scene's bell: its button (鐘を鳴らす, 320x56) on this row, and above it its time bar
// (ui/timebar.png, 320x10 around row 556), which loses a quarter of its length each 1.25 s.
constexpr int kBellRow = 600, kBellBarRow = 556;
}  // namespace demo

// The programs built with the sanitizers draw far too slowly for a player's pace; the normal build
// plays these tests.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlayable = false;
#else
constexpr bool kPlayable = true;
#endif

// The demo with a settings file in its save folder as the settings tool leaves it ("Key = value"
// lines, CR LF; the settings it does not name keep their defaults): for a DemoGame's install.
std::function<void(const TempDir&)> demoWithSettings(const std::string& settings);

// The share of one processor core that a process (all its threads) uses over the next ms
// milliseconds, from /proc; -1 when it cannot be read.
double cpuShare(pid_t pid, int ms);

// The message window's picture (ui/window.png) drawn at an opacity of 0 to 255 over a background,
// at a screen point inside the window.
uint32_t windowOver(const Shot& window, const Shot& background, int x, int y, int opacity);

// Pixels of the message window's golden bottom rim: its whole width (800 and more) while a page
// shows.
int windowRim(const Shot& s);

// Pixels of the wait mark's golden triangle on the dark window, within the box it bobs in: some 60
// or more while a page waits with its mark, none without it.
int waitMarkPixels(const Shot& s);

// The bell's button drawn over the village (its panel and the white of its caption).
bool bellButtonShown(const Shot& s);
// How far the bell's time bar reaches: its columns, in game pixels, that are not the village.
int bellBarLength(const Shot& s);
// Whether the bell's time bar is drawn more than 40 px shorter than in the picture given while the
// bell still waits, read again and again until then (the last picture read into last): a fixed
// moment may come after the bell's 5 s on a busy machine.
bool bellBarShrinks(const GameScreen& screen, const Shot& from, Shot& last);

// A test that plays the demo: started fresh for each test, its last picture kept when it failed.
class DemoTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the demo with those variables in its environment (none: as a player starts it).
  void startDemo(const DemoGame::Environment& more);
  std::unique_ptr<DemoGame> demo;
};

// The desktop on the display: the window manager it names started (null on a bare display; when it
// did not start, failure says why).
std::unique_ptr<WindowManager> startDesktop(const VirtualDisplay& display, DemoGame::Desktop desktop,
                                            std::string& failure);

// A game of one script in the folder, with its programs: it keeps its settings in save/, names its
// window title, makes a 640x360 screen and then runs the lines after the screen.
void installWindowGame(const TempDir& game, const std::string& title, const std::string& afterScreen);
