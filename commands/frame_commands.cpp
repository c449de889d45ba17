// draw makes every pending sprite change visible and shows it in one frame.
#include "commands/frame_commands.h"

#include "display/frame.h"
#include "savedata/save_state.h"
#include "sprite/sprite_slots.h"

// The command leaves g_szErrorCmd to the command before it.
void bodyDraw(ScriptContext) {
  commitSprite();
  if (g_nRestoreMode == 0 && g_pfnDrawFrame) g_pfnDrawFrame(0, 0, 0, 0);
}
