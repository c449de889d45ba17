// Definitions of the interpreter state.
#include "script_runtime/script_state.h"

#include "core/convert.h"
#include "core/crc.h"

// Holds the interpreter's shared state with its starting values, and turns script ids into the
// names reports show. A name lookup tries the two start ids first, then the name map, then falls
// back to the hashed id. If-states are reached by call depth through an accessor that grows their
// table.
int g_nScriptSlot = 0;
int g_nScriptLine = 0;
int g_nStatement = 0;
int g_nTokenCount = 0;
int g_nEndOfLine = 0;
int g_nScriptRequest = 0;
int g_bEndScript = 0;
uint32_t g_nPendingLabel = 0;
int g_nPreparedTextLine = -1;
int g_nPageStartLine = 0;
uint64_t g_idPageScript = 0;
int g_nTextOffset = 0;
uint32_t g_nPreMessLabel = 0, g_nSufMessLabel = 0;
int g_bTextAlreadyRead = 0;
int g_nSpeakerLen = 0;

std::vector<ScriptSlot> g_vecScript(3);
std::unordered_map<uint32_t, ScriptLabel> g_mapLabel;
std::unordered_map<uint64_t, ReadFlagMap> g_mapScriptInfo;
std::unordered_map<uint64_t, std::string> g_mapScriptName;

uint64_t g_idStartScript = crc64String("script/0.txt");
uint64_t g_idSecondScript = crc64String("script/1.txt");
uint64_t g_idSlot2Script = 0;
char g_szScriptName[128] = "";

std::unordered_map<uint32_t, CommandHandler> g_mapCommand;
std::unordered_map<uint32_t, int> g_mapDefsub;
char g_szDefsubArgs[256] = "";
int g_nDefsubArgsLen = 0;

int g_nCallDepth = 0;
std::vector<CallFrame> g_vecCallStack;
std::vector<uint64_t> g_vecCallScript;
std::vector<int> g_aIfState(8, 0);
std::vector<ForLoop> g_vecForLoop;
int g_nForDepth = 0;
int g_nCallForCount = 0;
int g_bSkip = 0;

std::string runningScriptName() {
  switch (g_nScriptSlot) {
    case 0: return scriptDisplayName(g_idStartScript);
    case 1: return scriptDisplayName(g_idSecondScript);
    default: return g_szScriptName;
  }
}

std::string scriptHashedName(uint64_t id) { return lltos32(id); }

std::string scriptDisplayName(uint64_t id) {
  // The two start scripts are known by their paths, so every line of a report names them alike.
  if (id == g_idStartScript) return "script/0.txt";
  if (id == g_idSecondScript) return "script/1.txt";
  // Using find keeps a lookup from adding an empty name for an unknown id, as operator[] would.
  auto it = g_mapScriptName.find(id);
  return it != g_mapScriptName.end() ? it->second : scriptHashedName(id);
}

int& ifStateAtDepth() {
  // A negative depth shares entry 0; cast unclamped, -1 would become a huge index.
  size_t depth = size_t(g_nCallDepth < 0 ? 0 : g_nCallDepth);
  // From the initial eight entries, depth 8 grows the table to nine, the new one starting at 0.
  // Growth can move the storage, so a reference returned earlier must not be kept across a deeper
  // call.
  if (g_aIfState.size() <= depth) g_aIfState.resize(depth + 1, 0);
  return g_aIfState[depth];
}
