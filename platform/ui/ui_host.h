// Dear ImGui on one of our SDL windows: its own GL context and ImGui context, the Japanese font from
// fontconfig, event routing, redraw pacing, and the read-back that tests use for screenshots.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

union SDL_Event;

namespace platform {

struct UiHost;

// The Japanese font fontconfig offers: its file and family (UTF-8). False when the best match does
// not hold Japanese characters (fontconfig always answers, so the family is checked).
bool findJapaneseFont(std::string& file, std::string& family);

// Attaches ImGui to a window created with openGL set; null (reported) when GL or ImGui fails. With
// ownContext false the host draws with the GL context current on the window now (an overlay over a
// frame that context draws: no second context, no switch per frame); that context must outlive the
// host and be current when the host is detached.
UiHost* attachUi(WindowHandle window, float fontPixels = 12.0f, bool ownContext = true);
void detachUi(UiHost* host);
WindowHandle uiWindow(const UiHost* host);
// Family of the font the host draws with (UTF-8); empty when it fell back to ImGui's own font.
std::string uiFontFamily(const UiHost* host);

// True when the window should be drawn again: an event reached it, or a frame after one is still
// owed (ImGui settles hover and click state over two frames).
bool uiNeedsRedraw(const UiHost* host);
void requestUiRedraw(UiHost* host);
// One frame is owed: a picture changed while no input came (nothing for ImGui to settle).
void requestUiFrame(UiHost* host);

// Draws one frame: the backends' NewFrame, the input hook, ImGui::NewFrame, draw(), render, swap.
void renderUiFrame(UiHost* host, const std::function<void()>& draw);

// Draws one ImGui frame over what the window's GL frame already holds, without clearing or
// swapping (the caller swaps); the GL context current before is current again afterwards.
void renderUiOverlay(UiHost* host, const std::function<void()>& draw);

// Pictures drawn in a host's frames: one texture per key in the host's GL context, uploaded from
// 32-bit pixels (bytes B, G, R, A, rows top-down; alpha shown as opaque) when first asked for and
// whenever the version differs from the one uploaded. Call while a frame is being drawn; the
// result is the texture id ImGui::Image takes. Textures go with the host or by forgetUiPicture.
void* uiPicture(UiHost* host, const void* key, const uint32_t* bgra, int width, int height, uint64_t version);
void forgetUiPicture(UiHost* host, const void* key);

// Called between the backends' NewFrame and ImGui::NewFrame of every frame; tests set the mouse
// there (io.MousePos, io.MouseDown). An empty function removes it.
using UiInputHook = std::function<void(UiHost* host)>;
void setUiInputHook(UiInputHook hook);

// Keeps a copy of every frame rendered from now on (tests' screenshots); off by default.
void setUiFrameCapture(bool on);
// The last frame kept (read before its swap) as top-down RGBA rows; false when none exists.
bool readUiFrame(const UiHost* host, std::vector<uint8_t>& rgba, int& width, int& height);

// Inside platform/ui: restores the GL context (and its window) that was current when it was made,
// for the device that draws on after a UI frame of another context.
class KeepGlContext {
 public:
  KeepGlContext();
  ~KeepGlContext();
  KeepGlContext(const KeepGlContext&) = delete;
  KeepGlContext& operator=(const KeepGlContext&) = delete;

 private:
  void* window_;
  void* context_;
};

// Inside platform/ui: decides for each SDL event of the host's window, after ImGui has seen it,
// whether it is kept from the window's procedure (true) — a click on an open menu is the menu's.
using UiEventClaim = std::function<bool(const SDL_Event& event)>;
void setUiEventClaim(UiHost* host, UiEventClaim claim);

}  // namespace platform
