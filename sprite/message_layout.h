// The message layout: lays a message line out into the message text and waits as it asks.
#pragma once
#include <cstdint>
#include <set>

extern int g_nPageState;                  // wait left at the end of a line; 0 none, 2 page end
extern std::set<uint16_t> g_setNoLineStart;  // characters that may not begin a line

// Lays out the line from byte g_nTextOffset on; the two lengths are those of the first tokens of
// the next two lines (0 when missing). Returns 0 when a command inside the line ended the run.
int layoutMessLine(const char* text, int length, int* nextLength, int* afterNextLength);
