// Where the running script stands, as the error report prints it. The interpreter and the Lua and
// Squirrel embeddings install a source; without one a report carries its message alone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One open gosub level of the own script: the caller script's display name and the resume line as
// the interpreter stores it (the report shows it plus 1).
struct GosubLevel {
  std::string scriptName;
  int32_t resumeLine = 0;
};

// One call level of a Lua or Squirrel traceback (levels from 1 upward, the engine command skipped).
struct TraceLevel {
  std::string source;                   // as the runtime gives it
  int32_t line = 0;                     // Squirrel shows it unsigned (a native function's -1)
  std::optional<std::string> function;  // Lua gives none for a main chunk
};

class ScriptPositionSource {
 public:
  virtual ~ScriptPositionSource() = default;
  // The active script machine: 0 none, 1 own script, 2 Lua, 3 Squirrel.
  virtual int vmKind() const = 0;
  // Own script: the open gosub levels, outermost first, and the current slot's name and line index.
  virtual std::vector<GosubLevel> gosubLevels() const { return {}; }
  virtual std::string currentScriptName() const { return {}; }
  virtual int32_t currentLine() const { return 0; }
  // Lua and Squirrel: the call levels from 1 upward.
  virtual std::vector<TraceLevel> traceLevels() const { return {}; }
};

// Where the script stood at one moment, with the command then running: a report of what started
// there (a stream's thread that fails after the script has moved on) names that place.
struct ScriptPosition {
  int vmKind = 0;  // as ScriptPositionSource::vmKind
  std::vector<GosubLevel> gosubLevels;
  std::string scriptName;
  int32_t line = 0;
  std::vector<TraceLevel> traceLevels;
  std::string command;  // g_szErrorCmd
};

// Installs the source the error report asks (null: none). The source must outlive its installation.
void setScriptPositionSource(const ScriptPositionSource* source);
const ScriptPositionSource* scriptPositionSource();
// The position the installed source gives now (kind 0 without one). Read on the thread that runs
// the script.
ScriptPosition currentScriptPosition();
