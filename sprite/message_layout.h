// The message line processor: lays one text line of the script out into the message text and its
// ruby, logs it into the current backlog page, runs the commands written inside it and stops at
// its waits. It never waits itself: the label named by sufMessGosub handles each wait.
#pragma once
#include <cstdint>
#include <set>
#include <string>

// ---- Layout settings (message commands set them; kept in the save state) ----
extern int g_nMessX, g_nMessY;         // text origin (also baseX, baseY of text and ruby)
extern int g_nMessSpare;               // a word only the save state reads and writes
extern int g_nMessFontSize;            // font size in script pixels
extern int g_nMessLineHeight;
extern int g_nMessLineGap;             // extra space between lines
extern int g_nMessCharGap;             // extra space between characters
extern int g_nMessWidth;               // line width W: a line holds W + 1 full-width characters
extern int g_nMessHeight;              // height in lines (kept only)
extern int g_nMessLineEnd;             // page state at the end of every text line
extern int g_nMessBlankLineEnd;        // page state at a line end before an empty line (4: by the line after)
extern int g_nMessBracketIndent;       // lines opening with 「（『 wrap one character in
extern int g_nMessIndent;              // other lines start and wrap one character in
// The log-sprite layout (setMessLog).
extern int g_nLogWidth, g_nLogHeight, g_nLogFontSize, g_nLogLineHeight, g_nLogCharGap, g_nLogLineGap;
// The log-sprite layout before any setMessLog: `setMessLog 23, 16, 26, 26, 0, 13`.
void resetLogLayout();

// ---- Layout state ----
// The byte where layout starts or resumes is g_nTextOffset (script state), and the auto-mode
// deadline is g_dwAutoAdvanceTime (the event poll's word); both are shared with their owners.
extern int g_nMessColumn;      // column of the next character: 2 per full-width, 1 per half-width
extern int g_nMessWrapIndent;  // column at which wrapped lines of this text line start (0 or 2)
extern int g_nMessLine;        // line on the page
extern int g_nMessBreak;       // line breaks written since the last character
extern int g_nPageCount;       // page waits passed at line ends since the page began
extern int g_nLogWritePos;     // write position in the page's log text
extern int g_nPageState;       // wait left at the end of a line: 0 none, 1 "@", 2 "\" (page end)
extern std::set<uint16_t> g_setNoLineStart;  // characters that may not begin a line (、。）」』)

// Fills the line-start set (start-up).
void initNoLineStart();

// Lays out the line from byte g_nTextOffset on; the two lengths are those of the first tokens of
// the next two lines (0 when missing). Returns 0 when a command inside the line ended the run.
int layoutMessLine(const char* text, int length, int* nextLength, int* afterNextLength);

// The log text of the current page.
std::string& currentPageLog();
// A line break of the `n` command: counts a break and a line, logs the break code, and the next
// character goes to the wrap indent.
void breakMessLine();
// Zeroes the page counters, the log position, the page state and the auto deadline of a new page
// (formatMess and the page ends call it; the line on the page is theirs to set).
void resetMessPage();
