// The end of a jump or a rollback replay: the screen and the sound become what the replay skipped.
#pragma once

// Rebuilds the real pictures of every sprite that jump mode left as a blank stand-in;
// skipMessageLayer leaves the message-layer sprites alone.
void reloadAllSprites(int skipMessageLayer);
