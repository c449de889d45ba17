// The desktop's quit (SDL's quit event) pushed after a while from a thread of its own, so that a
// program's real loop can run in a test and end by itself.
#pragma once
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <thread>

class LateQuit {
 public:
  explicit LateQuit(int afterMs)
      : thread_([afterMs] {
          timespec left{afterMs / 1000, long(afterMs % 1000) * 1000000L};
          while (nanosleep(&left, &left) != 0 && errno == EINTR) {
          }
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
        }) {}
  ~LateQuit() { thread_.join(); }
  LateQuit(const LateQuit&) = delete;
  LateQuit& operator=(const LateQuit&) = delete;

 private:
  std::thread thread_;
};
