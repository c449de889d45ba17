// Sprite commands called from Squirrel through the main loop: a command with one result returns
// that value itself, and every command with two results returns one array of both.
#include <gtest/gtest.h>

#include <string>

#include "script_runtime/squirrel/squirrel_vm.h"
#include "sprite_script_fixture.h"

namespace {

class SquirrelSprites : public SpriteScriptTest {
 protected:
  void TearDown() override {
    endSquirrelVM();
    closeEndedSquirrelVM();
    SpriteScriptTest::TearDown();
  }
};

TEST_F(SquirrelSprites, TwoResultsComeBackAsOneArray) {
  dir_.write("sq/g.nut",
             "function pair(name, a) { return name + \"=\" + typeof a + a.len() + \":\" + a[0] + \",\" + a[1] + \" \"; }\n"
             "print(pair(\"gxy\", sp_gxy(1, 0, 0)) + pair(\"gwh\", sp_gwh(1)) + pair(\"gsz\", sp_gsz(1)) +\n"
             "      pair(\"giwh\", sp_giwh(1)) + pair(\"gixy\", sp_gixy(1)));\n"
             "print(\"exist=\" + typeof sp_exist(1) + sp_exist(1) + \" ga=\" + sp_ga(1) + \" gn=\" + sp_gn(1));\n");
  writePicture("red.png", 8, 8, kRed);
  // The own script reads the same values into variables, for comparison.
  ScriptRunResult r = run(
      "sp 1, 'red.png', 0, 0 : sp_xy 1, 6, 20 : sp_a 1, 64 : draw\nloadSqu 'sq/g.nut'\nprint '|'\n"
      "sp_gxy 1, 0, 0, %0, %1 : sp_gwh 1, %2, %3 : sp_gsz 1, %4, %5 : sp_giwh 1, %6, %7 : sp_gixy 1, %8, %9\n"
      "sp_exist 1, %10 : sp_ga 1, %11 : sp_gn 1, $0\n"
      "print 'gxy=array2:', %0, ',', %1, ' gwh=array2:', %2, ',', %3, ' gsz=array2:', %4, ',', %5\n"
      "print ' giwh=array2:', %6, ',', %7, ' gixy=array2:', %8, ',', %9, ' exist=integer', %10\n"
      "print ' ga=', %11, ' gn=', $0\n");
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  EXPECT_TRUE(reports().empty()) << reports().front();
  const size_t bar = r.output.find('|');
  ASSERT_NE(bar, std::string::npos) << r.output;
  EXPECT_EQ(r.output.substr(0, bar), r.output.substr(bar + 1));
  EXPECT_EQ(r.output.substr(0, bar),
            "gxy=array2:2,16 gwh=array2:100,100 gsz=array2:8,8 giwh=array2:8,8 gixy=array2:0,0 "
            "exist=integer2 ga=64 gn=red.png");
}

}  // namespace
