// Message layout. Until the message window exists, a line is written to standard output (as UTF-8)
// and counts as shown.
#include "sprite/message_layout.h"

#include <cstdio>
#include <string>

#include "commands/backlog_state.h"
#include "platform/os/text_encoding.h"
#include "script_runtime/script_state.h"

int g_nPageState = 0;
std::set<uint16_t> g_setNoLineStart;

int layoutMessLine(const char* text, int length, int* nextLength, int*) {
  int offset = g_nTextOffset < 0 || g_nTextOffset > length ? 0 : g_nTextOffset;
  std::string line(text + offset, size_t(length - offset));
  std::string& page = g_aBacklogText[g_nBacklogPos];
  std::string out = platform::sjisToUtf8(line);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  page += line;
  g_nTextOffset = 0;
  // The block goes on while the next line has text; the page ends at its last line.
  bool blockEnds = !nextLength || *nextLength == 0;
  g_nPageState = blockEnds ? 2 : 0;
  if (blockEnds) {
    g_nBacklogPos = (g_nBacklogPos + 1) % kBacklogPages;
    g_aBacklogText[g_nBacklogPos].clear();
  }
  return 1;
}
