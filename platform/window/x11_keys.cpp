// Reads the X server's key events out of SDL's window-system events. Xlib's header defines plain
// names (None, Status, KeyPress...) as macros: this file is built on its own, outside unity batches.
#include "platform/window/x11_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {

// Translates between SDL's wrapped X11 events and XKeyNote, in both directions. SDL hands
// window-system events over only while SDL_SYSWMEVENT is enabled, so listenToXKeys has to run once
// SDL's events are started; before that it does nothing. readXKeyNote turns such an event into a
// note, and pushXKeyNote builds an X event that reads back as the same kind.
void listenToXKeys() {
  if (SDL_WasInit(SDL_INIT_EVENTS) && SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != SDL_ENABLE)
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

#if defined(SDL_VIDEO_DRIVER_X11)

XKeyNote readXKeyNote(const SDL_Event& event) {
  XKeyNote note;
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return note;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case KeyPress:
    case KeyRelease:
      note.kind = x.type == KeyPress ? XKeyNote::Kind::Press : XKeyNote::Kind::Release;
      // Masked to 0..255, so the code can index the 256 bits of held.
      note.code = int(x.xkey.keycode & 0xFF);
      break;
    case KeymapNotify:
      note.kind = XKeyNote::Kind::Map;
      // One bit per key code, lowest bit first: code 38 is bit 6 of byte 4.
      for (int code = 0; code < 256; ++code)
        note.held[size_t(code)] = (static_cast<unsigned char>(x.xkeymap.key_vector[code / 8]) >> (code % 8)) & 1;
      break;
    case FocusIn:
    case FocusOut:
      note.kind = XKeyNote::Kind::Focus;
      break;
    default:
      break;
  }
  return note;
}

bool pushXKeyNote(const XKeyNote& note) {
  listenToXKeys();
  SDL_SysWMmsg msg;
  // The Map case only sets bits, so key_vector must start at zero.
  SDL_zero(msg);
  SDL_VERSION(&msg.version);
  msg.subsystem = SDL_SYSWM_X11;
  XEvent& x = msg.msg.x11.event;
  switch (note.kind) {
    case XKeyNote::Kind::Press:
    case XKeyNote::Kind::Release:
      x.type = note.kind == XKeyNote::Kind::Press ? KeyPress : KeyRelease;
      x.xkey.keycode = unsigned(note.code);
      break;
    case XKeyNote::Kind::Map:
      x.type = KeymapNotify;
      for (int code = 0; code < 256; ++code) {
        char& byte = x.xkeymap.key_vector[code / 8];
        if (note.held[size_t(code)]) byte = char(byte | 1 << (code % 8));
      }
      break;
    case XKeyNote::Kind::Focus:
      x.type = FocusOut;
      x.xfocus.mode = NotifyGrab;
      break;
    case XKeyNote::Kind::Nothing:
      // readXKeyNote has no case for this type, so it reads back as Nothing.
      x.type = MappingNotify;
      break;
  }
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_SYSWMEVENT;
  e.syswm.msg = &msg;  // SDL's queue keeps a copy of the message
  // An event dropped by a filter (0) or failed (negative) gives false.
  return SDL_PushEvent(&e) == 1;
}

#else

XKeyNote readXKeyNote(const SDL_Event&) { return XKeyNote(); }
bool pushXKeyNote(const XKeyNote&) { return false; }

#endif

}  // namespace platform
