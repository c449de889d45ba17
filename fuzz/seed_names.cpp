// The loaded scripts the read-flag target and its seeds share.
#include "fuzz/seed_names.h"

#include "core/crc.h"
#include "script_runtime/script_state.h"

namespace fuzz {

void loadFlagScripts() {
  g_mapScriptInfo.clear();
  int line = 0;
  for (const char* name : {"script/0.txt", "script/1.txt", "script/chapter.txt"}) {
    ReadFlagMap& flags = g_mapScriptInfo[crc64String(name)];
    for (int block = 0; block < 6; ++block) flags[line += 3] = block % 2;
  }
}

}  // namespace fuzz
