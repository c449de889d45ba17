// The desktop's message box is laid out for its text as the kit's font draws it: every line, tabs
// and all (a Lua traceback's lines begin with one), fits the box's text label and the label the box.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/ui/ui_host.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "support/kit_window.h"

namespace {

using namespace platform;

// One line of the box's label that the label cuts: its text and the pixels it needs and has.
struct CutLine {
  std::string line;
  float needed;
  int shown;
};

// Measures each line of the next box's text label with the font its frames draw with, and answers
// the box with Return once its font holds the label's characters (the first frame notes them, and
// the atlas is made again with them).
class MeasuredBox {
 public:
  MeasuredBox() {
    setUiInputHook([this](UiHost* host) {
      WindowHandle box = uiWindow(host);
      if (getClassName(box) != "#32770") return;
      measure(box);
      if (frames_++ == 2) pushKitKeyPress(box, SDLK_RETURN);
    });
  }
  ~MeasuredBox() { setUiInputHook(nullptr); }
  int frames_ = 0;
  int labels = 0;
  std::vector<std::string> lines;
  std::vector<CutLine> cut;
  bool labelInsideBox = false;

 private:
  void measure(WindowHandle box) {
    labels = 0;
    lines.clear();
    cut.clear();
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const Rect client = getClientRect(box);
    for (ControlWindow c : listKitControls(box)) {
      if (c->kind != ControlKind::Label) continue;
      ++labels;
      labelInsideBox = c->x + c->width <= client.width();
      std::string text = c->text;
      for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        lines.push_back(line);
        const std::string utf8 = uiText(line);
        const float needed = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, utf8.c_str()).x;
        if (needed > float(c->width)) cut.push_back({line, needed, c->width});
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
  }
};

class BoxTextWidth : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initVideo()); }
  void TearDown() override { shutdownVideo(); }
};

TEST_F(BoxTextWidth, EveryLineFitsTheBoxTabsAsDrawn) {
  const std::string longTabbed = "\t" + std::string(94, 'a');  // 98 columns as drawn: wrapped
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // as the box shows them
  } cases[] = {
      {"a Lua error's traceback", "error x\n\tlua/e.lua:1: main", {"error x", "\tlua/e.lua:1: main"}},
      {"tabs only", "ab\r\n\t\t\t", {"ab", "\t\t\t"}},
      {"tabs inside a Japanese line", "読み込めません\t\tlua/読み.lua:12:\tmain", {"読み込めません\t\tlua/読み.lua:12:\tmain"}},
      {"a tabbed line wrapped where it is 96 columns wide", longTabbed,
       {"\t" + std::string(92, 'a'), std::string(2, 'a')}},
      {"no tab", "script/0.txt[3] logsp", {"script/0.txt[3] logsp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredBox box;
    MessageBoxRequest r;
    r.title = "Error";
    r.text = c.text;
    r.icon = BoxIcon::Error;
    r.buttons = BoxButtons::Ok;
    EXPECT_EQ(showDesktopMessageBox(r), kBoxOk);
    ASSERT_GT(box.frames_, 0) << "no box was drawn";
    EXPECT_EQ(box.labels, 1);
    EXPECT_EQ(box.lines, c.lines);
    for (const CutLine& l : box.cut)
      ADD_FAILURE() << "cut: \"" << l.line << "\" needs " << l.needed << " pixels, shown in " << l.shown;
    EXPECT_TRUE(box.labelInsideBox);
  }
}

}  // namespace
