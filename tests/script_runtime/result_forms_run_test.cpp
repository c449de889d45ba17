// Commands with several results, in the three languages through the main loop: the own script
// names a variable for each, Lua receives them as values, Squirrel as one array.
#include <gtest/gtest.h>

#include <string>

#include "script_languages.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/squirrel/squirrel_vm.h"
#include "sprite_script_fixture.h"

namespace {

class ResultForms : public SpriteScriptTest {
 protected:
  void TearDown() override {
    endLuaState();
    closeEndedLuaState();
    endSquirrelVM();
    closeEndedSquirrelVM();
    SpriteScriptTest::TearDown();
  }
};

TEST_F(ResultForms, SeveralResultsInEachLanguage) {
  using L = ScriptLanguage;
  writePicture("red.png", 8, 8, kRed);
  // Sprite 1 at the centre, faded; a message of two characters of 26 px, the one text block read so
  // far; no window, so no pointer and no event.
  const std::string scene = "sp 1, 'red.png', 0, 0 : sp_a 1, 64 : draw\nsetMessCreate 10, 10\nあい\n";
  struct Case {
    L language;
    const char* command;
    const char* inputs;
    const char* kinds;
    const char* shown;
  } cases[] = {
      {L::Own, "sp_gxy", "1, 2, 2", "ii", "36,28"},
      {L::Lua, "sp_gxy", "1, 2, 2", "ii", "36,28"},
      {L::Squirrel, "sp_gxy", "1, 2, 2", "ii", "36,28"},
      {L::Own, "sp_gwh", "1", "ii", "100,100"},
      {L::Lua, "sp_gwh", "1", "ii", "100,100"},
      {L::Squirrel, "sp_gwh", "1", "ii", "100,100"},
      {L::Own, "sp_ga", "1", "i", "64"},
      {L::Lua, "sp_ga", "1", "i", "64"},
      {L::Squirrel, "sp_ga", "1", "i", "64"},
      {L::Own, "getMessLast", "", "ii", "52,0"},
      {L::Lua, "getMessLast", "", "ii", "52,0"},
      {L::Own, "getAlreadyReadFlag", "", "ii", "1,1"},
      {L::Lua, "getAlreadyReadFlag", "", "ii", "1,1"},
      {L::Own, "getCursorPos", "", "ii", "0,0"},
      {L::Lua, "getCursorPos", "", "ii", "0,0"},
      {L::Own, "eventWait", "", "iii", "256,256,256"},
      {L::Lua, "eventWait", "", "iii", "256,256,256"},
      {L::Own, "eventWaitDD", "", "iiis", "256,256,256,"},
      {L::Lua, "eventWaitDD", "", "iiis", "256,256,256,"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(languageName(k.language)) + ": " + k.command);
    const LanguageScript s = scriptInLanguage(k.language, scene, printResults(k.language, k.command, k.inputs, k.kinds));
    s.writeFiles(dir_);
    ScriptRunResult r = run(s.script0);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_TRUE(reports().empty()) << reports().front();
    EXPECT_EQ(r.output, k.shown);
    reports().clear();
  }
}

}  // namespace
