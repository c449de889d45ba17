// Least bodies of the effect calls the window code makes, until those land; the
// renderer's calls and shared settings are defined by the renderer (render_settings, renderer_device).
#include "display/renderer_hooks.h"

int g_nEffectParam = 0;
