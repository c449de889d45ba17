// One whole frame (scene, effect, present) at mid-progress of each effect and of one member of each
// family of named transitions, against the plain frame of the same scene: 1280x720, software GL.
// The scene is a full-screen picture with a new one pending and 20 alpha-blended 256x256 sprites.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/bench_renderer.h"
#include "core/file_access.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/stage_effect.h"
#include "display/transitions.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

constexpr int kW = 1280, kH = 720;

// The plain frame's wall time, measured first: every effect reports its frame against it.
double s_plainMs = 0;

// Milliseconds on a clock that changes to the system time do not move: 2 s and 500,000,000 ns give
// 2500.
double wallMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool buildImage(int n, int buffer, int w, int h, uint32_t seed, float x, float y) {
  auto* px = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  if (!px) return false;
  // The shift leaves 24 bits, so the colour never reaches the alpha byte, which stays 0xC0 and
  // keeps each pixel translucent. With seed 1, pixel 1 is 0x9E3779B2 >> 8 = 0x9E3779, stored as
  // 0xC09E3779.
  for (int i = 0; i < w * h; ++i) px[i] = 0xC0000000u | ((static_cast<uint32_t>(i) * 2654435761u + seed) >> 8);
  const int scaleMode = 1;
  const uint32_t attributes = 0;
  if (!buildSprite(spriteBuffer(n, buffer), px, &w, &h, 0, &scaleMode, &attributes)) return false;
  // The position is written after the reset, so nothing the reset stores can replace it.
  resetSpriteProperty(spriteBuffer(n, buffer), 0);
  (*spriteBuffer(n, buffer))->x = x;
  (*spriteBuffer(n, buffer))->y = y;
  return true;
}

bool buildScenes() {
  if (!buildImage(900, 0, kW, kH, 1, kW / 2, kH / 2) || !buildImage(900, 1, kW, kH, 7, kW / 2, kH / 2)) return false;
  // Slot 900 now has a picture in buffer 0 and another in buffer 1; the flag marks the image as
  // changed, giving the effects two pictures to go between.
  g_aSpriteSlot[900].changeFlags = kChangeImage;
  linkSpriteLayer(900, 0, 10);
  // The remainders spread the sprites while keeping x in 128 to 1151 and y in 128 to 591, half a
  // sprite or more from each edge. Sprite 20 gets x = 128 + 1940 % 1024 = 1044.
  for (int n = 1; n <= 20; ++n) {
    if (!buildImage(n, 0, 256, 256, static_cast<uint32_t>(n), static_cast<float>(128 + (n * 97) % (kW - 256)),
                    static_cast<float>(128 + (n * 61) % (kH - 256))))
      return false;
    linkSpriteLayer(n, 0, 0);
  }
  return true;
}

// The rule image of the Stage effect: a horizontal ramp written where the loader finds it.
bool writeRule() {
  Image* rule = createImage(kW, kH, 32);
  if (!rule) return false;
  for (int i = 0; i < rule->count; ++i) {
    // Dividing by kW - 1 lets the last column reach full white: column 0 gives 0, column 640 gives
    // 127, column 1279 gives 255.
    const uint32_t g = static_cast<uint32_t>((i % kW) * 255 / (kW - 1));
    rule->pixels[i] = 0xFF000000u | g << 16 | g << 8 | g;
  }
  rule->name[0] = 0;
  const int ok = saveImage((g_szBaseDir + "bench_rule.png").c_str(), rule, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&rule);
  return ok == 1;
}

// effect slot, and for slot 2 the transition's name; the Stage effect in its shader or fixed form.
void frames(benchmark::State& state, int effect, const char* name, int pixelShader) {
  prepareBenchRenderer();
  initImageTables();
  g_nScreenWidth = g_nDisplayWidth = g_nWindowWidth = g_nBaseWidth = kW;
  g_nScreenHeight = g_nDisplayHeight = g_nWindowHeight = g_nBaseHeight = kH;
  g_fHalfScreenWidth = kW / 2;
  g_fHalfScreenHeight = kH / 2;
  g_fScreenAspectRatio = static_cast<float>(kW) / kH;
  g_nVSyncWait = 0;
  g_nPixelShader = pixelShader;
  // writeRule saves under g_szBaseDir and StageStart gets only the bare file name, so the folder
  // must be set before either runs.
  g_szBaseDir = g_szSaveDir;
  GfxWindow* window = openBenchRenderer(state, kW, kH);
  if (!window) return;
  updateScreenQuads();
  bool ready = buildScenes();
  // Only effects 2 and 3 need preparing; the others are chosen by their number alone. Once a step
  // fails, the later ones are skipped.
  if (ready && effect == 2) ready = selectTransition(name) == 1;
  if (ready && effect == 3) ready = writeRule() && StageStart("bench_rule.png") == 1;
  if (!ready) {
    state.SkipWithError("scene or effect not ready");
  } else {
    g_nEffectParam = 63;
    GpuFence fence;
    const double start = wallMs();
    for (auto _ : state) {
      // Progress stays at 500 of 1000, so every iteration draws the same halfway frame and the
      // average is not blurred by cheaper or dearer stages.
      g_pfnDrawFrame(effect, 500, 1000, 0);
      // Waiting for the drawing to finish makes the time cover the rendering and not just the
      // issuing of commands. The back buffer stands in when there is no render target.
      fence.wait(g_pRenderTarget ? g_pRenderTarget : g_pBackBuffer);
    }
    const double frameMs = (wallMs() - start) / static_cast<double>(state.iterations());
    // The library may call this function several times while it settles the iteration count; the
    // last plain run's figure is the one that stays.
    if (effect == 0) s_plainMs = frameMs;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Left out when the plain scene has not run, for instance when a filter excludes it. A 4 ms
    // effect against a 2 ms plain frame reports 2.
    if (s_plainMs > 0) state.counters["x_plain"] = frameMs / s_plainMs;
  }
  // This cleanup also runs when the setup failed, so a half-built scene or the effect parameter
  // does not carry over into the next case.
  g_nEffectParam = 0;
  for (Sprite*& s : g_apSprite) destroySprite(&s);
  clearSpriteLayers();
  closeBenchRenderer(window);
}

// PlainScene must stay first, since the later cases divide by its time. The name is read only for
// effect 2.
const struct {
  const char* label;
  int effect;
  const char* name;
  int pixelShader;
} kCases[] = {
    {"PlainScene", 0, "", 1},
    {"Fade", 1, "", 1},
    {"StageShader", 3, "", 1},
    {"StageFixedFunction", 3, "", 0},
    {"Mosaic", 4, "", 1},
    {"Direction/DirectionRight", 2, "DirectionRight", 1},
    {"Direction/DirectionRightDown", 2, "DirectionRightDown", 1},
    {"Iris/IrisInLeftUp", 2, "IrisInLeftUp", 1},
    {"Square/SquareOut", 2, "SquareOut", 1},
    {"Slide/SlideInLeftRight", 2, "SlideInLeftRight", 1},
    {"Scroll/ScrollUp", 2, "ScrollUp", 1},
    {"Shutter/ShutterDown", 2, "ShutterDown", 1},
    {"Curtain/CurtainRight", 2, "CurtainRight", 1},
    {"FadeSlide/FadeSlideInLeftUp", 2, "FadeSlideInLeftUp", 1},
    {"FadeScroll/FadeScrollLeft", 2, "FadeScrollLeft", 1},
};

// Initialising this constant registers the cases before main starts. Each lambda holds its own
// copy of the case, because the loop variable is gone when the benchmark runs.
const int kRegistered = [] {
  for (const auto& c : kCases)
    benchmark::RegisterBenchmark((std::string("BM_Frame720p/") + c.label).c_str(),
                                 [c](benchmark::State& state) { frames(state, c.effect, c.name, c.pixelShader); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return 1;
}();

}  // namespace
