/*
 * Plays the built programs from outside, on a virtual X display. A program is spawned with its
 * output piped to a reader thread, input goes in through xdotool, and pictures are read back from
 * the X server. DemoGame ties these together: display, window manager if asked for, installed
 * folder, program, and last the window, whose GameScreen maps game coordinates to screen ones.
 * Tests keep in step by waiting for marks such as "<page 2>" on standard output; a wait resumes
 * after the last match, so marks must be awaited in the order they are printed. The pixel tests at
 * the end judge pictures in game coordinates.
 */
#include "player_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "image/image.h"
#include "image/png.h"
#include "platform/os/text_encoding.h"
#include "savedata/data_container.h"
#include "support/child_programs.h"
#include "support/demo_folder.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/x_client.h"

extern char** environ;

// Monotonic, so a change of the wall clock cannot stretch or cut a deadline; only differences
// between two readings mean anything.
int64_t nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

// The time is split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000
// ns. A signal can end the pause early, so cpuShare measures the time that really passed.
void pauseMs(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// Where a failing test leaves its pictures: player-shots/ of the working folder, named by the test
// and a tag.
std::string shotPath(const std::string& tag) {
  // Null outside a running test, where the name starts with "run" instead, as in "run-last.png".
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // A test of a table of values is named with a folder of its own ("UnderEachWindowManager/...").
  const std::filesystem::path path = std::filesystem::path("player-shots") /
                                     ((info ? std::string(info->test_suite_name()) + "." + info->name() : "run") +
                                      "-" + tag + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

// A PNG file's bytes as a picture; empty when they are not one.
Shot shotOfPng(const std::string& png) {
  Shot shot;
  // An empty string never reaches the loader. The pixels are copied into the Shot because the
  // image is freed before returning.
  Image* image = png.empty() ? nullptr : loadPngImage(png.data(), int(png.size()));
  if (!image) return shot;
  shot.width = image->width;
  shot.height = image->height;
  shot.pixels.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
  freeImage(&image);
  return shot;
}

}  // namespace

// The test is tried at least once, even with a timeout of 0. The deadline is looked at only
// between tries, so a slow test can overrun it.
bool waitUntil(const std::function<bool()>& test, int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    if (test()) return true;
    if (nowMs() > deadline) return false;
    pauseMs(100);
  }
}

RunningProgram::RunningProgram(const std::string& path, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
  // Close-on-exec keeps the pipe ends out of other programs spawned meanwhile; one holding a write
  // end would keep the reader from seeing the end of the output. The copies made by dup2 as 1 and
  // 2 do not carry the flag.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = argvPointers(all), envp = argvPointers(env);
  if (spawnInOwnGroup(pid_, path, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Our own write ends must go too, or the reader would never see the end of the output.
  close(out[1]);
  close(err[1]);
  if (pid_ <= 0) {
    close(out[0]);
    close(err[0]);
    return;
  }
  // The thread gets the shared output and the read ends, not this object, so it can go on after
  // the object is gone. From here on collect closes the read ends.
  reader_ = std::thread(&RunningProgram::collect, output_, out[0], err[0]);
}

// exitCode_ is negative until waitForEnd has reaped the process. Until then the process itself is
// stopped; after that its pid may no longer name it, so only what is left of its group is ended.
RunningProgram::~RunningProgram() {
  // The programs it started (the settings tool's game...) end with it.
  if (pid_ > 0 && exitCode_ < 0) stopChild(pid_);
  else if (pid_ > 0) endChildGroup(pid_);
  if (!reader_.joinable()) return;
  // A program that left its group may still hold the output: the reader is left to finish with it.
  const int64_t deadline = nowMs() + 5000;
  while (!closed() && nowMs() < deadline) pauseMs(20);
  // Destroying a std::thread that is neither joined nor detached would end the test program.
  // Joining is done only when the reader has finished, so that it cannot block.
  if (closed())
    reader_.join();
  else
    reader_.detach();
}

bool RunningProgram::closed() const {
  std::lock_guard lock(output_->mutex);
  return output_->closed;
}

// Both pipes are drained in one loop: with only one being read, the program could fill the other
// and block. The loop ends once both are closed, which needs each process holding a write end to
// end or close it.
void RunningProgram::collect(std::shared_ptr<Output> output, int out, int err) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can be reported while text is still in the pipe, so it leads to a read like any
      // other event; only a read that returns nothing ends the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard lock(output->mutex);
        (i == 0 ? output->out : output->err).append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe is still waited for without this one
        // waking the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Set after the last text is stored, so whoever sees closed under the lock also sees the whole
  // output.
  std::lock_guard lock(output->mutex);
  output->closed = true;
}

// A match moves seen_ past it, and the text skipped before it is not searched again. With "<page
// 1> <menu>" printed, waiting for "<menu>" first means that "<page 1>" is found only if printed
// anew. A failed wait leaves seen_ where it was.
bool RunningProgram::waitFor(const std::string& sjisText, int timeoutMs) {
  const std::string text = platform::sjisToUtf8(sjisText);
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    {
      std::lock_guard lock(output_->mutex);
      const size_t at = output_->out.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      // Checked after the search and under the same lock, so a text printed just before the
      // program ended is still found.
      if (output_->closed) return false;
    }
    if (nowMs() > deadline) return false;
    pauseMs(20);
  }
}

std::string RunningProgram::output() const {
  // How it ended, when it has: looked at, not reaped, so that waitForEnd still finds it.
  std::string end;
  // Zeroed because waitid with WNOHANG also returns 0 when the program still runs; si_pid then
  // stays 0 and the comparison below tells the two apart.
  siginfo_t info{};
  if (exitCode_ >= 0)
    end = killed_ ? "\nended by signal " + std::to_string(exitCode_ - 128)
                  : "\nended with " + std::to_string(exitCode_);
  else if (pid_ > 0 && waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
    end = info.si_code == CLD_EXITED ? "\nended with " + std::to_string(info.si_status)
                                     : "\nended by signal " + std::to_string(info.si_status);
  std::lock_guard lock(output_->mutex);
  return "standard output: " + output_->out + "\nstandard error: " + output_->err + end;
}

std::string RunningProgram::printed() const {
  std::lock_guard lock(output_->mutex);
  return output_->out;
}

// One deadline covers two waits: for the process to end, then for its pipes to close, so that
// output() is complete afterwards. If only the second runs out, -1 is returned but the exit code
// is kept, and a later call goes straight on to the pipes.
int RunningProgram::waitForEnd(int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  while (exitCode_ < 0 && pid_ > 0) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      killed_ = WIFSIGNALED(status);
      // As shells count it, a signal gives 128 plus its number: 15 becomes 143. killed_ keeps that
      // apart from a program that exits with 143 itself.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (nowMs() > deadline) return -1;
    pauseMs(20);
  }
  while (!closed()) {
    if (nowMs() > deadline) return -1;
    pauseMs(20);
  }
  return exitCode_;
}

// The rectangle is clipped to the picture, and each colour is averaged by itself, rounded down.
// With nothing left after clipping the result is 0, the same as black.
uint32_t Shot::mean(int x, int y, int w, int h) const {
  uint64_t sum[3] = {0, 0, 0}, count = 0;
  for (int py = std::max(y, 0); py < std::min(y + h, height); ++py)
    for (int px = std::max(x, 0); px < std::min(x + w, width); ++px, ++count)
      for (int c = 0; c < 3; ++c) sum[c] += (at(px, py) >> (8 * c)) & 0xFF;
  if (count == 0) return 0;
  return uint32_t(sum[2] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[0] / count);
}

// Counts pixels, not channels, and ignores the top byte. The tolerance is inclusive: at 8, 0x10
// against 0x18 is equal and 0x19 is not. Pictures of unequal size count as wholly different, so an
// empty shot does not pass for a match.
int Shot::differing(const Shot& other, int x, int y, int w, int h, int tolerance) const {
  if (other.width != width || other.height != height) return w * h;
  int count = 0;
  for (int py = std::max(y, 0); py < std::min(y + h, height); ++py)
    for (int px = std::max(x, 0); px < std::min(x + w, width); ++px) {
      const uint32_t a = at(px, py), b = other.at(px, py);
      for (int c = 0; c < 24; c += 8)
        if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > tolerance) {
          ++count;
          break;
        }
    }
  return count;
}

int Shot::count(int x, int y, int w, int h, const std::function<bool(uint32_t)>& test) const {
  int n = 0;
  for (int py = std::max(y, 0); py < std::min(y + h, height); ++py)
    for (int px = std::max(x, 0); px < std::min(x + w, width); ++px) n += test(at(px, py));
  return n;
}

bool Shot::savePng(const std::string& path) const {
  Image* image = createImage(width, height, 32);
  if (!image) return false;
  // The top byte is forced to full, so pixels blanked to 0 are saved as opaque black and not as
  // transparent ones.
  for (size_t i = 0; i < pixels.size(); ++i) image->pixels[i] = pixels[i] | 0xFF000000u;
  const bool ok = savePngImage(path.c_str(), image, 32, 1, 0) == 1;
  freeImage(&image);
  return ok;
}

// The output is handed back even when the command fails; only exit code 0 counts as success.
bool XSession::xdotool(const std::vector<std::string>& args, std::string* out) const {
  const ProcessResult r = runProcess(findOnPath("xdotool"), args, kPatience, &env_);
  if (out) *out = r.output;
  return r.exitCode == 0;
}

std::vector<unsigned long> XSession::windows(const std::string& nameRegex) const {
  std::string listing;
  std::vector<unsigned long> found;
  if (!xdotool({"search", "--onlyvisible", "--name", nameRegex}, &listing)) return found;
  std::stringstream lines(listing);
  for (unsigned long id; lines >> id;) found.push_back(id);
  return found;
}

// 0 stands for "not found", as no X window has that id. With several matches the first one listed
// is taken.
unsigned long XSession::waitForWindow(const std::string& nameRegex, int timeoutMs) const {
  unsigned long found = 0;
  waitUntil(
      [&] {
        const std::vector<unsigned long> all = windows(nameRegex);
        found = all.empty() ? 0 : all.front();
        return found != 0;
      },
      timeoutMs);
  return found;
}

// The whole title is compared as plain text, so characters that mean something in a regular
// expression need no escaping. xdotool ends the name with a line break, which is cut off first.
// With several matches the last one is kept.
unsigned long XSession::waitForWindowTitled(const std::string& title, int timeoutMs) const {
  unsigned long found = 0;
  waitUntil(
      [&] {
        for (unsigned long w : windows(".")) {
          std::string name;
          if (xdotool({"getwindowname", std::to_string(w)}, &name) && name.substr(0, name.find('\n')) == title)
            found = w;
        }
        return found != 0;
      },
      timeoutMs);
  return found;
}

bool XSession::geometry(unsigned long window, int& x, int& y, int& width, int& height) const {
  // Read from the server itself: xdotool's place of a window inside a window manager's frame is off
  // by the frame's edges.
  platform::Rect r;
  // On failure the four outputs keep their values, so callers set them to 0 beforehand.
  if (!XTestClient(display_).place(window, r)) return false;
  x = r.left;
  y = r.top;
  width = r.right - r.left;
  height = r.bottom - r.top;
  return true;
}

// Read from the server on a connection of the test's own: a program started for each picture
// (import) took seconds on a busy machine, and the screen had often moved on by then.
Shot XSession::screen() const { return screenPart(0, 0, 1 << 16, 1 << 16); }

Shot XSession::screenPart(int x, int y, int width, int height) const {
  Shot shot;
  shot.pixels = XTestClient(display_).screenPixels(x, y, width, height);
  // fromScreen steps through the pixels by this width, so it has to be the width of the rows
  // actually read; screen() asks for 65536 by 65536.
  shot.width = width;
  shot.height = height;
  return shot;
}

void XSession::moveTo(int x, int y) const { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

// Moving and clicking in one command leaves no gap between two process starts in which the pointer
// could be elsewhere.
void XSession::clickAt(int x, int y, int button) const {
  xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void XSession::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args{"key"};
  args.insert(args.end(), names.begin(), names.end());
  xdotool(args);
}

GameScreen::GameScreen(const XSession& x, unsigned long window, int gameWidth, int gameHeight)
    : x_(x), window_(window), gameWidth_(gameWidth), gameHeight_(gameHeight) {
  place();
}

// Without a window, or with one of no width, the mapping stays as it was.
void GameScreen::place() {
  int wx = 0, wy = 0, w = 0, h = 0;
  if (!window_ || !x_.geometry(window_, wx, wy, w, h) || w <= 0) return;
  // The picture fills the window's width; a menu strip above it takes the rest of the height.
  scale_ = double(w) / gameWidth_;
  left_ = wx;
  // Measured from the bottom edge, which skips the menu strip. A 1280x720 game in a 640x380 window
  // has scale 0.5 and a picture 360 high, so its top lies 20 below the window's.
  top_ = wy + h - int(std::lround(gameHeight_ * scale_));
}

// Maps the centre of a game pixel to the centre of the area it covers. At scale 3, pixel 10 covers
// 30 to 32 and (10.5 * 3 - 0.5) gives 31; at scale 1 a pixel maps to itself.
void GameScreen::toScreen(int x, int y, int& sx, int& sy) const {
  sx = left_ + int(std::lround((x + 0.5) * scale_ - 0.5));
  sy = top_ + int(std::lround((y + 0.5) * scale_ - 0.5));
}

void GameScreen::moveTo(int x, int y) const {
  int sx, sy;
  toScreen(x, y, sx, sy);
  x_.moveTo(sx, sy);
}

void GameScreen::clickAt(int x, int y, int button) const {
  int sx, sy;
  toScreen(x, y, sx, sy);
  x_.clickAt(sx, sy, button);
}

// One command makes both clicks, so the 80 ms between them do not depend on how fast a second
// process starts.
void GameScreen::doubleClickAt(int x, int y) const {
  int sx, sy;
  toScreen(x, y, sx, sy);
  x_.xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "click", "--repeat", "2", "--delay", "80", "1"});
}

// X reports the wheel as buttons 4 and 5. The turn goes to wherever the pointer is, so it must be
// over the window already.
void GameScreen::wheel(bool up) const { x_.xdotool({"click", up ? "4" : "5"}); }

void GameScreen::key(const std::string& name) const { x_.keys({name}); }

Shot GameScreen::shot() const { return fromScreen(x_.screen(), 0, 0, 0, 0, gameWidth_, gameHeight_); }

// Only this part is read from the screen, but the result has the full game size with 0 everywhere
// else, so tests use the same coordinates as with shot().
Shot GameScreen::shotOf(int x, int y, int width, int height) const {
  int left, top, right, bottom;
  toScreen(x, y, left, top);
  toScreen(x + width, y + height, right, bottom);
  return fromScreen(x_.screenPart(left, top, right - left, bottom - top), left, top, x, y, width, height);
}

// Takes one screen pixel for each game pixel, so windows of different scale compare alike. The
// result is empty when the read failed or the window was never placed; game pixels that fall
// outside what was read become 0.
Shot GameScreen::fromScreen(const Shot& screen, int screenX, int screenY, int x, int y, int width, int height) const {
  Shot out;
  if (screen.pixels.empty() || scale_ <= 0) return out;
  out.width = gameWidth_;
  out.height = gameHeight_;
  out.pixels.assign(size_t(gameWidth_) * gameHeight_, 0);
  for (int gy = std::max(y, 0); gy < std::min(y + height, gameHeight_); ++gy)
    for (int gx = std::max(x, 0); gx < std::min(x + width, gameWidth_); ++gx) {
      int sx, sy;
      toScreen(gx, gy, sx, sy);
      sx -= screenX;
      sy -= screenY;
      const bool inside = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height;
      out.pixels[size_t(gy) * gameWidth_ + gx] = inside ? screen.pixels[size_t(sy) * screen.width + sx] : 0;
    }
  return out;
}

namespace {

// An empty picture counts as not ready and is read again, so the test is never given one. After a
// timeout, last still holds the latest read, which may be empty.
bool waitForRead(const std::function<Shot()>& read, const std::function<bool(const Shot&)>& test, Shot& last,
                 int timeoutMs, int pauseBetweenMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    last = read();
    if (!last.pixels.empty() && test(last)) return true;
    if (nowMs() > deadline) return false;
    pauseMs(pauseBetweenMs);
  }
}

}  // namespace

bool GameScreen::waitForPicture(const std::function<bool(const Shot&)>& test, Shot& last, int timeoutMs) const {
  return waitForRead([this] { return shot(); }, test, last, timeoutMs, 150);
}

bool GameScreen::waitForFirstPicture(const std::function<bool(const Shot&)>& test, Shot& last, int timeoutMs) {
  if (!waitForPicture(test, last, timeoutMs)) return false;
  // A window is shown where the frame it reckons with puts it, and moved as soon as the desktop tells
  // its own: its first picture is drawn after that move, so the place read now is where input goes.
  place();
  return true;
}

// Reads again after 20 ms instead of 150, so a state shown only briefly is less easily missed. The
// test must look only inside the rectangle.
bool GameScreen::waitForPictureOf(int x, int y, int width, int height, const std::function<bool(const Shot&)>& test,
                                  Shot& last, int timeoutMs) const {
  return waitForRead([&] { return shotOf(x, y, width, height); }, test, last, timeoutMs, 20);
}


bool waitForBoxFace(const XSession& x, unsigned long box, int timeoutMs) {
  int left = 0, top = 0, w = 0, h = 0;
  if (!x.geometry(box, left, top, w, h)) return false;
  Shot face;
  constexpr uint32_t kWhite = 0xFFFFFF;
  // Two points are needed: white near the top and another colour near the bottom. A window still
  // filled with one plain colour fails one of the two, whatever the colour.
  return GameScreen(x, box, w, h).waitForPicture(
      [&](const Shot& s) { return s.at(2, 2) == kWhite && s.at(2, h - 3) != kWhite; }, face, timeoutMs);
}

std::unique_ptr<GameScreen> waitForSettingTool(const XSession& x) {
  const unsigned long window = x.waitForWindow("^Engine Setting$");
  int left = 0, top = 0, w = 0, h = 0;
  if (window == 0 || !x.geometry(window, left, top, w, h)) return nullptr;
  auto screen = std::make_unique<GameScreen>(x, window, w, h);
  Shot drawn;
  // The button's area has to differ from the corner, which a window not yet drawn on does not
  // show. Waiting for the first picture also reads the window's place anew, so later clicks land
  // right.
  if (!screen->waitForFirstPicture([](const Shot& s) { return s.mean(275, 338, 80, 20) != s.mean(0, 0, 4, 4); },
                                   drawn))
    return nullptr;
  return screen;
}

Shot loadPicture(const std::string& path) { return shotOfPng(TempDir::read(path)); }

void keepPicture(const Shot& shot, const std::string& tag) { shot.savePng(shotPath(tag)); }

DemoGame::Desktop DemoGame::under(WindowManagerKind kind) {
  switch (kind) {
    case WindowManagerKind::Fluxbox: return Desktop::WithFluxbox;
    case WindowManagerKind::Metacity: return Desktop::WithMetacity;
    default: return Desktop::WithOpenbox;
  }
}

// Bare has no manager and would come out as Openbox here, so startDesktop returns before asking.
WindowManagerKind managerOf(DemoGame::Desktop desktop) {
  switch (desktop) {
    case DemoGame::Desktop::WithFluxbox: return WindowManagerKind::Fluxbox;
    case DemoGame::Desktop::WithMetacity: return WindowManagerKind::Metacity;
    default: return WindowManagerKind::Openbox;
  }
}

// The window is placed and sized by the time the demo's title waits.
DemoGame::DemoGame() : DemoGame(installDemo, "title", "^Amberwick", 1280, 720) {}

DemoGame::DemoGame(const Environment& more) : DemoGame(installDemo, "title", "^Amberwick", 1280, 720, more) {}

DemoGame::DemoGame(Desktop desktop, const Environment& more)
    : DemoGame(installDemo, "title", "^Amberwick", 1280, 720, more, desktop) {}

// Each step needs the one before it, and the first failure ends the sequence. A constructor cannot
// assert, so the reason is left in failure_; a test must check it before use, as game_ and screen_
// may still be null.
DemoGame::DemoGame(const std::function<void(const TempDir&)>& install, const std::string& readyMark,
                   const std::string& windowRegex, int width, int height, const Environment& more, Desktop desktop)
    : readyMark_(readyMark), windowRegex_(windowRegex), width_(width), height_(height), more_(more) {
  if (!display_.ok()) {
    failure_ = "Xvfb did not start";
    return;
  }
  windowManager_ = startDesktop(display_, desktop, failure_);
  if (!failure_.empty()) return;
  install(folder_);
  start();
}

void DemoGame::start() {
  std::vector<std::string> env = display_.environment();
  if (more_) {
    // Asked for at each start, when the folder is already installed, so the extra variables can
    // name paths in it.
    const std::vector<std::string> more = more_(folder_);
    env.insert(env.end(), more.begin(), more.end());
  }
  game_ = std::make_unique<RunningProgram>((folder_.path() / "Release").string(), std::vector<std::string>{}, env);
  if (!game_->started()) {
    failure_ = "Release did not start";
    return;
  }
  // An empty mark skips this wait, and only the window is waited for.
  if (!readyMark_.empty() && !waitMark(readyMark_)) {
    failure_ = "the game never showed <" + readyMark_ + ">\n" + game_->output();
    return;
  }
  const unsigned long window = x_.waitForWindow(windowRegex_);
  screen_ = std::make_unique<GameScreen>(x_, window, width_, height_);
  if (!screen_->ok()) failure_ = "no game window\n" + game_->output();
}

// Does not end the running game: the test must have made it quit. The folder is kept, so the new
// run finds the saves and settings of the last one. A new RunningProgram also starts with empty
// output, so marks of the earlier run cannot match.
bool DemoGame::restart() {
  if (game_ && game_->waitForEnd() < 0) {
    failure_ = "the last run did not end\n" + game_->output();
    return false;
  }
  screen_.reset();
  failure_.clear();
  start();
  return failure_.empty();
}

bool DemoGame::waitMark(const std::string& name, int timeoutMs) { return game_->waitFor("<" + name + ">", timeoutMs); }

bool DemoGame::startStory() {
  click(demo::kCentreX, demo::kTitleRows[0]);
  return waitMark("page 1");
}

// n only names the mark to wait for; it does not choose the page. It must be the page after the
// one shown.
bool DemoGame::nextPage(int n) {
  click(demo::kPageX, demo::kPageY);
  return waitMark("page " + std::to_string(n));
}

// Keys go to the window under the pointer, so the pointer is moved first. Ctrl is let go even when
// the mark never comes, or it would stay down for whatever follows.
bool DemoGame::hurryTo(const std::string& name) {
  screen_->moveTo(demo::kPageX, demo::kPageY);
  x_.xdotool({"keydown", "ctrl"});
  const bool reached = waitMark(name);
  x_.xdotool({"keyup", "ctrl"});
  // Key repeats already on their way are read in this time, so the story may stand somewhat beyond
  // the mark on return.
  pauseMs(1000);
  return reached;
}

// Must start on a page that takes a right click. The question appears where the menu row was
// clicked, so the row of its "yes" is worked out from that same point.
bool DemoGame::leaveToTitle() {
  click(demo::kPageX, demo::kPageY, 3);
  if (!waitMark("menu")) return false;
  click(demo::kCentreX, demo::kMenuRows[4]);
  if (!waitMark("title?")) return false;
  click(demo::kCentreX, demo::questionRows(demo::kCentreX, demo::kMenuRows[4]).yes);
  return waitMark("title");
}

namespace {

// The picture without the wait mark's corner.
Shot withoutWaitMark(Shot s) {
  for (int y = demo::kWaitMarkTop; y < demo::kWaitMarkTop + demo::kWaitMarkHeight && y < s.height; ++y)
    for (int x = demo::kWaitMarkLeft; x < demo::kWaitMarkLeft + demo::kWaitMarkWidth && x < s.width; ++x)
      s.pixels[size_t(y) * s.width + x] = 0;
  return s;
}

}  // namespace

// Still means that two readings in a row are equal, each being compared with the one before and
// not with the first. The wait mark bobs and would prevent that, so its corner is blanked, in the
// returned picture too. If the screen never rests, the last reading is returned all the same.
Shot DemoGame::stillShot() const {
  Shot before = withoutWaitMark(screen_->shot()), now;
  screen_->waitForPicture(
      [&](const Shot& shot) {
        const Shot s = withoutWaitMark(shot);
        const bool still = s.differing(before, 0, 0, s.width, s.height, 0) == 0;
        before = s;
        return still;
      },
      now);
  return withoutWaitMark(now);
}

void DemoGame::keepPictureOnFailure() const {
  if (screen_ && testing::Test::HasFailure()) keepPicture(screen_->shot(), "last");
}

void DemoTest::SetUp() { startDemo(nullptr); }

// When the test is skipped demo stays null, which TearDown allows for.
void DemoTest::startDemo(const DemoGame::Environment& more) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  demo = std::make_unique<DemoGame>(more);
  ASSERT_EQ(demo->failure(), "");
}

void DemoTest::TearDown() {
  if (demo) demo->keepPictureOnFailure();
}

std::function<void(const TempDir&)> demoWithSettings(const std::string& settings) {
  // The text is captured by value because the function runs later, when the caller's string may be
  // gone. The settings are written after the demo is installed, and their folder is created first.
  return [settings](const TempDir& game) {
    installDemo(game);
    std::filesystem::create_directories(game.path() / "save");
    EXPECT_EQ(saveDataZlib(game.file("save/setting.dat").c_str(), 1, settings), 0);
  };
}

// 1.0 is one processor kept fully busy, and several threads can exceed it: 0.05 s of processor
// time over 500 ms gives 0.1. The result is -1 when the process's time could not be read.
double cpuShare(pid_t pid, int ms) {
  const double before = processCpuSeconds(pid);
  const int64_t from = nowMs();
  pauseMs(ms);
  const double after = processCpuSeconds(pid);
  const int64_t took = nowMs() - from;
  if (before < 0 || after < 0 || took <= 0) return -1;
  return (after - before) / (double(took) / 1000.0);
}

// x and y are places in the game's picture and must lie inside the message window, as the index is
// not checked. An opaque window pixel at opacity 204 (80 %) has a = 204; a channel of 100 over 200
// gives (100 * 204 + 200 * 51) / 255 = 120.
uint32_t windowOver(const Shot& window, const Shot& background, int x, int y, int opacity) {
  const uint32_t c = window.pixels[size_t(y - demo::kWindowTop) * window.width + (x - demo::kWindowLeft)];
  const uint32_t a = (c >> 24) * uint32_t(opacity) / 255, b = background.at(x, y);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((c >> shift) & 0xFF) * a + ((b >> shift) & 0xFF) * (255 - a)) / 255) << shift;
  return out;
}

int windowRim(const Shot& s) {
  using namespace demo;
  // Six rows are searched, four above the window's bottom edge and two below it, for bright golden
  // pixels.
  return s.count(kWindowLeft, kWindowTop + kWindowHeight - 4, kWindowWidth, 6, [](uint32_t c) {
    return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 160 && (c & 0xFF) < 160;
  });
}

// Needs a picture from shot(): stillShot() blanks this very corner, which would count 0.
int waitMarkPixels(const Shot& s) {
  using namespace demo;
  return s.count(kWaitMarkLeft, kWaitMarkTop, kWaitMarkWidth, kWaitMarkHeight,
                 [](uint32_t c) { return (c >> 16 & 0xFF) > 200 && (c >> 16 & 0xFF) > (c & 0xFF) + 50; });
}

namespace {

const Shot& villagePicture() {
  // Loaded at the first use and kept, since the bar test compares with it for each of its 400
  // columns.
  static const Shot picture = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/village.png");
  return picture;
}

}  // namespace

bool bellButtonShown(const Shot& s) {
  using namespace demo;
  // Both signs must hold: nearly white pixels for the caption, and over 8000 of the 320 * 56 =
  // 17920 pixels unlike the village behind.
  const int caption = s.count(kCentreX - 160, kBellRow - 28, 320, 56, [](uint32_t c) {
    return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 220 && (c & 0xFF) > 220;
  });
  return s.differing(villagePicture(), kCentreX - 160, kBellRow - 28, 320, 56, 24) > 8000 && caption > 150;
}

// Counts the columns where more than 4 of 8 pixels differ from the village, so the result runs
// from 0 to 400. The columns need not adjoin.
int bellBarLength(const Shot& s) {
  using namespace demo;
  int length = 0;
  for (int x = kCentreX - 200; x < kCentreX + 200; ++x)
    length += s.differing(villagePicture(), x, kBellBarRow - 4, 1, 8, 40) > 4;
  return length;
}

// The wait also stops, with false, once the button is gone, as a vanished bar is not a shrinking
// one. from must show a bar of more than 40 columns: with 40 the length would have to fall below
// 0.
bool bellBarShrinks(const GameScreen& screen, const Shot& from, Shot& last) {
  const int before = bellBarLength(from);
  bool shrunk = false;
  waitUntil([&] {
    last = screen.shot();
    shrunk = bellButtonShown(last) && bellBarLength(last) < before - 40;
    return shrunk || !bellButtonShown(last);
  });
  return shrunk;
}

// A null result is no error by itself, as Bare has no manager; callers must look at failure
// instead.
std::unique_ptr<WindowManager> startDesktop(const VirtualDisplay& display, DemoGame::Desktop desktop,
                                            std::string& failure) {
  if (desktop == DemoGame::Desktop::Bare) return nullptr;
  auto manager = std::make_unique<WindowManager>(display, managerOf(desktop));
  if (!manager->ok()) failure = manager->failure();
  return manager;
}

// The title is put between single quotes in the script, so it must not contain one. afterScreen is
// appended as it stands and has to be whole script lines.
void installWindowGame(const TempDir& game, const std::string& title, const std::string& afterScreen) {
  game.write("save.dat", "");
  packScripts(game, {{"script/0.txt", "loadSetting '" + title + "', 'save'\nsetWindowText '" + title +
                                          "'\nscreen 640, 360, 640, 2\n" + afterScreen}});
  installPrograms(game);
}
