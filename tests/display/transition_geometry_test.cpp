// The named transitions without a device: the registry and its refusals, the rectangles each
// rectangle-copy member copies at chosen times, and the quad each fading member draws.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/crc.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/transitions.h"
#include "sprite/easing.h"

namespace {

using gfx::Rect;

// The halves are shifted, so an odd extent rounds down: 721 gives 360.
TransitionSize sizeOf(int w, int h) { return {w, h, w >> 1, h >> 1}; }

// Takes the elapsed time t, the duration d and the easing e. A refused name is recorded as a
// failure and the list is returned as it stands, so the caller's comparison still runs.
std::vector<TransitionCopy> copiesOf(const char* name, int t, int d, int e, const TransitionSize& size) {
  std::vector<TransitionCopy> copies;
  EXPECT_TRUE(listTransitionCopies(name, t, d, e, size, &copies, nullptr)) << name;
  return copies;
}

// Copies where source and destination are the same rectangle.
std::vector<TransitionCopy> inPlace(std::initializer_list<Rect> rects) {
  std::vector<TransitionCopy> out;
  for (const Rect& r : rects) out.push_back({r, r});
  return out;
}

// Writes the copies as source->destination in left, top, right, bottom order, for failure
// messages.
std::string describe(const std::vector<TransitionCopy>& copies) {
  std::string s;
  for (const TransitionCopy& c : copies)
    s += "{" + std::to_string(c.src.left) + "," + std::to_string(c.src.top) + "," + std::to_string(c.src.right) +
         "," + std::to_string(c.src.bottom) + "}->{" + std::to_string(c.dst.left) + "," + std::to_string(c.dst.top) +
         "," + std::to_string(c.dst.right) + "," + std::to_string(c.dst.bottom) + "} ";
  return s;
}

// Gives each registry test a filled map, an empty message list and a 1280 x 720 screen. The screen
// size is set before registerTransitions() because g_transitionSize is expected to hold it
// straight after SetUp. TearDown resets the globals for size and messages but leaves the map
// filled.
class TransitionRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vecRendererMessages.clear();
    g_nScreenWidth = 1280;
    g_nScreenHeight = 720;
    registerTransitions();
  }
  void TearDown() override {
    g_nScreenWidth = 800;
    g_nScreenHeight = 600;
    g_vecRendererMessages.clear();
  }
  // Compares whole messages, so extra text before or after would count as not found.
  static bool saw(const std::string& text) {
    for (const std::string& m : g_vecRendererMessages)
      if (m == text) return true;
    return false;
  }
};

// Sets drop duplicates, so two names with the same CRC, or two names registered with the same
// function, would bring a count below 74. The map is keyed by the hash alone, and a collision
// there would silently replace an entry.
TEST_F(TransitionRegistry, AllNamesHaveDistinctKeysAndFunctions) {
  std::set<uint32_t> keys;
  std::set<TransitionFn> functions;
  for (const char* name : g_aTransitionName) {
    keys.insert(crc32_hash(name));
    ASSERT_EQ(g_mapTransition.count(crc32_hash(name)), 1u) << name;
    functions.insert(g_mapTransition.at(crc32_hash(name)));
    EXPECT_EQ(existTransition(name), 1) << name;
  }
  EXPECT_EQ(keys.size(), 74u);
  EXPECT_EQ(functions.size(), 74u);
  EXPECT_EQ(g_mapTransition.size(), 74u);
  // A second registration overwrites the same entries.
  registerTransitions();
  EXPECT_EQ(g_mapTransition.size(), 74u);
}

TEST_F(TransitionRegistry, SelectionRefusesUnknownAndLowerCaseNames) {
  struct Case {
    const char* name;
    int selected;
  } cases[] = {{"SlideInLeft", 1}, {"slideinleft", 0}, {"SLIDEINLEFT", 0}, {"Nothing", 0}, {"", 0},
               {"FadeScrollRight", 1}, {"SlideInLeft ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_vecRendererMessages.clear();
    // Cleared for each case, so that a refused name which still stored a function would show up as
    // non-null.
    g_pfnTransition = nullptr;
    EXPECT_EQ(selectTransition(c.name), c.selected);
    EXPECT_EQ(existTransition(c.name), c.selected);
    if (c.selected) {
      EXPECT_EQ(g_pfnTransition, g_mapTransition.at(crc32_hash(c.name)));
      // Checked after both calls, so neither selectTransition nor existTransition may report
      // anything for a known name.
      EXPECT_TRUE(g_vecRendererMessages.empty());
    } else {
      EXPECT_EQ(g_pfnTransition, nullptr) << "a refused name keeps the last selection";
      EXPECT_TRUE(saw(std::string(c.name) + " 存在しないエフェクトです"));
    }
  }
}

TEST_F(TransitionRegistry, BeforeTheDeviceEveryNameIsUnknown) {
  // The map is copied and put back by hand, since the test empties the global that the other
  // lookups depend on.
  auto saved = g_mapTransition;
  g_mapTransition.clear();
  EXPECT_EQ(selectTransition("SlideInLeft"), 0);
  EXPECT_TRUE(saw("SlideInLeft 存在しないエフェクトです"));
  EXPECT_EQ(existTransition("SlideInLeft"), 0);
  g_mapTransition = saved;
}

TEST_F(TransitionRegistry, SizeFollowsAScreenChangeAfterTheDeviceStart) {
  EXPECT_EQ(g_transitionSize.W, 1280);
  EXPECT_EQ(g_transitionSize.H, 720);
  g_nScreenHeight = 961;  // as after setScreenAspect
  // Selecting is what refreshes the size: the height was changed after registration, and the new
  // value with its halves (961 >> 1 = 480) is expected only after this call.
  ASSERT_EQ(selectTransition("DirectionDown"), 1);
  EXPECT_EQ(g_transitionSize.H, 961);
  EXPECT_EQ(g_transitionSize.H2, 480);
  EXPECT_EQ(g_transitionSize.W2, 640);
}

TEST(TransitionGeometry, WorkedValuesOfTheOneSidedMembers) {
  const TransitionSize s = sizeOf(1280, 720);
  // With easing 0, t = 250 of 1000 gives a quarter: 320 of 1280 and 180 of 720. Some members use
  // the remaining part instead: SquareIn keeps 960 x 540 and centres it at (160, 90). Slides move
  // their source, so SlideInLeft puts the scene's first 320 columns at the right edge, while
  // scrolls need two copies that together fill the screen.
  struct Case {
    const char* name;
    int t;
    std::vector<TransitionCopy> copies;
  } cases[] = {
      {"DirectionRight", 250, inPlace({{0, 0, 320, 720}})},
      {"DirectionLeft", 250, inPlace({{960, 0, 1280, 720}})},
      {"DirectionDown", 250, inPlace({{0, 0, 1280, 180}})},
      {"DirectionUp", 250, inPlace({{0, 540, 1280, 720}})},
      {"IrisInRightDown", 250, inPlace({{0, 0, 320, 180}})},
      {"IrisOutLeftUp", 250, inPlace({{0, 0, 960, 540}})},
      {"SquareOut", 500, inPlace({{320, 180, 960, 540}})},
      {"SquareIn", 250, inPlace({{160, 90, 1120, 630}})},
      {"SlideInLeft", 250, {{{0, 0, 320, 720}, {960, 0, 1280, 720}}}},
      {"SlideInRight", 250, {{{960, 0, 1280, 720}, {0, 0, 320, 720}}}},
      {"SlideInUp", 250, {{{0, 0, 1280, 180}, {0, 540, 1280, 720}}}},
      {"SlideOutLeft", 250, {{{320, 0, 1280, 720}, {0, 0, 960, 720}}}},
      {"SlideInLeftUp", 500, {{{0, 0, 640, 360}, {640, 360, 1280, 720}}}},
      {"SlideOutRightDown", 500, {{{0, 0, 640, 360}, {640, 360, 1280, 720}}}},
      {"SlideInLeftRight", 500, {{{320, 0, 640, 720}, {0, 0, 320, 720}}, {{640, 0, 960, 720}, {960, 0, 1280, 720}}}},
      {"ScrollUp", 250, {{{0, 180, 1280, 720}, {0, 0, 1280, 540}}, {{0, 0, 1280, 180}, {0, 540, 1280, 720}}}},
      {"ScrollRight", 250, {{{0, 0, 960, 720}, {320, 0, 1280, 720}}, {{960, 0, 1280, 720}, {0, 0, 320, 720}}}},
      {"IrisOutUpDown", 500, inPlace({{0, 180, 1280, 540}})},
  };
  for (const Case& c : cases) {
    // The vectors are compared element by element, so the order of the copies counts as well as
    // their rectangles.
    std::vector<TransitionCopy> got = copiesOf(c.name, c.t, 1000, 0, s);
    EXPECT_EQ(got, c.copies) << c.name << ": " << describe(got);
  }
}

// OldOverNew goes with members whose rectangle shrinks, such as SquareIn, where the old scene's
// remainder lies on the new one. NewOverOld goes with growing rectangles. A change to one of these
// without the other would show the wrong scene.
TEST(TransitionGeometry, SceneOrderOfTheFamilies) {
  struct Case {
    const char* name;
    CopyScenes scenes;
  } cases[] = {{"DirectionLeftUp", CopyScenes::OldOverNew}, {"DirectionRightDown", CopyScenes::NewOverOld},
               {"IrisInUpDown", CopyScenes::OldOverNew},    {"IrisOutUpDown", CopyScenes::NewOverOld},
               {"SlideOutUp", CopyScenes::OldOverNew},      {"ScrollLeft", CopyScenes::Both},
               {"ShutterUp", CopyScenes::NewOverOld},       {"SquareIn", CopyScenes::OldOverNew}};
  for (const Case& c : cases) {
    CopyScenes got{};
    // The copy list may be null when just the scene order is wanted, as the scenes pointer may be
    // in copiesOf.
    ASSERT_TRUE(listTransitionCopies(c.name, 0, 1000, 0, sizeOf(64, 48), nullptr, &got)) << c.name;
    EXPECT_EQ(got, c.scenes) << c.name;
  }
  // Fading members are not described by rectangle copies, so this lookup refuses them just as it
  // refuses an unknown name.
  EXPECT_FALSE(listTransitionCopies("FadeSlideInUp", 0, 1000, 0, sizeOf(64, 48), nullptr, nullptr));
  EXPECT_FALSE(listTransitionCopies("Nothing", 0, 1000, 0, sizeOf(64, 48), nullptr, nullptr));
}

// The triangle's legs are twice the screen extent times the progress: W = 10 at a quarter gives X
// = 5. Row y ends at X - y * X / Y in integer arithmetic, and neighbouring rows with the same edge
// merge into one copy. For X = 5, Y = 20, rows 0..3 end at 5 and rows 4..7 at 4. With X = Y = 15,
// rows 0..4 have edges 15..11 and merge at full width, while row 5, whose edge is exactly 10,
// stays a run of its own.
TEST(TransitionGeometry, DiagonalWipeCopiesRunsOfEqualEdges) {
  struct Case {
    const char* name;
    int w, h, t;
    std::vector<TransitionCopy> copies;
  } cases[] = {
      // X = 5, Y = 5: one row per edge.
      {"DirectionRightDown", 10, 10, 250, inPlace({{0, 0, 5, 1}, {0, 1, 4, 2}, {0, 2, 3, 3}, {0, 3, 2, 4}, {0, 4, 1, 5}})},
      // X = 5, Y = 20: four rows share each edge; the right anchor mirrors them.
      {"DirectionRightDown", 10, 40, 250,
       inPlace({{0, 0, 5, 4}, {0, 4, 4, 8}, {0, 8, 3, 12}, {0, 12, 2, 16}, {0, 16, 1, 20}})},
      {"DirectionLeftDown", 10, 40, 250,
       inPlace({{5, 0, 10, 4}, {6, 4, 10, 8}, {7, 8, 10, 12}, {8, 12, 10, 16}, {9, 16, 10, 20}})},
      // X = Y = 15 remaining: rows whose edge lies beyond W go full width in one run.
      {"DirectionLeftUp", 10, 10, 250,
       inPlace({{0, 0, 10, 5}, {0, 5, 10, 6}, {0, 6, 9, 7}, {0, 7, 8, 8}, {0, 8, 7, 9}, {0, 9, 6, 10}})},
      {"DirectionRightUp", 10, 10, 250,
       inPlace({{0, 0, 10, 5}, {0, 5, 10, 6}, {1, 6, 10, 7}, {2, 7, 10, 8}, {3, 8, 10, 9}, {4, 9, 10, 10}})},
      // At the start the remaining extents are the whole screen, the progress extents nothing.
      {"DirectionLeftUp", 1280, 720, 0, inPlace({{0, 0, 1280, 720}})},
      {"DirectionRightUp", 1280, 720, 0, inPlace({{0, 0, 1280, 720}})},
      {"DirectionLeftDown", 1280, 720, 0, {}},
      {"DirectionRightDown", 1280, 720, 0, {}},
      // At the end the progress members cover the screen in one run.
      {"DirectionRightDown", 1280, 720, 1000, inPlace({{0, 0, 1280, 720}})},
  };
  for (const Case& c : cases) {
    std::vector<TransitionCopy> got = copiesOf(c.name, c.t, 1000, 0, sizeOf(c.w, c.h));
    EXPECT_EQ(got, c.copies) << c.name << " " << c.w << "x" << c.h << " t " << c.t << ": " << describe(got);
  }
}

TEST(TransitionGeometry, DiagonalWipeAtMidProgressCoversTheTriangleRowByRow) {
  // X = 1280, Y = 720: the edge moves 16/9 pixels a row, so every row is a run of its own.
  std::vector<TransitionCopy> got = copiesOf("DirectionRightDown", 500, 1000, 0, sizeOf(1280, 720));
  // Asserted before the loop indexes the list, since a merged or missing row would leave it
  // shorter than 720.
  ASSERT_EQ(got.size(), 720u);
  for (int y = 0; y < 720; ++y) {
    // The division truncates before the subtraction: row 1 ends at 1280 - 1 = 1279, and row 719 at
    // 1280 - 1278 = 2, so even the last row still has pixels.
    const Rect want{0, y, 1280 - y * 1280 / 720, y + 1};
    ASSERT_EQ(got[static_cast<size_t>(y)].src, want) << y;
  }
}

// The screen is cut into 20 strips of equal whole size, 600 / 20 = 30 rows or 800 / 20 = 40
// columns, and halfway each is open by 15 or 20. A height of 610 still gives 30, which leaves the
// remainder uncovered. The Up and Left members open from the far edge and list their strips from
// there, so their first entry is at the bottom or right.
TEST(TransitionGeometry, ShutterStripsOpenTogether) {
  struct Case {
    const char* name;
    int w, h, t;
    Rect first, last;
  } cases[] = {
      {"ShutterDown", 800, 600, 500, {0, 0, 800, 15}, {0, 570, 800, 585}},
      {"ShutterDown", 800, 610, 1000, {0, 0, 800, 30}, {0, 570, 800, 600}},  // rows 600..609 stay old
      {"ShutterUp", 800, 600, 500, {0, 585, 800, 600}, {0, 15, 800, 30}},
      {"ShutterRight", 800, 600, 500, {0, 0, 20, 600}, {760, 0, 780, 600}},
      {"ShutterLeft", 800, 600, 500, {780, 0, 800, 600}, {20, 0, 40, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " h " + std::to_string(c.h));
    std::vector<TransitionCopy> got = copiesOf(c.name, c.t, 1000, 0, sizeOf(c.w, c.h));
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got.front().src, c.first);
    EXPECT_EQ(got.back().src, c.last);
    for (const TransitionCopy& copy : got) EXPECT_EQ(copy.src, copy.dst);
  }
}

// A strip opens by c minus its own delay, up to the strip size. At t = 20, c = 72 * 20 / 720 = 2,
// so strip 0 opens two rows, strip 1 with delay 1 opens one, and strip 2 with delay 3 is absent.
TEST(TransitionGeometry, CurtainStripsOpenInAWave) {
  // H = 720: s = 36 and strip k starts when the common opening c passes 1.8 k (truncated); c runs
  // to 72 over d = 720, one step per 10 ms.
  const TransitionSize s = sizeOf(1280, 720);
  EXPECT_EQ(copiesOf("CurtainDown", 20, 720, 0, s), inPlace({{0, 0, 1280, 2}, {0, 36, 1280, 37}}));
  // Measured from the bottom: strip 1 ends at 720 - 36 = 684 and its single open row is 683.
  EXPECT_EQ(copiesOf("CurtainUp", 20, 720, 0, s), inPlace({{0, 718, 1280, 720}, {0, 683, 1280, 684}}));
  // c = 1: strip 1 opens by nothing yet (an empty copy the device rejects), strip 2 not at all.
  EXPECT_EQ(copiesOf("CurtainDown", 10, 720, 0, s), inPlace({{0, 0, 1280, 1}, {0, 36, 1280, 36}}));
  // c = 70: strip 19 (delay 34) is full, every strip is there.
  std::vector<TransitionCopy> full = copiesOf("CurtainDown", 700, 720, 0, s);
  ASSERT_EQ(full.size(), 20u);
  EXPECT_EQ(full.back().src, (Rect{0, 684, 1280, 720}));
  // The sideways members strip the width: s = 64, c = 128 * 20 / 720 = 3, strip 1's delay 3.
  EXPECT_EQ(copiesOf("CurtainRight", 20, 720, 0, s), inPlace({{0, 0, 3, 720}, {64, 0, 64, 720}}));
  // Mirrored from the right edge, strip 1 ends at 1280 - 64 = 1216 and has opened by 3 - 3 = 0
  // columns, which gives another empty copy.
  EXPECT_EQ(copiesOf("CurtainLeft", 20, 720, 0, s), inPlace({{1277, 0, 1280, 720}, {1216, 0, 1216, 720}}));
}

// Each half is 721 >> 1 = 360 rows. The upper half lands on rows 0..359 and the lower on 361..720,
// so neither copy writes row 360 even when the slide is complete.
TEST(TransitionGeometry, SplitSlideOnAnOddHeightLeavesTheMiddleRow) {
  std::vector<TransitionCopy> got = copiesOf("SlideInUpDown", 1000, 1000, 0, sizeOf(1280, 721));
  EXPECT_EQ(got, (std::vector<TransitionCopy>{{{0, 0, 1280, 360}, {0, 0, 1280, 360}},
                                              {{0, 360, 1280, 720}, {0, 361, 1280, 721}}}))
      << describe(got);
}

TEST(TransitionGeometry, CentredIrisMirrorsInTimeAndKeepsItsEasing) {
  const TransitionSize s = sizeOf(1280, 720);
  // The times include 333, where truncation matters: both members must round the same extent in
  // the same way for the lists to be equal.
  for (int t : {0, 100, 333, 500, 999}) {
    EXPECT_EQ(copiesOf("IrisInUpDown", t, 1000, 0, s), copiesOf("IrisOutUpDown", 1000 - t, 1000, 0, s)) << t;
    EXPECT_EQ(copiesOf("IrisInLeftRight", t, 1000, 0, s), copiesOf("IrisOutLeftRight", 1000 - t, 1000, 0, s)) << t;
  }
  // With easing 2 (quad ease-out) on the remaining time, not its mirror -2.
  const int h = easeInt(720, 700, 1000, 2);
  // Guards the check below: if both easings gave the same height, it could not tell which one was
  // used.
  ASSERT_NE(h, easeInt(720, 700, 1000, -2));
  EXPECT_EQ(copiesOf("IrisInUpDown", 300, 1000, 2, s), inPlace({{0, (720 - h) / 2, 1280, (720 - h) / 2 + h}}));
}

TEST(TransitionGeometry, OvershootCentresSquareByShiftAndIrisByDivision) {
  // Back ease-out overshoots past the full size before it settles.
  const TransitionSize s = sizeOf(11, 11);
  bool seen = false;
  // Stops at the first time whose eased width is beyond 11 by an odd amount; the two roundings
  // agree when the difference is even.
  for (int t = 0; t <= 1000 && !seen; ++t) {
    const int w = easeInt(11, t, 1000, 9);
    // The remainder of a negative odd number is -1, so the test compares with 0 and not with 1.
    if (w <= 11 || (11 - w) % 2 == 0) continue;
    seen = true;
    std::vector<TransitionCopy> square = copiesOf("SquareOut", t, 1000, 9, s);
    std::vector<TransitionCopy> iris = copiesOf("IrisOutLeftRight", t, 1000, 9, s);
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(iris.size(), 1u);
    // For a width of 12 the shift gives (11 - 12) >> 1 = -1, rounding down, while the division
    // used by the iris gives 0, rounding toward zero.
    EXPECT_EQ(square[0].src.left, (11 - w) >> 1) << w;
    EXPECT_EQ(iris[0].src.left, (11 - w) / 2) << w;
    EXPECT_EQ(square[0].src.left + 1, iris[0].src.left) << "the two round differently past the screen";
  }
  EXPECT_TRUE(seen) << "no odd overshoot found";
}

TEST(TransitionGeometry, FadingMembersMoveAndFadeTheirScene) {
  const TransitionSize s = sizeOf(1280, 720);
  // Slide rows use below and quad, scroll rows use dx and dy; the columns of the other kind are
  // fillers that are not compared. Alpha is 255 times the progress, truncated, so 500 gives 127.
  // The Out members fade by the remaining time: 255 * 750 / 1000 = 191. In members draw scene 1
  // over scene 0, Out members scene 0 over scene 1.
  struct Case {
    const char* name;
    int t;
    bool scroll;
    float x, y;
    int alpha, below, quad, dx, dy;
  } cases[] = {
      {"FadeSlideInLeft", 0, false, 1280, 0, 0, 0, 1, 0, 0},
      {"FadeSlideInLeft", 500, false, 640, 0, 127, 0, 1, 0, 0},
      {"FadeSlideInRightDown", 500, false, -640, -360, 127, 0, 1, 0, 0},
      {"FadeSlideOutUp", 500, false, 0, -360, 127, 1, 0, 0, 0},
      {"FadeSlideOutLeftDown", 250, false, -320, 180, 191, 1, 0, 0, 0},
      {"FadeScrollRight", 0, true, 0, 0, 0, 1, 0, 1280, 0},
      {"FadeScrollUp", 500, true, 0, -360, 127, 1, 0, 0, -720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " t " + std::to_string(c.t));
    FadePass p;
    ASSERT_TRUE(fadeTransitionPass(c.name, c.t, 1000, 0, s, &p));
    EXPECT_EQ(p.scroll, c.scroll);
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
    EXPECT_EQ(p.alpha, c.alpha);
    if (c.scroll) {
      // The second offset is a whole screen in the direction of travel and does not change with
      // time: FadeScrollUp at half time has y = -360 but dy = -720.
      EXPECT_EQ(p.dx, c.dx);
      EXPECT_EQ(p.dy, c.dy);
    } else {
      EXPECT_EQ(p.belowScene, c.below);
      EXPECT_EQ(p.quadScene, c.quad);
    }
  }
  // A rectangle-copy member has no fading pass and is refused, here with a null output.
  EXPECT_FALSE(fadeTransitionPass("SlideInLeft", 0, 1000, 0, s, nullptr));
}

}  // namespace
