// A window manager on a test's X display (openbox, fluxbox or metacity, as players' desktops have
// them): frames, Alt+Tab, Alt+F4, minimising, maximising and close requests, each in its own way.
#pragma once
#include <sys/types.h>

#include <string>

#include "support/child_programs.h"
#include "support/temp_dir.h"

class XTestClient;

enum class WindowManagerKind { Openbox, Fluxbox, Metacity };
// Its program's name ("openbox"...), also the name of a test case run under it.
const char* windowManagerName(WindowManagerKind kind);

class WindowManager {
 public:
  // Starts the window manager on the display with a configuration folder of its own (the machine's
  // defaults: a player's keys are the ones tested) and waits until it manages windows (it has
  // published _NET_SUPPORTING_WM_CHECK on the root and takes a window mapped); ok() false when it
  // did not.
  explicit WindowManager(const VirtualDisplay& display, WindowManagerKind kind = WindowManagerKind::Openbox);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool ok() const { return pid_ > 0 && failure_.empty(); }
  // Its process (a test may stop it for a moment, as a busy machine does).
  pid_t pid() const { return pid_; }
  WindowManagerKind kind() const { return kind_; }
  // Why it did not start (empty when it did).
  const std::string& failure() const { return failure_; }
  // Kills it at once (SIGKILL), as a window manager that crashes goes.
  void kill();

 private:
  // It has named itself on the root and takes a window mapped now.
  bool managesWindows(XTestClient& client) const;
  // Its program and arguments; the configuration it reads is written into folder_ and named by env.
  std::vector<std::string> command(const std::string& program, std::vector<std::string>& env) const;

  WindowManagerKind kind_;
  TempDir folder_;
  pid_t pid_ = -1;
  std::string failure_;
};
