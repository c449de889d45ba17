// Runs a piece of work in a forked child process and kills it part-way (tests of what a crash
// leaves on disk).
#pragma once

// Forks; the child runs work(arg) and then ends; the parent waits delayMicroseconds, kills the
// child with SIGKILL and reaps it. True when the child was still running when the kill came.
bool runChildAndKill(void (*work)(void*), void* arg, int delayMicroseconds);
