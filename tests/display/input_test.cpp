// The event wait: keys, buttons, wheel, hover with the alpha test, drops, mode changes; coordinate
// mapping, arrow-key selection, cursor auto-hide and moves, key state, cursors from pictures.
#include <cstring>

#include "display_fixture.h"
#include "image/image.h"
#include "platform/window/virtual_keys.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;


// Sprites 100 and up are each a 64 x 32 picture whose alpha is 128 in its left half and 127 in
// its right half; scale mode 2 is a high-resolution picture of twice the screen's pixels.
std::vector<uint32_t> g_spritePixels;
int g_spriteScaleMode = 0;
int g_spriteFlags = 0;
bool testSprite(int sprite, SpriteHitView& out) {
  if (sprite < 100) return false;
  out.flags = g_spriteFlags;
  out.imageWidth = out.cellWidth = 64;
  out.imageHeight = out.cellHeight = 32;
  out.pixelScale = g_spriteScaleMode == 2 ? 2.0f : 1.0f;
  out.pixels = g_spritePixels.data();
  return true;
}

uint32_t g_fakeNow = 1000;
uint32_t fakeTime() { return g_fakeNow; }

class InputTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    g_spritePixels.assign(64 * 32, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) g_spritePixels[y * 64 + x] = (x < 32 ? 128u : 127u) << 24 | 0x123456;
    g_spriteScaleMode = 0;
    g_spriteFlags = 0;
    g_pfnGetSpriteHitView = &testSprite;
    openScreen();
  }
  void TearDown() override {
    g_pfnGetSpriteHitView = getSpriteHitView;
    g_pfnGetTime = [] { return getTickCount(); };
    DisplayTest::TearDown();
  }
  // A button on its own sprite (100 + its number unless given).
  void addButton(int number, int left, int top, int right, int bottom, int alpha = 0, int sprite = -1, int keys = 0) {
    ButtonRecord& b = g_aButton[number];
    b = ButtonRecord{};
    b.number = number;
    b.alphaThreshold = alpha;
    b.sprite = sprite >= 0 ? sprite : 100 + number;
    b.keepKeys = keys;
    b.left = left, b.top = top, b.right = right, b.bottom = bottom;
    b.centerX = (left + right) / 2;
    b.centerY = (top + bottom) / 2;
    std::strcpy(b.toolTip, "ヘルプ");
    g_mapButton[b.sprite] = number;
  }
  void clearButtons() {
    for (ButtonRecord& b : g_aButton) b = ButtonRecord{};
    g_mapButton.clear();
  }
};

TEST_F(InputTest, KeysAndButtons) {
  struct Case {
    const char* what;
    int hover;
    int extended;
    void (*push)(InputTest*);
    Event want;
  } cases[] = {
      {"Enter down", -1, 0, [](InputTest* t) { t->pushKey(SDLK_RETURN, true); }, {-1, 13, 2}},
      {"Enter down on a button", 4, 0, [](InputTest* t) { t->pushKey(SDLK_RETURN, true); }, {4, 1, 2}},
      {"Enter up", -1, 0, [](InputTest* t) { t->pushKey(SDLK_RETURN, false); }, {-1, 13, 3}},
      {"A down", -1, 0, [](InputTest* t) { t->pushKey(SDLK_a, true); }, {-1, 'A', 2}},
      {"Escape up", 2, 0, [](InputTest* t) { t->pushKey(SDLK_ESCAPE, false); }, {2, VK_ESCAPE, 3}},
      {"Ctrl down, extended", -1, 1, [](InputTest* t) { t->pushKey(SDLK_LCTRL, true); }, {-1, 1, 3}},
      {"Ctrl up", -1, 0, [](InputTest* t) { t->pushKey(SDLK_LCTRL, false); }, {-1, 17, 3}},
      {"F10 down", -1, 0, [](InputTest* t) { t->pushKey(SDLK_F10, true); }, {-1, 121, 2}},
      {"F10 up", -1, 0, [](InputTest* t) { t->pushKey(SDLK_F10, false); }, {-1, 121, 3}},
      {"left down", -1, 0, [](InputTest* t) { t->pushButton(SDL_BUTTON_LEFT, true, 900, 700); }, {-1, 1, 2}},
      {"right down", 3, 0, [](InputTest* t) { t->pushButton(SDL_BUTTON_RIGHT, true, 900, 700); }, {-1, 2, 2}},
      {"right up", -1, 0, [](InputTest* t) { t->pushButton(SDL_BUTTON_RIGHT, false, 900, 700); }, {-1, 2, 3}},
      {"middle down", -1, 0, [](InputTest* t) { t->pushButton(SDL_BUTTON_MIDDLE, true, 900, 700); }, {-1, 4, 2}},
      {"middle down, extended", -1, 1, [](InputTest* t) { t->pushButton(SDL_BUTTON_MIDDLE, true, 900, 700); }, {-1, 1, 3}},
      {"middle up", -1, 0, [](InputTest* t) { t->pushButton(SDL_BUTTON_MIDDLE, false, 900, 700); }, {-1, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hovered button, if any, lies under the cursor at (900, 700).
    clearButtons();
    if (c.hover >= 0) addButton(c.hover, 880, 680, 920, 720);
    pushMotion(900, 700);
    drain();
    g_nHoverButton = c.hover;
    c.push(this);
    EXPECT_EQ(poll(c.extended), c.want);
    g_nHoverButton = -1;
    g_aModeState[0] = 0;
  }
}

TEST_F(InputTest, LeftReleaseCountsOnlyOnThePressedButton) {
  addButton(3, 100, 100, 150, 130);
  addButton(4, 300, 100, 350, 130);
  pushMotion(110, 110);
  EXPECT_EQ(next(), (Event{3, 0, 1}));
  pushButton(SDL_BUTTON_LEFT, true, 110, 110);
  EXPECT_EQ(next(), (Event{3, 1, 2}));
  pushMotion(310, 110);
  EXPECT_EQ(next(), (Event{3, 0, 0}));
  EXPECT_EQ(next(), (Event{4, 0, 1}));
  pushButton(SDL_BUTTON_LEFT, false, 310, 110);
  EXPECT_EQ(next(), kIdle);  // released over another button: no release event
}

TEST_F(InputTest, WheelNotchesAgainstTheWheelUnit) {
  const struct {
    int unit, notches;
    std::vector<Event> want;
  } cases[] = {
      {120, 1, {{-1, 0, 5}, kIdle}},
      {40, 1, {{-1, 0, 5}, kIdle}},   // three lines a notch: one event, the rest dropped
      {40, -1, {{-1, 0, 4}, kIdle}},
      {0, 1, {kIdle}},                // no unit: the wheel is ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit * 10 + c.notches);
    drain();
    g_nWheelDelta = c.unit;
    g_nWheelAccum = 0;
    pushWheel(c.notches);
    for (const Event& e : c.want) EXPECT_EQ(next(), e);
  }
  // Half notches accumulate.
  g_nWheelDelta = 120;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId();
  e.wheel.preciseY = 0.5f;
  SDL_PushEvent(&e);
  EXPECT_EQ(next(), kIdle);
  SDL_PushEvent(&e);
  EXPECT_EQ(next(), (Event{-1, 0, 5}));
}

TEST_F(InputTest, HoverEnterAndLeaveWithTheAlphaThreshold) {
  addButton(5, 200, 200, 264, 232, 128);
  const struct {
    int x, y;
    Event want;
  } steps[] = {
      {240, 210, kIdle},        // alpha 127: no hit
      {210, 210, {5, 0, 1}},    // alpha 128: enter
      {220, 210, kIdle},        // still the same button
      {240, 210, {5, 0, 0}},    // alpha 127 again: leave
      {500, 500, kIdle},
  };
  for (const auto& s : steps) {
    pushMotion(s.x, s.y);
    EXPECT_EQ(next(), s.want) << s.x;
  }
  pushMotion(210, 210);
  EXPECT_EQ(next(), (Event{5, 0, 1}));
  EXPECT_EQ(g_tiToolTip.text, "ヘルプ");
  EXPECT_EQ(g_tiToolTip.rect, (Rect{200, 200, 264, 232}));
}

TEST_F(InputTest, AlphaTestNeverReadsOutsideTheSprite) {
  // A button larger than its sprite, and scale mode 2's doubled offset: both land outside the
  // 64 x 32 pixels near the bottom; outside is no hit.
  addButton(6, 0, 0, 400, 300, 1);
  g_spriteScaleMode = 2;
  const struct {
    int x, y;
    bool hit;
  } points[] = {{10, 5, true}, {10, 20, false}, {100, 100, false}, {399, 299, false}};
  for (const auto& p : points) {
    g_nHoverButton = -1;
    pushMotion(p.x, p.y);
    drain();
    EXPECT_EQ(poll() == (Event{6, 0, 1}), p.hit) << p.x << "," << p.y;
  }
}

// The renderer draws message-window sprites only while bit 0 of the window state is set; their
// buttons answer the cursor and the arrow keys in exactly those states.
TEST_F(InputTest, MessageWindowButtonsAnswerOnlyWhileDrawn) {
  const struct {
    int state;
    bool drawn;
  } states[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const auto& s : states) {
    SCOPED_TRACE(s.state);
    clearButtons();
    g_nHoverButton = -1;
    addButton(8, 100, 100, 150, 130);
    g_spriteFlags = 1;
    g_nWindowVisible = s.state;
    pushMotion(110, 110);
    EXPECT_EQ(next(), s.drawn ? (Event{8, 0, 1}) : kIdle);
    pushMotion(500, 500);
    EXPECT_EQ(next(), s.drawn ? (Event{8, 0, 0}) : kIdle);
    // From the cursor below it, the up key reaches it only where it is drawn; a rectangle-only
    // button has nothing to hide it.
    g_nCursorX = 125;
    g_nCursorY = 400;
    EXPECT_EQ(selectButtonByDirection(1), s.drawn ? 8 : -1);
    ButtonRecord& r = g_aButton[9];
    r = ButtonRecord{};
    r.number = 9;
    r.left = 100, r.top = 20, r.right = 150, r.bottom = 50;
    g_mapButton[-1] = 9;
    EXPECT_EQ(selectButtonByDirection(1), s.drawn ? 8 : 9) << "8 is the nearer one above";
  }
  g_spriteFlags = 0;
  g_nWindowVisible = 1;
}

TEST_F(InputTest, DroppedFilesReportTheFirstAndSkipNamesShiftJisCannotHold) {
  std::string text;
  pushDrop({"/tmp/\xE7\x94\xBB\xE5\x83\x8F.png", "/tmp/second.png"});  // "画像.png" in UTF-8
  EXPECT_EQ(next(0, &text), (Event{EVENT_DROP, EVENT_DROP, EVENT_DROP}));
  EXPECT_EQ(text, "/tmp/画像.png");
  EXPECT_EQ(next(0, &text), kIdle);  // the second file of the drop is not reported

  pushDrop({"/tmp/a.txt"});
  pushDrop({"/tmp/b.txt"});
  EXPECT_EQ(next(0, &text), (Event{EVENT_DROP, EVENT_DROP, EVENT_DROP}));
  EXPECT_EQ(text, "/tmp/a.txt");
  EXPECT_EQ(next(0, &text), (Event{EVENT_DROP, EVENT_DROP, EVENT_DROP}));
  EXPECT_EQ(text, "/tmp/b.txt");

  g_reports.clear();
  pushDrop({"/tmp/\xF0\x9F\x98\x80.png", "/tmp/c.txt"});  // an emoji: not in code page 932
  EXPECT_EQ(next(0, &text), (Event{EVENT_DROP, EVENT_DROP, EVENT_DROP}));
  EXPECT_EQ(text, "/tmp/c.txt");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find("/tmp/?.png"), std::string::npos);

  pushDrop({"/tmp/\xF0\x9F\x98\x80.png"});  // nothing left: no event at all
  EXPECT_EQ(next(0, &text), kIdle);
}

TEST_F(InputTest, RightButtonEndsAutoAndSkipAndTheChangeIsReported) {
  const struct {
    int skip, autoMode;
    Event want;
  } cases[] = {{0, 1, {EVENT_MODE_CHANGE, 1, 0}}, {1, 0, {EVENT_MODE_CHANGE, 2, 0}}};
  for (const auto& c : cases) {
    g_aModeState[1] = c.skip;
    g_aModeState[2] = c.autoMode;
    g_aModeState[0] = c.skip;
    pushButton(SDL_BUTTON_RIGHT, false, 900, 700);
    EXPECT_EQ(next(), c.want);
    EXPECT_EQ(g_aModeState[1], 0);
    EXPECT_EQ(g_aModeState[2], 0);
    EXPECT_EQ(g_aModeState[0], 0);
    EXPECT_EQ(poll(), kIdle);
  }
}

TEST_F(InputTest, StateEventsInOrder) {
  g_nCloseRequest = 1;
  g_nAspectChangeCount = 1;
  g_nScreenAspect = 1;
  g_nScreenModeCount = 2;
  g_bFindEvent = 1;
  g_nFindFlags = FR_DIALOGTERM | 1;
  g_strFindText = "探す";
  g_bFindDialogOpen = 1;
  std::string text;
  EXPECT_EQ(poll(0, &text), (Event{EVENT_FIND, static_cast<int>(FR_DIALOGTERM | 1), 0}));
  EXPECT_EQ(text, "探す");
  EXPECT_EQ(g_bFindDialogOpen, 0);
  EXPECT_EQ(poll(), (Event{EVENT_CLOSE, EVENT_CLOSE, 0}));
  EXPECT_EQ(poll(), (Event{EVENT_ASPECT, EVENT_ASPECT, 1}));
  EXPECT_EQ(poll(), (Event{EVENT_SCREEN_MODE, EVENT_SCREEN_MODE, 0}));
  g_nRestoreMode = 1;
  EXPECT_EQ(poll(), (Event{-1, 1, 3}));
  EXPECT_EQ(g_aModeState[0], 1);
  g_nRestoreMode = 0;
  // Auto advance: checked every second call once its time has come.
  g_pfnGetTime = &fakeTime;
  g_aModeState[2] = 1;
  g_dwAutoAdvanceTime = g_fakeNow + 10;
  EXPECT_EQ(poll(), kIdle);
  EXPECT_EQ(poll(), kIdle);
  g_fakeNow += 10;
  Event a = poll(), b = poll();
  EXPECT_TRUE(a == (Event{EVENT_AUTO, EVENT_AUTO, 3}) || b == (Event{EVENT_AUTO, EVENT_AUTO, 3}));
  EXPECT_TRUE(a == kIdle || b == kIdle);
}

TEST_F(InputTest, CursorHidesAfterStillnessAndReturnsOnMovement) {
  g_pfnGetTime = &fakeTime;
  g_nCursorClear = 5000;
  pushMotion(50, 50);
  drain();
  poll();
  const int shown = showCursor(true) - 1;
  showCursor(false);
  EXPECT_GE(shown, 0);
  g_fakeNow += 5000;
  poll();
  EXPECT_EQ(g_bCursorShown, 1);  // not yet: more than 5000 ms are needed
  g_fakeNow += 1;
  poll();
  EXPECT_EQ(g_bCursorShown, 0);
  EXPECT_LT(showCursor(true), 1);
  showCursor(false);
  pushMotion(60, 50);
  drain();
  poll();
  EXPECT_EQ(g_bCursorShown, 1);
  EXPECT_GE(showCursor(true) - 1, 0);
  showCursor(false);
}

TEST_F(InputTest, CoordinateMappingInEveryMode) {
  const Point client{640, 360};
  const struct {
    int full, mode, windowWidth, windowHeight;
    float scale;
    int wantX, wantY;
  } cases[] = {
      {0, 3, 1280, 720, 2.0f, 640, 360},   // client as wide as the base: unchanged, whatever the scale
      {0, 3, 640, 360, 1.0f, 1280, 720},   // half-size window
      {1, 0, 0, 0, 1.0f, 1024, 432},       // through 800 x 600
      {1, 1, 0, 0, 1.0f, 426, 216},        // stretched over 1920 x 1200
      {1, 2, 0, 0, 1.0f, 320, 120},        // 1:1, centred at (320, 240)
      {1, 3, 0, 0, 1.0f, 426, 200},        // fitted 1920 x 1080 at (0, 60)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    g_nFullScreen = c.full;
    g_nFullMode = c.mode;
    if (!c.full) {
      g_nWindowWidth = c.windowWidth;
      g_nWindowHeight = c.windowHeight;
    }
    g_fResolutionScale = c.scale;
    platform::setCursorPos(clientToScreen(g_hWnd, client).x, clientToScreen(g_hWnd, client).y);
    int x = 0, y = 0;
    ::getCursorPos(&x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
  g_fResolutionScale = 1.0f;
  g_nFullScreen = 0;
  g_nWindowWidth = 1280;
  g_nWindowHeight = 720;
}

TEST_F(InputTest, ArrowKeysSelectButtonsAndMoveTheCursor) {
  // Three buttons in a row and one below the middle one, one wholly off screen.
  addButton(1, 100, 100, 200, 150);
  addButton(2, 300, 100, 400, 150);
  addButton(3, 500, 100, 600, 150);
  addButton(4, 300, 300, 400, 350);
  addButton(9, 2000, 100, 2100, 150);
  g_nHoverButton = 2;
  EXPECT_EQ(selectButtonByDirection(8), 3);
  EXPECT_EQ(selectButtonByDirection(4), 1);
  EXPECT_EQ(selectButtonByDirection(2), 4);
  EXPECT_EQ(selectButtonByDirection(1), 4);  // nothing above: wraps to the farthest below
  g_nHoverButton = 3;
  EXPECT_EQ(selectButtonByDirection(8), 1);  // wraps to the farthest on the left
  g_nHoverButton = 4;
  EXPECT_EQ(selectButtonByDirection(4), 4);  // nothing overlaps sideways: stays
  g_nHoverButton = -1;
  g_nCursorX = 350;
  g_nCursorY = 600;
  EXPECT_EQ(selectButtonByDirection(1), 4);
  g_nCursorX = 1000;
  g_nCursorY = 600;
  EXPECT_EQ(selectButtonByDirection(1), 4);  // no overlap: the relaxed pass takes the nearest

  // Every button off screen: no selection, and the key moves nothing.
  clearButtons();
  addButton(9, 2000, 100, 2100, 150);
  EXPECT_EQ(selectButtonByDirection(8), -1);

  // Through the event wait: the cursor travels to the chosen button's centre.
  clearButtons();
  addButton(1, 100, 100, 200, 150);
  addButton(2, 300, 100, 400, 150);
  g_nCursorMove = 1;
  pushMotion(150, 125);
  EXPECT_EQ(next(), (Event{1, 0, 1}));
  pushKey(SDLK_RIGHT, true);
  EXPECT_EQ(next(), (Event{1, VK_RIGHT, 0}));
  waitCursorMove();
  EXPECT_EQ(platform::getCursorPos(), clientToScreen(g_hWnd, Point{350, 125}));
  EXPECT_EQ(next(), (Event{1, 0, 0}));  // then the leave of the old button
  EXPECT_EQ(next(), (Event{2, 0, 1}));  // and the enter of the new one
  // A button that keeps the arrow key gets it.
  g_aButton[2].keepKeys = 8;
  pushKey(SDLK_RIGHT, true);
  EXPECT_EQ(next(), (Event{2, VK_RIGHT, 2}));
}

TEST_F(InputTest, PushKeyFollowsTheKeyState) {
  EXPECT_EQ(getPushKey(VK_SPACE), 0);
  pushKey(SDLK_SPACE, true);
  drain();
  EXPECT_EQ(getPushKey(VK_SPACE), -128);
  pushKey(SDLK_SPACE, false);
  drain();
  EXPECT_EQ(getPushKey(VK_SPACE), 0);
  pushKey(SDLK_LSHIFT, true);
  drain();
  EXPECT_EQ(getPushKey(VK_SHIFT), -128);
  EXPECT_EQ(getPushKey(VK_LSHIFT), -128);
  EXPECT_EQ(getPushKey(VK_RSHIFT), 0);
  EXPECT_EQ(getPushKey(100000), 0);
}

TEST_F(InputTest, CursorsFromLargePicturesAndFromCursorFilesInMemory) {
  // Larger than the 1024-byte mask a fixed buffer would hold (200 rows of 32 bytes).
  Image* image = createImage(256, 200, 32);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < image->count; ++i) image->pixels[i] = (i % 2 ? 0x7Fu : 0x80u) << 24 | 0xFFFFFF;
  CursorHandle c = createCursorFromImage(image);
  EXPECT_NE(c, nullptr);
  destroyCursor(c);
  freeImage(&image);
  EXPECT_EQ(createCursorFromImage(nullptr), nullptr);

  // Cursor files are read into memory and parsed there; a damaged one is reported.
  TempDir dir;
  std::string cur;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) cur.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(0, 2), put(2, 2), put(1, 2);                    // cursor directory, one entry
  put(2, 1), put(2, 1), put(0, 2), put(1, 2), put(1, 2), put(40 + 16 + 8, 4), put(22, 4);
  put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < 4; ++i) put(0xFF336699, 4);     // 2 x 2 pixels
  put(0, 4), put(0, 4);                               // mask rows
  const std::string good = dir.write("arrow.cur", cur);
  const std::string bad = dir.write("broken.cur", cur.substr(0, 30));
  g_reports.clear();
  loadCursorFile(bad.c_str());
  EXPECT_EQ(g_hCursor, nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].rfind("CreateAlphaCursor\n" + bad + " ", 0), 0u);
  loadCursorFile(good.c_str());
  EXPECT_NE(g_hCursor, nullptr);
  EXPECT_EQ(getCursor(), g_hCursor);
  loadCursorFile("");
  EXPECT_EQ(g_hCursor, nullptr);
  EXPECT_EQ(getCursor(), nullptr);
}

}  // namespace
