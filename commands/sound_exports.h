// The sound family of the plug-in exports: starting, stopping and asking after a sound (see
// core/exports.h).
#pragma once
#include <cstddef>

#include "core/exports.h"

extern "C" const ExportEntry g_aSoundExports[];
extern "C" const size_t g_nSoundExportCount;
