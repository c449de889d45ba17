// Empties the window layer's message queue and tells whether a quit message was in it.
#pragma once
#include "platform/window/message_pump.h"

inline bool takeQuitMessage(int* code = nullptr) {
  platform::Message msg;
  bool quit = false;
  while (platform::peekMessage(msg, true))
    if (msg.message == WM_QUIT) {
      quit = true;
      if (code) *code = int(msg.wParam);
    }
  return quit;
}
