// Numbered save slots and the in-memory rollback stack: slot file names, writing and loading a
// slot, the comment of a slot, pushing and popping stacked states.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Sections of a stack text are joined by this line.
inline constexpr std::string_view kSaveSectionSeparator = "`\n";
// Longest slot path the engine takes (its path buffer holds 256 bytes).
inline constexpr size_t kSaveSlotPathMax = 255;

// "<save folder>save%03d.dat" (or ".txt" when compressed is 0); empty after a report when the path
// would be longer than kSaveSlotPathMax.
std::string saveSlotPath(int slot, int compressed);

// The sections of a stack text, split at the separator lines (each view keeps its own bytes).
std::vector<std::string_view> splitStackSections(std::string_view text);

// Writes the stack, the held snapshot and the comment to the slot file.
void saveSave(int slot, int compressed);
// Restores the state and the stack from the slot file; a file that cannot be read changes nothing.
void loadSave(int slot, int compressed);
// The comment of the slot's saved state; false after a report (unreadable file, no comment).
bool loadSaveText(int slot, int compressed, std::string* comment);
// Takes a snapshot and stacks it; keep 0 starts a new stack. A label (with its '*') adds the
// position the state resumes at when rolled back to.
void pushSave(int keep, const char* label);
// -1: the newest stacked state; 0..199: the state that was newest when the page n pages back was
// shown, replayed to that page. Anything else changes nothing after a report.
void popSave(int n);
// Restores the last section of a stack text and keeps the others as the stack.
void splitSaveSections(const char* text, size_t length, int preferFile2);
// Removes the temporaries that writes killed half-way left in the save folder beside the slot files
// (and the settings and read-text flags files); the files themselves are whole.
void removeStaleSaveTemporaries();
