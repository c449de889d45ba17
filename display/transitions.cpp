// The registry of named transitions and the rectangle-copy families: each member is a geometry
// that lists copies from the scratch surface (one scene) onto the frame's target (the other).
#include "display/transitions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/crc.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/transition_members.h"

using gfx::Rect;

// Runs the transitions chosen by name and implements those that work by copying rectangles between
// two scenes. registerTransitions maps the CRC-32 of each name to a function, selectTransition
// picks one and refreshes the screen size, and runNamedTransition calls it for every frame. A copy
// member draws one scene on the scratch surface and the other on the render target, then its
// geometry sends rectangles to a CopySink. Because a geometry knows only the sink,
// listTransitionCopies can collect the same rectangles without a device.
boost::unordered_map<uint32_t, TransitionFn> g_mapTransition;
TransitionFn g_pfnTransition = nullptr;
TransitionSize g_transitionSize;

// The order is a contract: entry i belongs to row i of kCopyMembers for the first 54 names and to
// fading member i - 54 after them. "FadeSlideInUp" at 54 is fading member 0. Inserting or moving a
// name means moving its row as well.
const char* const g_aTransitionName[kTransitionCount] = {
    "DirectionLeftUp", "DirectionRightUp", "DirectionLeftDown", "DirectionRightDown", "DirectionUp",
    "DirectionDown", "DirectionLeft", "DirectionRight", "IrisInLeftUp", "IrisInRightUp", "IrisInLeftDown",
    "IrisInRightDown", "IrisOutLeftUp", "IrisOutRightUp", "IrisOutLeftDown", "IrisOutRightDown", "IrisInUpDown",
    "IrisOutUpDown", "IrisInLeftRight", "IrisOutLeftRight", "SlideInUp", "SlideInDown", "SlideInLeft",
    "SlideInRight", "SlideOutUp", "SlideOutDown", "SlideOutLeft", "SlideOutRight", "SlideInLeftUp",
    "SlideInRightUp", "SlideInLeftDown", "SlideInRightDown", "SlideOutLeftUp", "SlideOutRightUp",
    "SlideOutLeftDown", "SlideOutRightDown", "SlideInUpDown", "SlideOutUpDown", "SlideInLeftRight",
    "SlideOutLeftRight", "ScrollUp", "ScrollDown", "ScrollLeft", "ScrollRight", "ShutterUp", "ShutterDown",
    "ShutterLeft", "ShutterRight", "CurtainUp", "CurtainDown", "CurtainLeft", "CurtainRight", "SquareIn",
    "SquareOut", "FadeSlideInUp", "FadeSlideInDown", "FadeSlideInLeft", "FadeSlideInRight", "FadeSlideOutUp",
    "FadeSlideOutDown", "FadeSlideOutLeft", "FadeSlideOutRight", "FadeSlideInLeftUp", "FadeSlideInRightUp",
    "FadeSlideInLeftDown", "FadeSlideInRightDown", "FadeSlideOutLeftUp", "FadeSlideOutRightUp",
    "FadeSlideOutLeftDown", "FadeSlideOutRightDown", "FadeScrollUp", "FadeScrollDown", "FadeScrollLeft",
    "FadeScrollRight"};

namespace {

// Receives a frame's copies in order.
class CopySink {
 public:
  virtual ~CopySink() = default;
  virtual void copy(const Rect& src, const Rect& dst) = 0;
  // Shorthand for effects that uncover the picture in place, without moving it. The derived sinks
  // repeat it with a using declaration, because their own override would otherwise hide this
  // overload.
  void copy(const Rect& r) { copy(r, r); }
};

// The screen size comes as W, H and the halves W2, H2, as the copy tables write them.
using Geometry = void (*)(const TransitionFrame& f, int W, int H, int W2, int H2, CopySink& out);

// The two fields must agree: scenes decides which picture lies on the scratch surface, and
// geometry decides which parts of it reach the target.
struct CopyMember {
  CopyScenes scenes;
  Geometry geometry;
};

// The triangle cut off a top corner by the line through (X, 0) and (0, Y) of that corner's frame,
// copied in runs of rows whose clipped edge is the same.
void diagonalWipe(const TransitionFrame& f, int X, int Y, bool rightAnchor, CopySink& out) {
  const int W = f.size.W, H = f.size.H;
  // Rows from Y on lie below the triangle. The return for L <= 0 also keeps a Y of 0 away from the
  // division in edge.
  const int L = std::min(H, Y);
  if (L <= 0) return;
  // Example: X = 640 and Y = 480 give row 120 an edge of 640 - 160 = 480. The table passes extents
  // up to 2W and 2H, because only then does the line reach the opposite corner (W, H) and the
  // triangle cover the screen.
  auto edge = [&](int row) { return X - static_cast<int>(static_cast<int64_t>(row) * X / Y); };
  for (int y = 0; y < L;) {
    const int x0 = edge(y);
    int n = 1;
    while (n < H - y) {
      const int xn = edge(y + n);
      // Edges beyond W are all clipped to W, so they join one run even though they differ. With X
      // = 1280, Y = 960 on a 640 x 480 screen, every row qualifies and the whole screen goes out
      // as a single copy.
      if (xn > W || xn == x0)
        ++n;
      else
        break;
    }
    const int w = std::min(W, x0);
    out.copy(rightAnchor ? Rect{W - w, y, W, y + n} : Rect{0, y, w, y + n});
    y += n;
  }
}

// Shutter: 20 strips of the same opening; vertical strips when horizontal is false.
void shutter(const TransitionFrame& f, bool horizontal, bool fromFar, CopySink& out) {
  const int W = f.size.W, H = f.size.H;
  // With horizontal set the width is divided, giving full-height strips side by side; otherwise
  // the strips span the full width and are stacked downwards.
  const int s = (horizontal ? W : H) / 20;
  const int a = f.P(s);
  for (int i = 0; i < 20; ++i) {
    // From the far side each opening grows back from its strip's far edge. With s = 24 and a = 6
    // the first strip covers 474 to 480, where the other direction would start with 0 to 6.
    const int k = fromFar ? 20 - i : i;
    const int from = fromFar ? k * s - a : k * s, to = fromFar ? k * s : k * s + a;
    out.copy(horizontal ? Rect{from, 0, to, H} : Rect{0, from, W, to});
  }
}

// Curtain: 20 strips opening one after another; fromFar counts the strips from the bottom or right.
void curtain(const TransitionFrame& f, bool horizontal, bool fromFar, CopySink& out) {
  const int W = f.size.W, H = f.size.H;
  const int D = horizontal ? W : H;
  const int s = D / 20;
  // The range is two strips long because strip k lags by about k * s / 20. For D = 480, s is 24
  // and the last strip lags by 22, so at the full 48 it reaches 26 and is cut to 24: every strip
  // ends open. At c = 24 the first strip is open while strip 10 stands at 12.
  const int c = f.P(2 * s);
  for (int k = 0; k < 20; ++k) {
    int a = c - static_cast<int>(static_cast<int64_t>(k) * s * s / D);
    // A negative opening means that the strip's turn has not come. An opening of exactly 0 still
    // sends an empty rectangle, which also appears in recorded lists.
    if (a < 0) continue;
    a = std::min(a, s);
    const int from = fromFar ? D - k * s - a : k * s, to = fromFar ? D - k * s : k * s + a;
    out.copy(horizontal ? Rect{from, 0, to, H} : Rect{0, from, W, to});
  }
}

// A centred band of height (or width) h; the centring divides by 2 toward zero.
Rect band(const TransitionFrame& f, int h, bool vertical) {
  // The rounding differs from square only when the band is larger than the screen by an odd
  // amount: a difference of -3 gives -1 here and -2 there.
  if (vertical) {
    const int c = (f.size.H - h) / 2;
    return {0, c, f.size.W, c + h};
  }
  const int c = (f.size.W - h) / 2;
  return {c, 0, c + h, f.size.H};
}

// A centred rectangle; the centring shifts right by one (toward minus infinity).
Rect square(const TransitionFrame& f, int w, int h) {
  const int x = (f.size.W - w) >> 1, y = (f.size.H - h) >> 1;
  return {x, y, x + w, y + h};
}

constexpr CopyScenes kNew = CopyScenes::NewOverOld, kOld = CopyScenes::OldOverNew, kBoth = CopyScenes::Both;

// The lambda captures nothing, so it converts to the plain Geometry pointer held in the table.
// Bodies name only the arguments they need, hence maybe_unused on the others.
#define GEO                                                                                          \
  []([[maybe_unused]] const TransitionFrame& f, [[maybe_unused]] int W, [[maybe_unused]] int H, \
     [[maybe_unused]] int W2, [[maybe_unused]] int H2, CopySink& out)

// Rows marked kNew enlarge the area of the new scene, rows marked kOld shrink that of the old one,
// and kBoth rows must send the old scene's copy first. If R(480) is 240, the fifth row copies the
// lower half, {0, 240, W, 480}. Source and destination have equal sizes in each copy, so pictures
// move but are not scaled; keep that when adding a row.
const CopyMember kCopyMembers[kCopyMemberCount] = {
    // Direction
    {kOld, GEO { diagonalWipe(f, f.R(2 * W), f.R(2 * H), false, out); }},
    {kOld, GEO { diagonalWipe(f, f.R(2 * W), f.R(2 * H), true, out); }},
    {kNew, GEO { diagonalWipe(f, f.P(2 * W), f.P(2 * H), true, out); }},
    {kNew, GEO { diagonalWipe(f, f.P(2 * W), f.P(2 * H), false, out); }},
    {kNew, GEO { out.copy({0, f.R(H), W, H}); }},
    {kNew, GEO { out.copy({0, 0, W, f.P(H)}); }},
    {kNew, GEO { out.copy({f.R(W), 0, W, H}); }},
    {kNew, GEO { out.copy({0, 0, f.P(W), H}); }},
    // Iris
    {kNew, GEO { out.copy({f.R(W), f.R(H), W, H}); }},
    {kNew, GEO { out.copy({0, f.R(H), f.P(W), H}); }},
    {kNew, GEO { out.copy({f.R(W), 0, W, f.P(H)}); }},
    {kNew, GEO { out.copy({0, 0, f.P(W), f.P(H)}); }},
    {kOld, GEO { out.copy({0, 0, f.R(W), f.R(H)}); }},
    {kOld, GEO { out.copy({f.P(W), 0, W, f.R(H)}); }},
    {kOld, GEO { out.copy({0, f.P(H), f.R(W), H}); }},
    {kOld, GEO { out.copy({f.P(W), f.P(H), W, H}); }},
    {kOld, GEO { out.copy(band(f, f.Q(H), true)); }},
    {kNew, GEO { out.copy(band(f, f.P(H), true)); }},
    {kOld, GEO { out.copy(band(f, f.Q(W), false)); }},
    {kNew, GEO { out.copy(band(f, f.P(W), false)); }},
    // Slide, one side
    {kNew, GEO { out.copy({0, 0, W, f.P(H)}, {0, H - f.P(H), W, H}); }},
    {kNew, GEO { out.copy({0, H - f.P(H), W, H}, {0, 0, W, f.P(H)}); }},
    {kNew, GEO { out.copy({0, 0, f.P(W), H}, {W - f.P(W), 0, W, H}); }},
    {kNew, GEO { out.copy({W - f.P(W), 0, W, H}, {0, 0, f.P(W), H}); }},
    {kOld, GEO { out.copy({0, f.P(H), W, H}, {0, 0, W, H - f.P(H)}); }},
    {kOld, GEO { out.copy({0, 0, W, H - f.P(H)}, {0, f.P(H), W, H}); }},
    {kOld, GEO { out.copy({f.P(W), 0, W, H}, {0, 0, W - f.P(W), H}); }},
    {kOld, GEO { out.copy({0, 0, W - f.P(W), H}, {f.P(W), 0, W, H}); }},
    // Slide, corners
    {kNew, GEO { int x = f.P(W), y = f.P(H); out.copy({0, 0, x, y}, {W - x, H - y, W, H}); }},
    {kNew, GEO { int x = f.P(W), y = f.P(H); out.copy({W - x, 0, W, y}, {0, H - y, x, H}); }},
    {kNew, GEO { int x = f.P(W), y = f.P(H); out.copy({0, H - y, x, H}, {W - x, 0, W, y}); }},
    {kNew, GEO { int x = f.P(W), y = f.P(H); out.copy({W - x, H - y, W, H}, {0, 0, x, y}); }},
    {kOld, GEO { int x = f.P(W), y = f.P(H); out.copy({x, y, W, H}, {0, 0, W - x, H - y}); }},
    {kOld, GEO { int x = f.P(W), y = f.P(H); out.copy({0, y, W - x, H}, {x, 0, W, H - y}); }},
    {kOld, GEO { int x = f.P(W), y = f.P(H); out.copy({x, 0, W, H - y}, {0, y, W - x, H}); }},
    {kOld, GEO { int x = f.P(W), y = f.P(H); out.copy({0, 0, W - x, H - y}, {x, y, W, H}); }},
    // Slide, two halves
    {kNew, GEO {
       int p = f.P(H2);
       out.copy({0, H2 - p, W, H2}, {0, 0, W, p});
       out.copy({0, H2, W, H2 + p}, {0, H - p, W, H});
     }},
    {kOld, GEO {
       int p = f.P(H2);
       out.copy({0, p, W, H2}, {0, 0, W, H2 - p});
       out.copy({0, H2, W, H - p}, {0, H2 + p, W, H});
     }},
    {kNew, GEO {
       int p = f.P(W2);
       out.copy({W2 - p, 0, W2, H}, {0, 0, p, H});
       out.copy({W2, 0, W2 + p, H}, {W - p, 0, W, H});
     }},
    {kOld, GEO {
       int p = f.P(W2);
       out.copy({p, 0, W2, H}, {0, 0, W2 - p, H});
       out.copy({W2, 0, W - p, H}, {W2 + p, 0, W, H});
     }},
    // Scroll: the old scene's copy, then the new scene's
    {kBoth, GEO {
       int p = f.P(H);
       out.copy({0, p, W, H}, {0, 0, W, H - p});
       out.copy({0, 0, W, p}, {0, H - p, W, H});
     }},
    {kBoth, GEO {
       int p = f.P(H);
       out.copy({0, 0, W, H - p}, {0, p, W, H});
       out.copy({0, H - p, W, H}, {0, 0, W, p});
     }},
    {kBoth, GEO {
       int p = f.P(W);
       out.copy({p, 0, W, H}, {0, 0, W - p, H});
       out.copy({0, 0, p, H}, {W - p, 0, W, H});
     }},
    {kBoth, GEO {
       int p = f.P(W);
       out.copy({0, 0, W - p, H}, {p, 0, W, H});
       out.copy({W - p, 0, W, H}, {0, 0, p, H});
     }},
    // Shutter
    {kNew, GEO { shutter(f, false, true, out); }},
    {kNew, GEO { shutter(f, false, false, out); }},
    {kNew, GEO { shutter(f, true, true, out); }},
    {kNew, GEO { shutter(f, true, false, out); }},
    // Curtain
    {kNew, GEO { curtain(f, false, true, out); }},
    {kNew, GEO { curtain(f, false, false, out); }},
    {kNew, GEO { curtain(f, true, true, out); }},
    {kNew, GEO { curtain(f, true, false, out); }},
    // Square
    {kOld, GEO { out.copy(square(f, f.R(W), f.R(H))); }},
    {kNew, GEO { out.copy(square(f, f.P(W), f.P(H))); }},
};

#undef GEO

void runGeometry(const CopyMember& m, const TransitionFrame& f, CopySink& out) {
  m.geometry(f, f.size.W, f.size.H, f.size.W2, f.size.H2, out);
}

// Appends to the caller's vector without clearing or owning it, so repeated use collects the
// copies of several runs.
class RecordedCopies : public CopySink {
 public:
  explicit RecordedCopies(std::vector<TransitionCopy>* out) : out_(out) {}
  void copy(const Rect& src, const Rect& dst) override { out_->push_back({src, dst}); }
  using CopySink::copy;

 private:
  std::vector<TransitionCopy>* out_;
};

// Copies straight to the device; a rectangle the device rejects has no effect.
class DeviceCopies : public CopySink {
 public:
  void copy(const Rect& src, const Rect& dst) override {
    // No filter is needed because both rectangles have the same size. The result is ignored, since
    // empty rectangles are normal at the ends of an effect.
    g_pD3DDevice->stretchRect(g_pRenderSurface, &src, g_pRenderTarget, &dst, gfx::TEXF_NONE);
  }
  using CopySink::copy;
};

// The Scroll family's two copies, held until their scene is on the surface.
class HeldCopies : public CopySink {
 public:
  // Both scenes pass through the one scratch surface, so the geometry cannot copy directly: each
  // copy has to wait until its own scene has been drawn. Copies beyond the second are dropped.
  void copy(const Rect& src, const Rect& dst) override {
    if (count_ < 2) held_[count_++] = {src, dst};
  }
  using CopySink::copy;
  void apply(int i, CopySink& to) const {
    if (i < count_) to.copy(held_[i].src, held_[i].dst);
  }

 private:
  TransitionCopy held_[2];
  int count_ = 0;
};

TransitionFrame frameOf(int t, int d, int e) { return {t, d, e, g_transitionSize}; }

// Returns 0 as soon as a target switch fails, leaving the rest of the frame undrawn. On success
// the render target is bound again when it returns.
int drawCopyFrame(const CopyMember& m, const TransitionFrame& f) {
  DeviceCopies device;
  if (m.scenes == CopyScenes::Both) {
    HeldCopies held;
    runGeometry(m, f, held);
    if (!setTarget(g_pRenderSurface, "SetRenderTarget Stretch 1 ")) return 0;
    drawScene(0, &g_pRenderSurface);
    // Must happen before the next drawScene, which replaces the old scene on the scratch surface.
    // No target switch is needed in between, because stretchRect names both of its surfaces.
    held.apply(0, device);
    drawScene(1, &g_pRenderSurface);
    if (!setTarget(g_pRenderTarget, "SetRenderTarget Stretch 2 ")) return 0;
    held.apply(1, device);
    return 1;
  }
  // The enumerator's value serves as the scene number: NewOverOld is 1, so scene 1 goes to the
  // scratch surface and 1 - 1 = 0 becomes the background. Renumbering CopyScenes would swap the
  // pictures.
  const int source = static_cast<int>(m.scenes);
  if (!setTarget(g_pRenderSurface, "SetRenderTarget Stretch 1 ")) return 0;
  drawScene(source, &g_pRenderSurface);
  if (!setTarget(g_pRenderTarget, "SetRenderTarget Stretch 2 ")) return 0;
  // The background has to be complete before the geometry runs; drawn later, it would cover the
  // copied parts.
  drawScene(1 - source, &g_pRenderTarget);
  runGeometry(m, f, device);
  return 1;
}

// A TransitionFn is a bare function pointer with no room for a row number, so the row is built in
// as a template argument and each one gets a function of its own.
template <size_t I>
int copyMember(int t, int d, int e) {
  return drawCopyFrame(kCopyMembers[I], frameOf(t, d, e));
}

// Expands the index sequence in order, so element i of the array is copyMember<i> and matches row
// i of the table.
template <size_t... I>
constexpr std::array<TransitionFn, sizeof...(I)> copyFunctions(std::index_sequence<I...>) {
  return {copyMember<I>...};
}

constexpr auto kCopyFunctions = copyFunctions(std::make_index_sequence<kCopyMemberCount>());

}  // namespace

// Compares the names themselves, case included, and does not need the map to be filled. An unknown
// or null name gives -1.
int transitionIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kTransitionCount; ++i)
    if (std::strcmp(g_aTransitionName[i], name) == 0) return i;
  return -1;
}

// There is no range check: i has to lie in 0..53, as registerTransitions ensures before calling.
TransitionFn copyTransitionFunction(int i) { return kCopyFunctions[static_cast<size_t>(i)]; }

void refreshTransitionSize() {
  // An odd size loses its half pixel: a height of 481 gives H2 = 240.
  g_transitionSize = {g_nScreenWidth, g_nScreenHeight, g_nScreenWidth >> 1, g_nScreenHeight >> 1};
}

// Assigning by key makes a second call harmless to the map: the same 74 keys receive the same
// functions again.
void registerTransitions() {
  refreshTransitionSize();
  for (int i = 0; i < kTransitionCount; ++i)
    g_mapTransition[crc32_hash(g_aTransitionName[i])] =
        i < kCopyMemberCount ? copyTransitionFunction(i) : fadeTransitionFunction(i - kCopyMemberCount);
}

// A null name is looked up as an empty one. When the lookup fails, the earlier choice in
// g_pfnTransition stays in place, so the caller must heed the 0 and not go on to draw.
int selectTransition(const char* name) {
  const char* text = name ? name : "";
  auto it = g_mapTransition.find(crc32_hash(text));
  if (it == g_mapTransition.end()) {
    reportRendererError(std::string(text) + " 存在しないエフェクトです");
    return 0;
  }
  refreshTransitionSize();
  g_pfnTransition = it->second;
  return 1;
}

// Before any selection has succeeded this draws nothing and still returns 1, so the caller does
// not take it for a render-target failure.
int runNamedTransition(unsigned elapsed, unsigned duration, int easing) {
  if (!g_pfnTransition) return 1;
  return g_pfnTransition(static_cast<int>(elapsed), static_cast<int>(duration), easing);
}

// Looks in the same map as selectTransition, so it answers 0 for every name until
// registerTransitions has run.
int existTransition(const char* name) { return g_mapTransition.count(crc32_hash(name ? name : "")) ? 1 : 0; }

// Either output pointer may be null, and both outputs stay untouched when the result is false. The
// size comes from the caller rather than from g_transitionSize, so the result does not depend on
// the current screen.
bool listTransitionCopies(const char* name, int t, int d, int e, const TransitionSize& size,
                          std::vector<TransitionCopy>* copies, CopyScenes* scenes) {
  const int i = transitionIndex(name);
  if (i < 0 || i >= kCopyMemberCount) return false;
  const CopyMember& m = kCopyMembers[i];
  if (scenes) *scenes = m.scenes;
  if (copies) {
    RecordedCopies out(copies);
    runGeometry(m, {t, d, e, size}, out);
  }
  return true;
}
