// Message reveal: the timing of the characters of the message text and ruby, driven by the script
// one step per frame.
#include "sprite/message_reveal.h"

#include <algorithm>

#include "commands/backlog_state.h"
#include "display/engine_hooks.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"

// Reveals the message text and its ruby against the clock. A start stamps the time and rewinds
// both objects to their reveal base; script steps then turn elapsed time into a character count,
// and the finish shows the rest and sets the base for the next reveal. The ruby has no clock: its
// count is looked up from the text's.
uint32_t g_dwMessDrawStart = 0;

namespace {

CString* const kObjects[] = {&g_strMessText, &g_strMessRuby};

void showAll() {
  for (CString* t : kObjects) {
    if (g_nMessageFade) t->setTextAlpha(t->fadeDone, 0xFFFFFFFFu);
    t->revealed = t->fadeDone = t->charCount;
  }
}

}  // namespace

void startMessageReveal() {
  g_dwMessDrawStart = getTime();
  for (CString* t : kObjects) {
    if (g_nMessageFade) t->setTextAlpha(t->revealBase, 0x00FFFFFFu);
    t->revealed = t->fadeDone = t->revealBase;
  }
}

int stepMessageReveal() {
  CString& text = g_strMessText;
  CString& ruby = g_strMessRuby;
  if (text.fadeDone >= text.charCount) return 0;
  // Handled before the division below, which needs a speed above zero.
  if (g_nCurTextSpeed <= 0 || (g_bTextAlreadyRead && g_nAlreadyReadMoment)) {
    showAll();
    return 0;
  }
  const uint32_t speed = uint32_t(g_nCurTextSpeed);
  uint32_t steps = (getTime() - g_dwMessDrawStart) / speed;
  int n = int(std::min<uint32_t>(steps, uint32_t(text.charCount))) + text.revealBase;
  n = std::min(n, text.charCount);
  // The count stops at the pause and the start moves one character time later. At speed 50 with a
  // pause at 4, reaching 5 gives 4 again for another 50 ms.
  if (g_nPointWait && !text.pauseList.empty() && text.pauseList.front() < n) {
    n = text.pauseList.front();
    text.pauseList.erase(text.pauseList.begin());
    g_dwMessDrawStart += speed;
  }
  if (g_nMessageFade) {
    text.fadeTextChar(n);
    if (ruby.fadeDone < ruby.charCount) ruby.fadeTextChar(ruby.findTextChar(n));
  } else {
    text.revealed = text.fadeDone = n;
    ruby.revealed = ruby.fadeDone = ruby.findTextChar(n);
  }
  return g_aModeState[0] ? 0 : 1;
}

void finishMessageReveal() {
  showAll();
  // After an "@" wait the shown characters stay and the next reveal begins behind them; otherwise
  // it begins at 0.
  for (CString* t : kObjects) t->revealBase = g_nPageState & 1 ? t->charCount : 0;
  if (g_nPointWait) {
    std::vector<int>& pauses = g_strMessText.pauseList;
    auto kept = std::find_if(pauses.begin(), pauses.end(), [](int p) { return p >= g_strMessText.revealBase; });
    pauses.erase(pauses.begin(), kept);
  }
}
