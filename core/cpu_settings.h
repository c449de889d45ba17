// The four processor-kernel settings read by the processor dispatch (Thread, MMX, SSE, SSE2) live in
// the settings store, which reads them from the settings file.
#pragma once
#include "savedata/settings_store.h"
