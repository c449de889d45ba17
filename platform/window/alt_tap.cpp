// The tap of Alt alone: armed by the player's press of Alt, spoilt by anything that comes before its
// release (see alt_tap.h).
#include "platform/window/alt_tap.h"

#include "platform/window/x11_keys.h"

namespace platform {
namespace {

struct AltTap {
  uint32_t armedIn = 0;   // SDL window id of the press under way; 0: none, or spoilt
  bool endedAlone = false;
};

AltTap& tap() {
  static AltTap t;
  return t;
}

bool isAlt(SDL_Keycode k) { return k == SDLK_LALT || k == SDLK_RALT; }

}  // namespace

void noteAltTapEvent(const SDL_Event& e) {
  bool spoils = false;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      spoils = true;
      break;
    case SDL_WINDOWEVENT:
      spoils = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
               e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED;
      break;
    case SDL_SYSWMEVENT:
      spoils = readXKeyNote(e).kind == XKeyNote::Kind::Focus;
      break;
    default:
      break;
  }
  if (spoils) tap().armedIn = 0;
}

bool noteAltTapKey(const SDL_KeyboardEvent& e, const KeyJudgement& judged) {
  AltTap& t = tap();
  t.endedAlone = false;
  const bool alt = isAlt(e.keysym.sym);
  if (e.type == SDL_KEYDOWN) {
    if (!alt)
      t.armedIn = 0;
    else if (judged.step == KeyStep::Press)
      t.armedIn = judged.sdlOnly ? 0 : e.windowID;
    return false;
  }
  if (!alt) return false;
  t.endedAlone = t.armedIn != 0 && t.armedIn == e.windowID && judged.step == KeyStep::Release &&
                 judged.pressedIn == e.windowID && !judged.sdlOnly;
  t.armedIn = 0;
  return t.endedAlone;
}

bool altTapEndedAlone() { return tap().endedAlone; }

void forgetAltTap() { tap() = AltTap(); }

}  // namespace platform
