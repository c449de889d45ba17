// ImGui contexts bound to SDL windows: one GL context, one ImGui context and one font atlas per
// window, events routed by window id, frames drawn only when something changed.
#include "platform/ui/ui_host.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/font/font_catalog.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/window_sdl.h"

namespace platform {

struct UiPictureTexture {
  GLuint texture = 0;
  uint64_t version = 0;
  int width = 0, height = 0;
};

// The mouse as one frame sees it: where it is and which buttons are held.
struct UiMouse {
  ImVec2 pos{-FLT_MAX, -FLT_MAX};
  bool down[3] = {};
};

struct UiHost {
  WindowHandle window = nullptr;
  GLContextHandle gl = nullptr;
  bool ownsGl = true;
  ImGuiContext* imgui = nullptr;
  std::string fontFamily;
  std::string fontFile;             // empty: ImGui's own font
  float fontPixels = 12.0f;
  uint64_t glyphVersion = 0;        // the noted characters the atlas was made for
  ImVector<ImWchar> glyphRanges;
  int owedFrames = 3;  // the first frames draw the dialog and settle its layout
  std::vector<uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;
  UiEventClaim claim;
  std::map<const void*, UiPictureTexture> pictures;
  std::vector<GLuint> doomedTextures;  // deleted when the host's context is next current
  // The mouse from the window's own events, not from the desktop's pointer state (which lags, or
  // is missing while another window has the focus). Every press and release waits for a frame of
  // its own, so a click made between two frames is still a press and then a release.
  UiMouse mouse;
  std::deque<UiMouse> pendingMouse;
};

namespace {

struct HostList {
  std::vector<UiHost*> hosts;
  UiInputHook inputHook;
  bool capture = false;
};

HostList& hostList() {
  static HostList list;
  return list;
}

UiHost* hostOfSdlWindow(uint32_t windowId) {
  for (UiHost* host : hostList().hosts)
    if (host->window && SDL_GetWindowID(getSdlWindow(host->window)) == windowId) return host;
  return nullptr;
}

uint32_t eventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

int mouseButtonIndex(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

void noteMouse(UiHost* host, const SDL_Event& e) {
  UiMouse& m = host->mouse;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      m.pos = ImVec2(float(e.motion.x), float(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      m.pos = ImVec2(float(e.button.x), float(e.button.y));
      const int i = mouseButtonIndex(e.button.button);
      if (i < 0) break;
      m.down[i] = e.type == SDL_MOUSEBUTTONDOWN;
      // A host that draws nothing for a while (an overlay with nothing shown) keeps the last ones.
      if (host->pendingMouse.size() >= 32) host->pendingMouse.pop_front();
      host->pendingMouse.push_back(m);
      break;
    }
    case SDL_WINDOWEVENT:
      // Off the window the pointer hovers nothing, unless a drag holds it.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && !(m.down[0] || m.down[1] || m.down[2]))
        m.pos = ImVec2(-FLT_MAX, -FLT_MAX);
      break;
    default:
      break;
  }
}

// Every SDL event passes here before the message pump; ImGui sees those of its own window, and the
// event still goes on to the window's procedure.
bool routeEvent(const SDL_Event& e) {
  UiHost* host = hostOfSdlWindow(eventWindowId(e));
  if (!host) return false;
  noteMouse(host, e);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(host->imgui);
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGui::SetCurrentContext(previous);
  host->owedFrames = std::max(host->owedFrames, 2);
  return host->claim ? host->claim(e) : false;
}

// Keeps a top-down copy of the window's frame as it is now (before the swap) for readUiFrame.
void captureFrame(UiHost* host, Point size) {
  if (!hostList().capture || size.x <= 0 || size.y <= 0) return;
  std::vector<uint8_t> bottomUp(size_t(size.x) * size.y * 4);
  // A borrowed context may have another framebuffer bound for reading and its own pack alignment.
  GLint readFbo = 0, alignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  host->frame.resize(bottomUp.size());
  const size_t row = size_t(size.x) * 4;
  for (int y = 0; y < size.y; ++y)
    std::memcpy(&host->frame[size_t(y) * row], &bottomUp[size_t(size.y - 1 - y) * row], row);
  host->frameWidth = size.x;
  host->frameHeight = size.y;
}

}  // namespace

bool findJapaneseFont(std::string& file, std::string& family) {
  if (!initFontconfig()) return false;
  bool found = false;
  for (const char* name : {"IPAGothic", "IPA Gothic", "sans-serif:lang=ja"}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pattern) continue;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    FcChar8* path = nullptr;
    FcChar8* fam = nullptr;
    if (result == FcResultMatch && holdsJapanese(match) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
      family = reinterpret_cast<const char*>(fam);
      found = true;
    }
    FcPatternDestroy(match);
    if (found) break;
  }
  return found;
}

UiHost* attachUi(WindowHandle window, float fontPixels, bool ownContext) {
  if (!isWindow(window)) return nullptr;
  auto host = std::make_unique<UiHost>();
  host->window = window;
  host->ownsGl = ownContext;
  if (!ownContext) {
    host->gl = SDL_GL_GetCurrentWindow() == getSdlWindow(window) ? SDL_GL_GetCurrentContext() : nullptr;
    if (!host->gl) return nullptr;
  } else {
    host->gl = createGLContext(window);
    if (!host->gl) return nullptr;
    if (!makeGLCurrent(window, host->gl)) {
      deleteGLContext(host->gl);
      reportWindowError("SDL_GL_MakeCurrent");
      return nullptr;
    }
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  useUiAllocator();
  host->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(host->imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // dialogs are laid out by code; nothing to remember between runs
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.WindowPadding = ImVec2(0, 0);
  style.FramePadding = ImVec2(2, 1);
  style.ItemSpacing = ImVec2(4, 2);
  std::string file, family;
  host->fontPixels = fontPixels;
  if (findJapaneseFont(file, family) && fillUiFontAtlas(io.Fonts, file, fontPixels, &host->glyphRanges)) {
    host->fontFamily = family;
    host->fontFile = file;
  } else {
    fillUiFontAtlas(io.Fonts, std::string(), fontPixels, &host->glyphRanges);
    reportWindowError("日本語フォントが見つかりません");
  }
  host->glyphVersion = uiGlyphVersion();
  bool ok = ImGui_ImplSDL2_InitForOpenGL(getSdlWindow(window), host->gl) && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!ok) {
    ImGui::DestroyContext(host->imgui);
    ImGui::SetCurrentContext(previous);
    if (host->ownsGl) deleteGLContext(host->gl);
    reportWindowError("ImGui");
    return nullptr;
  }
  ImGui::SetCurrentContext(previous);
  if (hostList().hosts.empty()) setRawEventHook(&routeEvent);
  hostList().hosts.push_back(host.get());
  return host.release();
}

void detachUi(UiHost* host) {
  if (!host) return;
  auto& hosts = hostList().hosts;
  hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
  if (hosts.empty()) setRawEventHook(nullptr);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // Its GL objects are deleted with its context current, on its window or, when that is gone, off it.
  if (isWindow(host->window)) makeGLCurrent(host->window, host->gl);
  else makeGLCurrentAside(host->gl);
  for (auto& [key, picture] : host->pictures) host->doomedTextures.push_back(picture.texture);
  host->pictures.clear();
  if (!host->doomedTextures.empty())
    glDeleteTextures(GLsizei(host->doomedTextures.size()), host->doomedTextures.data());
  ImGui::SetCurrentContext(host->imgui);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(host->imgui);
  ImGui::SetCurrentContext(previous == host->imgui ? nullptr : previous);
  if (host->ownsGl) deleteGLContext(host->gl);
  delete host;
}

WindowHandle uiWindow(const UiHost* host) { return host ? host->window : nullptr; }
std::string uiFontFamily(const UiHost* host) { return host ? host->fontFamily : std::string(); }
bool uiNeedsRedraw(const UiHost* host) { return host && (host->owedFrames > 0 || !host->pendingMouse.empty()); }
void requestUiRedraw(UiHost* host) {
  if (host) host->owedFrames = std::max(host->owedFrames, 2);
}
void requestUiFrame(UiHost* host) {
  if (host) host->owedFrames = std::max(host->owedFrames, 1);
}
void setUiInputHook(UiInputHook hook) { hostList().inputHook = std::move(hook); }
void setUiFrameCapture(bool on) { hostList().capture = on; }

namespace {

// Makes the host's atlas hold every character noted so far (current ImGui context: the host's).
void refreshUiFont(UiHost* host) {
  if (host->glyphVersion == uiGlyphVersion() || host->fontFile.empty()) return;
  ImGuiIO& io = ImGui::GetIO();
  const bool textureMade = io.Fonts->TexID != nullptr;
  if (textureMade) ImGui_ImplOpenGL3_DestroyFontsTexture();
  fillUiFontAtlas(io.Fonts, host->fontFile, host->fontPixels, &host->glyphRanges);
  host->glyphVersion = uiGlyphVersion();
  if (textureMade) ImGui_ImplOpenGL3_CreateFontsTexture();
  dropUiFontInput(io.Fonts);
}

// Makes the host's context current and lays out one ImGui frame (test input goes in between the
// backends' NewFrame and ImGui's, as a real event would); returns the context to restore. A frame
// whose texts brought characters the atlas lacked is laid out again with them.
ImGuiContext* buildUiFrame(UiHost* host, const std::function<void()>& draw) {
  makeGLCurrent(host->window, host->gl);
  if (!host->doomedTextures.empty()) {
    glDeleteTextures(GLsizei(host->doomedTextures.size()), host->doomedTextures.data());
    host->doomedTextures.clear();
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(host->imgui);
  UiMouse mouse = host->mouse;
  if (!host->pendingMouse.empty()) {
    mouse = host->pendingMouse.front();
    host->pendingMouse.pop_front();
    host->owedFrames = std::max(host->owedFrames, 2);  // the state after it is owed a frame too
  }
  // A second pass lays the frame out again when the first brought characters the font lacked; the
  // mouse holds still between the two, so a press or release acts once.
  for (int pass = 0; pass < 2; ++pass) {
    refreshUiFont(host);
    ImGui_ImplOpenGL3_NewFrame();  // makes the font texture of a new host
    dropUiFontInput(ImGui::GetIO().Fonts);
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse.pos;
    for (int i = 0; i < 3; ++i) io.MouseDown[i] = mouse.down[i];
    if (hostList().inputHook) hostList().inputHook(host);
    ImGui::NewFrame();
    if (draw) draw();
    ImGui::Render();
    if (host->glyphVersion == uiGlyphVersion() || host->fontFile.empty()) break;
  }
  return previous;
}

}  // namespace

void renderUiFrame(UiHost* host, const std::function<void()>& draw) {
  if (!host || !isWindow(host->window)) return;
  ImGuiContext* previous = buildUiFrame(host, draw);
  // Taken away while a control's action ran inside the frame: nothing more is drawn on it.
  if (!isWindow(host->window)) {
    ImGui::SetCurrentContext(previous);
    return;
  }
  {
    // The driver may stall on a window that went meanwhile: an end asked then need not wait for it.
    DriverCall drawing;
    Point size = getDrawableSize(host->window);
    glViewport(0, 0, size.x, size.y);
    const ImVec4 face = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(face.x, face.y, face.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    captureFrame(host, size);
    swapGLWindow(host->window);
  }
  if (host->owedFrames > 0) --host->owedFrames;
  ImGui::SetCurrentContext(previous);
}

void renderUiOverlay(UiHost* host, const std::function<void()>& draw) {
  if (!host || !isWindow(host->window)) return;
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousGl = SDL_GL_GetCurrentContext();
  const bool otherContext = previousGl != host->gl;
  // A frame drawn by another context must reach the surface before the overlay goes over it.
  if (previousGl && otherContext) glFlush();
  ImGuiContext* previous = buildUiFrame(host, draw);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  captureFrame(host, getDrawableSize(host->window));
  if (otherContext) glFlush();
  if (host->owedFrames > 0) --host->owedFrames;
  ImGui::SetCurrentContext(previous);
  if (previousGl && otherContext) restoreGLCurrent(previousWindow, previousGl);
}

void* uiPicture(UiHost* host, const void* key, const uint32_t* bgra, int width, int height, uint64_t version) {
  if (!host || !bgra || width < 1 || height < 1) return nullptr;
  auto [it, added] = host->pictures.try_emplace(key);
  UiPictureTexture& p = it->second;
  if (added) {
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // Drawn 1:1 at whole pixels: nearest sampling keeps every pixel exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A picture control copies its bitmap without blending: its alpha byte means nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  if (added || p.version != version || p.width != width || p.height != height) {
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    p.version = version;
    p.width = width;
    p.height = height;
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(p.texture));
}

void forgetUiPicture(UiHost* host, const void* key) {
  if (!host) return;
  auto it = host->pictures.find(key);
  if (it == host->pictures.end()) return;
  host->doomedTextures.push_back(it->second.texture);
  host->pictures.erase(it);
}

KeepGlContext::KeepGlContext() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}

KeepGlContext::~KeepGlContext() {
  if (context_) restoreGLCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void setUiEventClaim(UiHost* host, UiEventClaim claim) {
  if (host) host->claim = std::move(claim);
}

bool readUiFrame(const UiHost* host, std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!host || host->frame.empty()) return false;
  rgba = host->frame;
  width = host->frameWidth;
  height = host->frameHeight;
  return true;
}

}  // namespace platform
