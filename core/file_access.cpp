// Archive index, file access through the index then the disk, and the shared file buffer.
#include "core/file_access.h"

ArchiveMap g_mapArchive;
int g_bArchive = 0;
ArchiveMap g_mapScriptIndex;
uint8_t* g_pFileMemory = nullptr;
uint32_t g_nFileMemorySize = 0;
std::string g_szBaseDir;
