// A window manager gone wrong, on a test's X display: it takes every request to map a top-level window
// and destroys the window instead, on a thread of its own, as a desktop tool that closes each window as
// it appears may do before a real window manager maps it.
#pragma once
#include <atomic>
#include <string>
#include <thread>

class DestroyingWindowManager {
 public:
  // Takes the display's map requests; ok() false when it could not (another window manager has them).
  explicit DestroyingWindowManager(const std::string& display);
  ~DestroyingWindowManager();
  DestroyingWindowManager(const DestroyingWindowManager&) = delete;
  DestroyingWindowManager& operator=(const DestroyingWindowManager&) = delete;

  bool ok() const { return display_ != nullptr; }
  // The windows it destroyed so far.
  int destroyed() const { return destroyed_.load(); }

 private:
  void run();

  void* display_ = nullptr;  // Xlib's Display, kept out of the header: its macros would clash with test code
  int stop_[2] = {-1, -1};
  std::atomic<int> destroyed_{0};
  std::thread thread_;
};
