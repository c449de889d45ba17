// The image family of the plug-in exports (see core/exports.h).
#pragma once
#include <cstddef>

#include "core/exports.h"

extern "C" const ExportEntry g_aImageExports[];
extern "C" const size_t g_nImageExportCount;
