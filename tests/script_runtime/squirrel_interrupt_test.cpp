// The Squirrel library's interruption (our patch of it): once switched on, a run stops at its next
// backward jump or call, with no catch block of the script run and without its error handler, and
// the VM runs as before once it is off again.
#include <gtest/gtest.h>
#include <squirrel.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

int g_interrupts = 0;  // calls of the script's interrupt()
int g_caught = 0;      // calls of the script's caught(), which its catch blocks call
int g_handled = 0;     // calls of the VM's error handler

SQInteger interruptRuns(HSQUIRRELVM) {
  ++g_interrupts;
  sq_setinterrupt(SQTrue);
  return 0;
}

SQInteger countCaught(HSQUIRRELVM) {
  ++g_caught;
  return 0;
}

SQInteger countHandled(HSQUIRRELVM) {
  ++g_handled;
  return 0;
}

// Ends the test program when a run has not stopped within 20 s: a loop that the interruption
// missed would otherwise hold the tests until ctest gives up.
class Watchdog {
 public:
  explicit Watchdog(std::string what)
      : what_(std::move(what)), thread_([this] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; })) return;
          std::fprintf(stderr, "The run was not interrupted: %s\n", what_.c_str());
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// A VM with interrupt() and caught() in its root table and countHandled as its error handler; the
// interruption is off again when it closes, for the tests after.
class InterruptedVM {
 public:
  InterruptedVM() : v_(sq_open(1024)) {
    sq_pushroottable(v_);
    const struct {
      const char* name;
      SQFUNCTION function;
    } natives[] = {{"interrupt", interruptRuns}, {"caught", countCaught}};
    for (const auto& n : natives) {
      sq_pushstring(v_, n.name, -1);
      sq_newclosure(v_, n.function, 0);
      sq_newslot(v_, -3, SQFalse);
    }
    sq_pop(v_, 1);
    sq_newclosure(v_, countHandled, 0);
    sq_seterrorhandler(v_);
    g_interrupts = g_caught = g_handled = 0;
  }
  ~InterruptedVM() {
    sq_setinterrupt(SQFalse);
    sq_close(v_);
  }
  InterruptedVM(const InterruptedVM&) = delete;
  InterruptedVM& operator=(const InterruptedVM&) = delete;

  // Compiles and runs the script; false when it failed (or did not compile). A value it returns
  // goes to *result.
  bool run(const std::string& script, SQInteger* result = nullptr) {
    const SQInteger top = sq_gettop(v_);
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(v_, script.c_str(), SQInteger(script.size()), "t", SQTrue));
    if (ok) {
      sq_pushroottable(v_);
      ok = SQ_SUCCEEDED(sq_call(v_, 1, result ? SQTrue : SQFalse, SQTrue));
      if (ok && result) sq_getinteger(v_, -1, result);
    }
    idle_ = sq_getvmstate(v_) == SQ_VMSTATE_IDLE;
    sq_settop(v_, top);
    return ok;
  }
  bool idle() const { return idle_; }

 private:
  HSQUIRRELVM v_;
  bool idle_ = false;  // the last run left the VM idle, neither running nor suspended
};

// With the interruption off, traps, loops and the error handler work as before.
void expectWorking(InterruptedVM& vm) {
  SQInteger r = 0;
  EXPECT_TRUE(vm.run("local r = 0; try { throw 1; } catch (e) { r = 7; } foreach (i in [1, 2]) r += i; return r;", &r));
  EXPECT_EQ(r, 10);
  const int handled = g_handled;
  EXPECT_FALSE(vm.run("throw \"x\";"));
  EXPECT_EQ(g_handled, handled + 1) << "the error handler no longer runs";
}

}  // namespace

TEST(SquirrelInterrupt, EveryLoopStopsWhateverTheScriptCatches) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"a busy while", "interrupt(); local x = 0; while (true) x++;"},
      {"a for without end", "interrupt(); for (local i = 0; ; i++) {}"},
      {"a do-while that continues", "interrupt(); do { continue; } while (true);"},
      {"foreach over a generator", "function gen() { while (true) yield 1; } interrupt(); foreach (v in gen()) {}"},
      // No backward jump: the call stops it.
      {"tail calls", "function spin(n) { return spin(n + 1); } interrupt(); spin(0);"},
      {"every statement in try, twice",
       "while (true) try { try { interrupt(); while (true) {} } catch (e) { caught(); } } catch (e) { caught(); }"},
      {"a catch that loops", "try { interrupt(); while (true) {} } catch (e) { caught(); while (true) {} }"},
      // A run of the VM inside a native call of the script, the native call in try.
      {"a sort's comparison, the sort in try",
       "while (true) try { [2, 1].sort(function(a, b) { interrupt(); while (true) {} }); } catch (e) { caught(); }"},
      {"a thread, called in try",
       "local t = newthread(function() { interrupt(); while (true) {} }); while (true) try { t.call(); } catch (e) { caught(); }"},
      {"a generator, resumed in try",
       "function gen() { interrupt(); while (true) {} yield 0; } local g = gen(); while (true) try { resume g; } catch (e) { caught(); }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InterruptedVM vm;
    {
      Watchdog watchdog(c.what);
      EXPECT_FALSE(vm.run(c.script));
    }
    EXPECT_EQ(g_interrupts, 1) << "the run went on";
    EXPECT_EQ(g_caught, 0) << "a catch block of the script ran";
    EXPECT_EQ(g_handled, 0) << "the script's error handler ran";
    EXPECT_TRUE(vm.idle());
    sq_setinterrupt(SQFalse);
    expectWorking(vm);
  }
}

// As from a signal's handler: the switch comes from elsewhere while the loop runs; a run that starts
// while it is on stops before its first statement.
TEST(SquirrelInterrupt, ASwitchFromAnotherThreadStopsARunningLoopAndTheNextRun) {
  InterruptedVM vm;
  {
    Watchdog watchdog("a loop interrupted from another thread");
    std::thread switcher([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sq_setinterrupt(SQTrue);
    });
    EXPECT_FALSE(vm.run("while (true) try { local x = 0; while (true) x++; } catch (e) { caught(); }"));
    switcher.join();
  }
  EXPECT_EQ(sq_getinterrupt(), SQTrue);
  EXPECT_FALSE(vm.run("interrupt();"));
  EXPECT_EQ(g_interrupts, 0);
  EXPECT_EQ(g_caught, 0);
  EXPECT_EQ(g_handled, 0);
  sq_setinterrupt(SQFalse);
  expectWorking(vm);
}
