// The display family of the plug-in exports: Direct3D access, texture writes and input (see
// core/exports.h).
#pragma once
#include <cstddef>

#include "core/exports.h"

extern "C" const ExportEntry g_aDisplayExports[];
extern "C" const size_t g_nDisplayExportCount;
