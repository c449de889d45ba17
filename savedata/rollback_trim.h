// Bounding the rollback stack: sections that no page of the backlog ring can return to any more
// are dropped, and the depths that name sections are renumbered with them.
#pragma once
#include <cstdint>

// A page depth that names no section (its section was dropped).
inline constexpr uint16_t kNoSaveSection = 0xFFFF;
// Sections dropped at once: the stack is rewritten once per this many pages, not at every push.
inline constexpr int kRollbackTrimBatch = 64;

// Drops the oldest sections once kRollbackTrimBatch of them are out of every page's reach (the
// newest always stays); renumbers the pages' depths, the stack depth and the depths written inside
// the kept sections.
void trimRollbackStack();
