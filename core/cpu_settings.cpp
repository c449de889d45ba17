// Defaults of the processor-kernel settings (each allows its kernels); owned later by the settings store.
#include "core/cpu_settings.h"

int g_nThread = 1;
int g_nMMX = 1;
int g_nSSE = 1;
int g_nSSE2 = 1;
