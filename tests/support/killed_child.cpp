// A child process killed at a chosen moment.
#include "support/killed_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support/child_programs.h"

bool runChildAndKill(void (*work)(void*), void* arg, int delayMicroseconds) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  adoptForkedChild(pid);
  if (pid == 0) {
    work(arg);
    _exit(0);
  }
  timespec wait{delayMicroseconds / 1000000, long(delayMicroseconds % 1000000) * 1000};
  nanosleep(&wait, nullptr);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // What the work started goes with it.
  endChildGroup(pid);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
