// A forked child that tells the parent what it saw, a line at a time, through a pipe its own X server
// cannot hold open; the parent reads it and the way the child ended.
#pragma once
#include <string>

// In the child: notes a line of the report.
void sayToParent(const std::string& line);
// In the child: sends the report and ends with code.
[[noreturn]] void endReport(int code);

struct ChildReport {
  std::string report;
  bool held = false;  // nothing came for holdMs: the child was killed
  bool exited = false;
  int exitCode = -1;
};
// Forks; the child runs body, which ends by endReport. A child held somewhere is killed after holdMs
// without a word.
ChildReport runReportingChild(void (*body)(), int holdMs = 60000);
