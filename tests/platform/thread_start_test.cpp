// Starting threads where the system may refuse them: a started body runs on a thread of its own, a
// refused start is a result the caller acts on (never an exception that ends the program), and the
// "or run" form then does the work on the calling thread.
#include "platform/os/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct RefusalSwitch {
  explicit RefusalSwitch(bool on) { platform::refuseThreadStarts(on); }
  ~RefusalSwitch() { platform::refuseThreadStarts(false); }
};

TEST(ThreadStart, ARefusedStartIsAResultAndTheOrRunFormWorksOnTheCaller) {
  struct Case {
    const char* what;
    bool refused;
    bool orRun;
    bool started, ran, onCaller;
  } cases[] = {
      {"started", false, false, true, true, false},
      {"refused", true, false, false, false, false},
      {"started, or run", false, true, true, true, false},
      {"refused, or run here", true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RefusalSwitch refusal(c.refused);
    const int refusedBefore = platform::refusedThreadStarts();
    std::atomic<bool> ran{false};
    std::thread::id where;
    std::thread thread;
    auto body = [&] {
      where = std::this_thread::get_id();
      ran = true;
    };
    const bool started = c.orRun ? platform::startThreadOrRun(thread, body) : platform::startThread(thread, body);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(thread.joinable(), c.started);
    if (thread.joinable()) thread.join();
    EXPECT_EQ(ran.load(), c.ran);
    if (c.ran) {
      EXPECT_EQ(where == std::this_thread::get_id(), c.onCaller);
    }
    EXPECT_EQ(platform::refusedThreadStarts() - refusedBefore, c.refused ? 1 : 0);
  }
}

// The probe of whether the system gives threads now: it answers as a start would, and counts a
// refusal as one.
TEST(ThreadStart, TheProbeAnswersAsAStartWould) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "given");
    const RefusalSwitch refusal(refused);
    const int refusedBefore = platform::refusedThreadStarts();
    EXPECT_EQ(platform::threadStartsGranted(), !refused);
    EXPECT_EQ(platform::refusedThreadStarts() - refusedBefore, refused ? 1 : 0);
  }
}

}  // namespace
