// What the two transition files share: the extents of one frame and the member functions by their
// place in the registration order.
#pragma once
#include "display/transitions.h"
#include "sprite/easing.h"

// One frame's arguments with the screen size: P is the progress extent (0 toward n), R the
// remaining extent (n toward 0, the same curve seen from the end), Q the remaining extent with the
// easing unchanged.
struct TransitionFrame {
  int t, d, e;
  TransitionSize size;
  int P(int n) const { return easeInt(n, t, d, e); }
  int R(int n) const { return easeInt(n, d - t, d, reverseEasing(e)); }
  int Q(int n) const { return easeInt(n, d - t, d, e); }
};

constexpr int kCopyMemberCount = 54;
constexpr int kFadeMemberCount = 20;

// Place of a name in g_aTransitionName, or -1.
int transitionIndex(const char* name);
// Member i of the rectangle-copy families (names 0..53) and of the fading ones (names 54..73).
TransitionFn copyTransitionFunction(int i);
TransitionFn fadeTransitionFunction(int i);
FadePass fadeMemberPass(int i, const TransitionFrame& f);
