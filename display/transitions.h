// Screen effect 2: the 74 transitions chosen by name. The rectangle-copy families (Direction, Iris,
// Square, Slide, Scroll, Shutter, Curtain) copy parts of one scene over the other; the fading
// families (FadeSlide, FadeScroll) draw one scene as a moving quad with a vertex alpha.
#pragma once
#include <cstdint>
#include <vector>

#include <boost/unordered_map.hpp>

#include "platform/gfx/gfx_types.h"

// (elapsed ms, duration ms, easing number) -> 1 drawn, 0 after a reported render-target failure.
using TransitionFn = int (*)(int elapsed, int duration, int easing);

constexpr int kTransitionCount = 74;

// CRC-32 of a transition's name -> its function; filled at the device start.
extern boost::unordered_map<uint32_t, TransitionFn> g_mapTransition;
// The function chosen by the last successful selectTransition; null until then.
extern TransitionFn g_pfnTransition;

// The game-screen size the transitions draw with: W, H and their halves (arithmetic shifts).
struct TransitionSize {
  int W = 0, H = 0, W2 = 0, H2 = 0;
};
extern TransitionSize g_transitionSize;
// Takes the size from the game screen now. Every selection refreshes it, so a transition follows a
// screen-size change made after the device start (setScreenAspect, the menu).
void refreshTransitionSize();

// The names in registration order.
extern const char* const g_aTransitionName[kTransitionCount];

// Fills g_mapTransition with the 74 names (and takes the screen size).
void registerTransitions();
// Effect slot 2's start: chooses the transition named, or reports "<name> 存在しないエフェクトです"
// and returns 0 (the loop is skipped; the end function still commits).
int selectTransition(const char* name);
// Effect slot 2's draw: the chosen transition with the same arguments.
int runNamedTransition(unsigned elapsed, unsigned duration, int easing);
// 1 when a transition of that exact name is registered.
int existTransition(const char* name);

// The easing number seen from the end of the effect: -e, as 32-bit two's complement.
inline int reverseEasing(int e) { return static_cast<int>(0u - static_cast<uint32_t>(e)); }

// ---- Geometry, shared by the frames and the tests ----

// One copy of a rectangle-copy frame, from the scratch surface to the frame's target.
struct TransitionCopy {
  gfx::Rect src, dst;
  bool operator==(const TransitionCopy&) const = default;
};
// Which scene the copies come from: new over old (1), old over new (0), or both (the Scroll family:
// the old scene's copy first, then the new scene's).
enum class CopyScenes { OldOverNew = 0, NewOverOld = 1, Both = 2 };

// The copies a rectangle-copy member makes at (t, d, e) on a screen of the given size, in order;
// false when the name is not one of the 54 rectangle-copy members.
bool listTransitionCopies(const char* name, int t, int d, int e, const TransitionSize& size,
                          std::vector<TransitionCopy>* copies, CopyScenes* scenes);

// What a fading member draws at (t, d, e): a slide pass (quadScene moved by (x, y) with alpha over
// belowScene) or a scroll pass (the old scene moved by (x, y), the new one at (x - dx, y - dy)).
struct FadePass {
  bool scroll = false;
  float x = 0, y = 0;
  int alpha = 0;
  int belowScene = 0, quadScene = 0;
  int dx = 0, dy = 0;
};
// False when the name is not one of the 20 fading members.
bool fadeTransitionPass(const char* name, int t, int d, int e, const TransitionSize& size, FadePass* pass);

// g_pRenderTexture at full size moved by (x, y) with the opacity alpha (held to 0..255) over the
// current render target.
void drawAlphaQuad(float x, float y, int alpha);
int drawFadeSlidePass(float x, float y, int alpha, int belowScene, int quadScene);
int drawFadeScrollPass(float x, float y, int alpha, int dx, int dy);
