// The record of held keys: the window each one's press went to, kept right across SDL's keyboard
// resets with the X server's key events (a press, a release, and the keys held as the keyboard comes).
#include "platform/window/key_owners.h"

#include <array>
#include <bitset>
#include <utility>

#include "platform/window/x11_keys.h"

namespace platform {
namespace {

struct HeldKey {
  bool held = false;
  bool away = false;       // SDL let it go as the keyboard left our window; X has not said it is up
  uint32_t pressedIn = 0;  // SDL window id
  int xCode = 0;           // the X key code of its press, when X told it (0: not known)
};

struct KeyRecord {
  std::array<HeldKey, SDL_NUM_SCANCODES> keys;
  bool fromX = false;    // the X server's key events come beside SDL's
  int pressCode = 0;     // X key code of the press just read, for the SDL press that follows it
  int releaseCode = 0;   // the same for a release; SDL passes none on for a key it has let go already
  std::bitset<256> elsewhere;  // X key codes held as the keyboard came, whose press no window of ours had
  std::vector<KeyChange> changes;
};

KeyRecord& keyRecord() {
  static KeyRecord r;
  return r;
}

void letKeyGo(size_t code) {
  keyRecord().keys[code] = HeldKey();
  keyRecord().changes.push_back({static_cast<SDL_Scancode>(code), false});
}

// A release X sent that no SDL release followed: SDL had let the key go already (a reset).
void settleXRelease() {
  KeyRecord& r = keyRecord();
  const int code = std::exchange(r.releaseCode, 0);
  if (code == 0) return;
  for (size_t k = 0; k < r.keys.size(); ++k)
    if (r.keys[k].held && r.keys[k].xCode == code) letKeyGo(k);
}

// The keys X says are held as a window of ours gets the keyboard: ours held unseen are known again or
// let go; the others were pressed where none of our windows saw them.
void applyKeyMap(const std::bitset<256>& held) {
  KeyRecord& r = keyRecord();
  r.elsewhere = held;
  for (size_t k = 0; k < r.keys.size(); ++k) {
    HeldKey& key = r.keys[k];
    if (!key.held || key.xCode == 0) continue;
    r.elsewhere[size_t(key.xCode)] = false;
    if (!held[size_t(key.xCode)]) {
      letKeyGo(k);
    } else if (key.away) {
      key.away = false;
      r.changes.push_back({static_cast<SDL_Scancode>(k), true});
    }
  }
}

// SDL lets every held key go, in a row, just before it tells that the window lost the keyboard (the
// focus moved, or the window went).
bool followedByFocusLoss(uint32_t windowId) {
  SDL_Event next[32];
  const int n = SDL_PeepEvents(next, 32, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < n; ++i) {
    if (next[i].type == SDL_KEYUP) continue;
    return next[i].type == SDL_WINDOWEVENT && next[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
           next[i].window.windowID == windowId;
  }
  return false;
}

KeyJudgement judgePress(HeldKey& key, const SDL_KeyboardEvent& e, int xCode) {
  KeyRecord& r = keyRecord();
  if (xCode != 0 && !key.held && r.elsewhere[size_t(xCode)]) key = HeldKey{true, false, kKeyPressedElsewhere, xCode};
  if (key.held) {
    // X's first repeat in a window the keyboard moved to is a press to SDL, which had let the key go.
    if (xCode != 0) key.xCode = xCode;
    key.away = false;
    return {KeyStep::Repeat, key.pressedIn};
  }
  key = HeldKey{true, false, e.windowID, xCode};
  // A press X did not send is SDL's (a modifier held as the keyboard came) or there is no X.
  return {xCode == 0 && e.repeat ? KeyStep::Repeat : KeyStep::Press, e.windowID, r.fromX && xCode == 0};
}

KeyJudgement judgeRelease(HeldKey& key, const SDL_KeyboardEvent& e, int xCode) {
  if (!key.held) return {KeyStep::Release, 0};
  // Only where X will tell the real release later is SDL's own one passed by.
  if (xCode == 0 && keyRecord().fromX && key.xCode != 0 && followedByFocusLoss(e.windowID)) {
    key.away = true;
    return {KeyStep::Away, key.pressedIn};
  }
  const uint32_t pressedIn = key.pressedIn;
  key = HeldKey();
  return {KeyStep::Release, pressedIn, keyRecord().fromX && xCode == 0};
}

}  // namespace

KeyJudgement judgeKeyEvent(const SDL_KeyboardEvent& e) {
  KeyRecord& r = keyRecord();
  const bool down = e.type == SDL_KEYDOWN;
  if (down) settleXRelease();
  const int xCode = std::exchange(down ? r.pressCode : r.releaseCode, 0);
  const auto code = static_cast<size_t>(e.keysym.scancode);
  if (code == SDL_SCANCODE_UNKNOWN || code >= r.keys.size())
    return {down ? (e.repeat ? KeyStep::Repeat : KeyStep::Press) : KeyStep::Release, 0};
  HeldKey& key = r.keys[code];
  return down ? judgePress(key, e, xCode) : judgeRelease(key, e, xCode);
}

void noteKeyWindowEvent(const SDL_Event& e) {
  const XKeyNote note = readXKeyNote(e);
  KeyRecord& r = keyRecord();
  settleXRelease();
  r.pressCode = 0;
  switch (note.kind) {
    case XKeyNote::Kind::Press:
      r.fromX = true;
      r.pressCode = note.code;
      break;
    case XKeyNote::Kind::Release:
      r.fromX = true;
      r.elsewhere[size_t(note.code)] = false;
      r.releaseCode = note.code;
      break;
    case XKeyNote::Kind::Map:
      r.fromX = true;
      applyKeyMap(note.held);
      break;
    case XKeyNote::Kind::Focus:
    case XKeyNote::Kind::Nothing:
      break;
  }
}

void endKeyEventBatch() { settleXRelease(); }

std::vector<KeyChange> takeKeyChanges() { return std::exchange(keyRecord().changes, {}); }

std::bitset<SDL_NUM_SCANCODES> heldKeyCodes() {
  std::bitset<SDL_NUM_SCANCODES> held;
  for (size_t k = 0; k < held.size(); ++k) held[k] = keyRecord().keys[k].held;
  return held;
}

bool keyHeldInWindow(uint32_t windowId, const std::bitset<SDL_NUM_SCANCODES>& except) {
  if (windowId == 0) return false;
  const auto& keys = keyRecord().keys;
  for (size_t k = 0; k < keys.size(); ++k)
    if (keys[k].held && !keys[k].away && keys[k].pressedIn == windowId && !except[k]) return true;
  return false;
}

void forgetHeldKeys() { keyRecord() = KeyRecord(); }

}  // namespace platform
