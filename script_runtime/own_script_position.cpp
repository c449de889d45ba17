// Position source of the own script for the error report.
#include "script_runtime/own_script_position.h"

#include "core/script_position.h"
#include "script_runtime/script_state.h"

namespace {

// Reads the interpreter's stacks, script name and line afresh at each query and keeps nothing
// itself, so one constant object, registered once, can serve every later report.
class OwnScriptPosition : public ScriptPositionSource {
 public:
  int vmKind() const override { return 1; }
  std::vector<GosubLevel> gosubLevels() const override {
    std::vector<GosubLevel> levels;
    // The depth counter and the two parallel vectors are separate globals, so the walk stops at
    // the smallest of the three and never indexes past either vector.
    for (int i = 0; i < g_nCallDepth && i < int(g_vecCallStack.size()) && i < int(g_vecCallScript.size()); ++i)
      levels.push_back({scriptDisplayName(g_vecCallScript[size_t(i)]), g_vecCallStack[size_t(i)].resumeLine});
    return levels;
  }
  std::string currentScriptName() const override { return runningScriptName(); }
  int32_t currentLine() const override { return g_nScriptLine; }
};

}  // namespace

void installOwnScriptPosition() {
  static const OwnScriptPosition source;
  setScriptPositionSource(&source);
}
