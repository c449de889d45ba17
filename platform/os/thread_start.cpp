// The one place threads are started: a refusal by the system (std::system_error) becomes a result.
#include "platform/os/thread_start.h"

#include <atomic>
#include <system_error>

namespace platform {
namespace {
std::atomic<bool> g_refuseStarts{false};
std::atomic<int> g_refusedStarts{0};
}  // namespace

bool startThread(std::thread& thread, std::function<void()> body) {
  if (!g_refuseStarts.load()) {
    try {
      thread = std::thread(std::move(body));
      return true;
    } catch (const std::system_error&) {
    }
  }
  g_refusedStarts.fetch_add(1);
  return false;
}

bool startThreadOrRun(std::thread& thread, std::function<void()> body) {
  // The body is copied for the thread: a refused start leaves it whole to run here.
  if (startThread(thread, body)) return true;
  body();
  return false;
}

bool threadStartsGranted() {
  std::thread probe;
  if (!startThread(probe, [] {})) return false;
  probe.join();
  return true;
}

void refuseThreadStarts(bool refuse) { g_refuseStarts.store(refuse); }

int refusedThreadStarts() { return g_refusedStarts.load(); }

}  // namespace platform
