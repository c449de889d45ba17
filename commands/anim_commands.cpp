// The animation commands: sp_ani hands its arguments to the sprite code's animation start;
// theora_create loads the movie plug-in.
#include "commands/anim_commands.h"

#include <string>

#include "commands/sprite_args.h"
#include "core/error_report.h"
#include "sprite/anim_sprite.h"
#include "sprite/theora_binding.h"

void bodySpAni(ScriptContext c) {
  setErrorCmd("sp_ani");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  const std::string path = g_scriptBinding.getString(c, 2);
  playSpriteAnimation(n, path.c_str(), g_scriptBinding.getInt(c, 3), g_scriptBinding.getInt(c, 4),
                      g_scriptBinding.getInt(c, 5), g_scriptBinding.getInt(c, 6), g_scriptBinding.getInt(c, 7));
}

void bodyTheoraCreate(ScriptContext) {
  setErrorCmd("theora_create");
  createTheoraLib();
}
