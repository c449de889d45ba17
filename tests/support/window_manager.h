// A window manager on a test's X display (openbox, as many desktops have it): frames, Alt+Tab,
// Alt+F4, minimising and close requests as players meet them.
#pragma once
#include <sys/types.h>

#include <string>

#include "support/child_programs.h"
#include "support/temp_dir.h"

class XTestClient;

class WindowManager {
 public:
  // Starts openbox on the display and waits until it manages windows (it has published
  // _NET_SUPPORTING_WM_CHECK on the root and takes a window mapped); ok() false when it did not.
  explicit WindowManager(const VirtualDisplay& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool ok() const { return pid_ > 0 && failure_.empty(); }
  // Why it did not start (empty when it did).
  const std::string& failure() const { return failure_; }
  // Kills it at once (SIGKILL), as a window manager that crashes goes.
  void kill();

 private:
  // It has named itself on the root and takes a window mapped now.
  bool managesWindows(XTestClient& client) const;

  TempDir folder_;  // its configuration: the machine's own, so a player's keys are the ones tested
  pid_t pid_ = -1;
  std::string failure_;
};
