// The one system function of the Lua and Squirrel machines that is no base-library command.
#include "script_runtime/system_functions.h"

#include "core/error_report.h"
#include "display/renderer_device.h"
#include "display/textures.h"

void bodySetRenderTarget2(ScriptContext c) {
  if (!g_pD3DDevice) {  // before `screen` there is nothing to draw into
    setErrorCmd("SetRenderTarget2");
    errorc("画面が作成されていません", 1);
    g_scriptBinding.pushNil(c);
    return;
  }
  gfx::Result result = 0;
  if (SetRenderTarget2(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2), &result))
    g_scriptBinding.setInt(c, 3, int32_t(result));
  else
    g_scriptBinding.pushNil(c);
}
