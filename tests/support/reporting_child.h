// A forked child that tells the parent what it saw, a line at a time, through a pipe its own X server
// cannot hold open; the parent reads it and the way the child ended.
#pragma once
#include <string>

// In the child: notes a line of the report.
void sayToParent(const std::string& line);
// In the child: sends the report and ends with code (its X server stopped first).
[[noreturn]] void endReport(int code);

// In the child: an X server of its own, which the window layer then uses through SDL's x11 driver
// (whatever video the tests before used in this process is shut down); false when it did not start.
// Its display and its process are named in the report ("server :N pid start") for the parent's
// expectChildEnded.
bool startChildDisplay();
const std::string& childDisplayName();
// The server goes now, as a display goes away under a program.
void stopChildDisplay();

struct ChildReport {
  std::string report;
  bool held = false;  // nothing came for holdMs: the child was killed
  bool exited = false;
  int exitCode = -1;
};
// Forks; the child runs body, which ends by endReport. A child held somewhere is killed after holdMs
// without a word.
ChildReport runReportingChild(void (*body)(), int holdMs = 60000);
// The child was not held, ended by itself with exitCode, and its X server went with it; its report
// without the server line.
std::string expectChildEnded(const ChildReport& child, int exitCode);
