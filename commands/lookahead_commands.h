// Bodies of the lookahead commands: the lookahead's configuration, its two runs (images, the next
// speaker's voices) and the screen effect during which it can work on a thread.
#pragma once
#include "script_runtime/script_binding.h"

// lookahead_set (word, substitution, character flag)
void bodyLookaheadSet(ScriptContext c);
// lookahead_stop (image path)
void bodyLookaheadStop(ScriptContext c);
// lookahead: the image lookahead with no deadline, outside jump mode with LookaHead on.
void bodyLookahead(ScriptContext c);
// lookahead2: prefetches the voices of the next speaker line that names any.
void bodyLookahead2(ScriptContext c);
// effect (slot, duration, easing, name, edge, lookahead flag)
void bodyEffect(ScriptContext c);
