// The reveal of a message: the characters of the message text (and the ruby over them) appear one
// per character time, each fading in over 256 ms, with pauses after "、" and "。".
#pragma once
#include <cstdint>

// When the current reveal began (moved later by each punctuation pause).
extern uint32_t g_dwMessDrawStart;

// Starts the reveal at the text's reveal base (formatMessDraw).
void startMessageReveal();
// One step (setMessDraw): 0 when everything is shown or the instant word is set, else 1.
int stepMessageReveal();
// Shows everything and sets the next reveal base by the page state (endMessDraw).
void finishMessageReveal();
