// Message boxes: on a desktop a window of ours drawn by the dialog kit (SDL's own box only when that
// cannot be made), and the printing provider for headless runs and tests.
#include "platform/ui/message_box.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "platform/os/path.h"
#include "platform/os/repeat_fold.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

namespace platform {
namespace {

// Static construction runs on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

struct BoxState {
  std::mutex mutex;
  MessageBoxProvider provider;
  std::deque<int> answers;
  std::deque<MessageBoxRequest> pending;  // raised on other threads, shown by the main thread
  WindowHandle parent = nullptr;
  bool answersLoaded = false;
  bool endAsked = false;  // a box asked the program to end: later boxes are printed only
  std::set<std::string> reportsShown;  // title and text of the error reports shown on the desktop
};

BoxState& state() {
  static BoxState s;
  return s;
}

int parseAnswer(const std::string& word) {
  std::string w;
  for (char c : word)
    if (c != ' ') w += char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  if (w == "yes") return kBoxYes;
  if (w == "no") return kBoxNo;
  if (w == "cancel") return kBoxCancel;
  if (w == "ok") return kBoxOk;
  return 0;
}

// Called with the mutex held.
void loadAnswersFromEnvironment(BoxState& s) {
  if (s.answersLoaded) return;
  s.answersLoaded = true;
  const char* env = std::getenv("ENGINE_BOX_ANSWERS");
  if (!env) return;
  std::string list = env, word;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      if (int a = parseAnswer(word)) s.answers.push_back(a);
      word.clear();
    } else {
      word += list[i];
    }
  }
}

bool allowed(const MessageBoxRequest& r, int answer) {
  switch (r.buttons) {
    case BoxButtons::Ok: return answer == kBoxOk;
    case BoxButtons::YesNo: return answer == kBoxYes || answer == kBoxNo;
    case BoxButtons::YesNoCancel: return answer == kBoxYes || answer == kBoxNo || answer == kBoxCancel;
  }
  return false;
}

int defaultAnswer(const MessageBoxRequest& r) { return r.buttons == BoxButtons::Ok ? kBoxOk : kBoxYes; }
// The answer a box gives when it is closed (its close button, Esc, Alt+F4 on it); a box the
// program's end closes answers so too, asking for nothing to be done.
int closeAnswer(const MessageBoxRequest& r) {
  switch (r.buttons) {
    case BoxButtons::Ok: return kBoxOk;
    case BoxButtons::YesNo: return kBoxNo;
    case BoxButtons::YesNoCancel: return kBoxCancel;
  }
  return kBoxOk;
}

const char* answerName(int a) {
  switch (a) {
    case kBoxYes: return "Yes";
    case kBoxNo: return "No";
    case kBoxCancel: return "Cancel";
    default: return "OK";
  }
}

std::string utf8CountLine(uint64_t repeats) { return sjisToUtf8(repeatCountLine(repeats)); }

void writeErrorLine(const std::string& utf8) {
  const std::string out = utf8 + '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

// The boxes printed on standard error. An error report raised again and again (a failing line in a
// loop) is printed once and its repeats are counted as the log counts them, so a console or a CI
// log stays readable; every other box is printed each time.
struct PrintedBoxes {
  std::mutex mutex;
  RepeatFold fold{&utf8CountLine};
};

void printOwedCounts();

PrintedBoxes& printedBoxes() {
  static PrintedBoxes p;
  // Registered after the memory is made, so it runs before the memory goes: a program that ends
  // normally prints the counts it still owes.
  static const bool registered = std::atexit(&printOwedCounts) == 0;
  (void)registered;
  return p;
}

void printOwedCounts() {
  PrintedBoxes& p = printedBoxes();
  std::lock_guard lock(p.mutex);
  p.fold.writeOwed(&writeErrorLine);
}

void printBoxLine(const MessageBoxRequest& r, const std::string& line) {
  PrintedBoxes& p = printedBoxes();
  std::lock_guard lock(p.mutex);
  // A report the player is asked to act on each time is printed each time, as it is shown.
  if (r.errorReport && !r.shownEachTime) {
    p.fold.add(line, &writeErrorLine);
    return;
  }
  // Every repeat not told yet is told before another kind of box, so what led to it shows above it.
  p.fold.writeOwed(&writeErrorLine);
  p.fold.losePlace();
  writeErrorLine(line);
}

// The printing provider: the box on standard error, the next scripted answer or the default (or,
// once the program is asked to end, the Esc answer).
int printBox(const MessageBoxRequest& r) {
  BoxState& s = state();
  int answer = endSignal() != 0 ? closeAnswer(r) : 0;
  if (answer == 0) {
    std::lock_guard lock(s.mutex);
    loadAnswersFromEnvironment(s);
    if (r.buttons != BoxButtons::Ok && !s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
    }
  }
  if (!allowed(r, answer)) answer = defaultAnswer(r);
  std::string out(1, '[');
  out += sjisToUtf8(r.title);
  out += "] ";
  out += sjisToUtf8(r.text);
  if (r.buttons != BoxButtons::Ok) out += std::string(" -> ") + answerName(answer);
  printBoxLine(r, out);
  return answer;
}

// The captions a Japanese desktop gives its boxes' buttons (Shift-JIS).
constexpr const char* kYesCaption = "はい";
constexpr const char* kNoCaption = "いいえ";
constexpr const char* kCancelCaption = "キャンセル";
constexpr const char* kOkCaption = "OK";


struct BoxButton {
  int answer;
  std::string caption;  // Shift-JIS
};

std::vector<BoxButton> boxButtons(const MessageBoxRequest& r) {
  const bool custom = !r.yesText.empty() && !r.noText.empty();
  const std::string yes = custom ? r.yesText : kYesCaption, no = custom ? r.noText : kNoCaption;
  switch (r.buttons) {
    case BoxButtons::Ok: return {{kBoxOk, kOkCaption}};
    case BoxButtons::YesNo: return {{kBoxYes, yes}, {kBoxNo, no}};
    case BoxButtons::YesNoCancel: return {{kBoxYes, yes}, {kBoxNo, no}, {kBoxCancel, kCancelCaption}};
  }
  return {{kBoxOk, kOkCaption}};
}

// SDL's own box: only when a window of ours cannot be made (no GL). Its font is the desktop's.
int showSdlBox(const MessageBoxRequest& r) {
  if (videoFailed()) return printBox(r);  // no display for SDL's box either
  const std::string title = sjisToUtf8(r.title), text = sjisToUtf8(r.text);
  const std::vector<BoxButton> choices = boxButtons(r);
  std::vector<std::string> captions;
  for (const BoxButton& b : choices) captions.push_back(sjisToUtf8(b.caption));
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < choices.size(); ++i) {
    Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    if (choices[i].answer == closeAnswer(r)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, choices[i].answer, captions[i].c_str()});
  }
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  flags |= r.icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
           : r.icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxData data{flags, nullptr, title.c_str(), text.c_str(), int(buttons.size()), buttons.data(), nullptr};
  int pressed = 0;
  int shown;
  {
    // The box's own loop reads no quit: a signal meanwhile closes the box from its watcher.
    ModalWait wait;
    shown = SDL_ShowMessageBox(&data, &pressed);
  }
  if (shown != 0 || !allowed(r, pressed) || endSignal() != 0) return printBox(r);
  return pressed;
}

// ---- The box as a window of ours: the kit's controls in the Japanese font ----

constexpr const char* kBoxClass = "#32770";  // the class a desktop's message boxes have
constexpr int kIconSize = 32;
constexpr int kMargin = 12;
constexpr int kTextLeft = kMargin + kIconSize + 12;
constexpr int kButtonWidth = 80, kButtonHeight = 22, kButtonGap = 8;
constexpr int kButtonBand = kButtonHeight + 2 * kMargin;  // the grey band the buttons stand in
constexpr int kCharWidth = 6, kLineHeight = 14;            // the kit's 12-pixel font: half-width 6
constexpr int kWrapColumns = 96;                           // wider lines are wrapped (576 pixels)

// Half-width columns a line takes as the kit's font draws it: ImGui gives a tab the width of
// IM_TABSIZE spaces (a report's traceback lines begin with one).
int boxColumns(const std::string& line) {
  int columns = 0;
  for (const char c : line) columns += c == '\t' ? IM_TABSIZE : 1;
  return columns;
}

// The text in lines as the box shows them: CR LF and CR are line ends, long lines are wrapped at a
// character boundary.
std::vector<std::string> boxLines(const std::string& sjis) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    const size_t width = isSjisLeadByte(b) && i + 1 < sjis.size() ? 2 : 1;
    const std::string character = sjis.substr(i, width);
    if (boxColumns(lines.back() + character) > kWrapColumns) lines.emplace_back();
    lines.back() += character;
    i += width - 1;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a closing line end shows no line
  return lines;
}

// The box's icon, drawn as a desktop's: a red disc with a cross, a blue one with a question mark or
// an "i", a yellow triangle with "!" — on the white of the box's text area.
std::vector<uint32_t> iconPixels(BoxIcon icon) {
  struct Stroke {
    float ax, ay, bx, by, radius;
  };
  std::vector<Stroke> strokes;
  uint32_t fill = 0xFF0063B1u, ink = 0xFFFFFFFFu;  // 0xAARRGGBB
  const bool triangle = icon == BoxIcon::Warning;
  switch (icon) {
    case BoxIcon::Error:
      fill = 0xFFE81123u;
      strokes = {{10.5f, 10.5f, 21.5f, 21.5f, 1.6f}, {21.5f, 10.5f, 10.5f, 21.5f, 1.6f}};
      break;
    case BoxIcon::Question:
      strokes = {{11.5f, 12.5f, 12.5f, 9.5f, 1.5f}, {12.5f, 9.5f, 16.0f, 8.0f, 1.5f},
                 {16.0f, 8.0f, 19.5f, 9.5f, 1.5f},  {19.5f, 9.5f, 20.5f, 12.5f, 1.5f},
                 {20.5f, 12.5f, 16.0f, 16.5f, 1.5f}, {16.0f, 16.5f, 16.0f, 19.0f, 1.5f},
                 {16.0f, 23.0f, 16.0f, 23.0f, 1.9f}};
      break;
    case BoxIcon::Information:
      strokes = {{16.0f, 9.0f, 16.0f, 9.0f, 1.9f}, {16.0f, 13.5f, 16.0f, 23.5f, 1.6f}};
      break;
    case BoxIcon::Warning:
      fill = 0xFFFFB900u;
      ink = 0xFF000000u;
      strokes = {{16.0f, 11.0f, 16.0f, 20.0f, 1.6f}, {16.0f, 24.5f, 16.0f, 24.5f, 1.8f}};
      break;
  }
  auto inShape = [&](float x, float y) {
    if (!triangle) return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 15.0f * 15.0f;
    const float half = (y - 2) * 15.0f / 28.0f;  // apex (16, 2), base y 30 from 1 to 31
    return y >= 2 && y <= 30 && x >= 16 - half && x <= 16 + half;
  };
  auto inStroke = [&](float x, float y) {
    for (const Stroke& s : strokes) {
      const float dx = s.bx - s.ax, dy = s.by - s.ay, length = dx * dx + dy * dy;
      const float t = length > 0 ? std::clamp(((x - s.ax) * dx + (y - s.ay) * dy) / length, 0.0f, 1.0f) : 0.0f;
      const float px = s.ax + t * dx - x, py = s.ay + t * dy - y;
      if (px * px + py * py <= s.radius * s.radius) return true;
    }
    return false;
  };
  auto mix = [](uint32_t a, uint32_t b, int weight, int of) {  // weight/of of b over a
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
      out |= uint32_t((ca * (of - weight) + cb * weight) / of) << shift;
    }
    return out;
  };
  std::vector<uint32_t> pixels(size_t(kIconSize) * kIconSize);
  constexpr int kSamples = 4;  // 4x4 samples a pixel: smooth edges
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      int shape = 0, stroke = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float fx = float(x) + (float(sx) + 0.5f) / kSamples, fy = float(y) + (float(sy) + 0.5f) / kSamples;
          if (!inShape(fx, fy)) continue;
          ++shape;
          stroke += inStroke(fx, fy);
        }
      const uint32_t inside = mix(fill, ink, stroke, std::max(shape, 1));
      pixels[size_t(y) * kIconSize + x] = mix(0xFFFFFFFFu, inside, shape, kSamples * kSamples);
    }
  return pixels;
}

// The one box shown now (boxes are modal on the main thread; a box never opens inside another's
// loop, which dispatches nothing but the box's own messages).
struct OpenBox {
  WindowHandle window = nullptr;
  int answer = 0;
  int onClose = kBoxOk;
  bool errorReport = false;
  bool endAsked = false;
};
OpenBox g_box;

intptr_t boxWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window == g_box.window) {
    if (message == WM_CLOSE) {
      if (!g_box.answer) g_box.answer = g_box.onClose;
      return 0;
    }
    if (message == WM_COMMAND) {
      routeControlCommand(wParam, lParam);
      return 0;
    }
  }
  return defWindowProc(window, message, wParam, lParam);
}

void onBoxButton(int answer) {
  if (!g_box.answer) g_box.answer = answer;
}

bool isInputMessage(uint32_t m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSKEYUP + 4) || (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL + 3) ||
         m == WM_SETCURSOR || m == WM_DROPFILES || m == WM_COMMAND || m == WM_SYSCOMMAND;
}

// A request to close another window of the program: its close button, or Alt+F4 on it.
bool isCloseOfOther(const Message& m) {
  return m.hwnd != g_box.window && m.hwnd &&
         (m.message == WM_CLOSE || (m.message == WM_SYSKEYDOWN && m.wParam == uintptr_t(VK_F1 + 3)));
}

// What the box's loop leaves queued for later: other windows' messages but their input (a desktop
// dispatches that to the windows, where the program's waits never see it), their repaints (which
// the loop dispatches) and, unless the box ends the program on it, their close.
bool heldWhileBoxIsOpen(const Message& m) {
  if (m.hwnd == g_box.window || m.message == WM_PAINT) return false;
  if (isCloseOfOther(m)) return !g_box.errorReport;
  return m.message == WM_QUIT || !isInputMessage(m.message);
}

// The client size and the places of the box's parts.
struct BoxLayout {
  int width = 0, height = 0, textWidth = 0, textHeight = 0, textTop = 0;
};

BoxLayout layOut(const std::vector<std::string>& lines, size_t buttonCount) {
  BoxLayout l;
  for (const std::string& line : lines) l.textWidth = std::max(l.textWidth, boxColumns(line) * kCharWidth);
  l.textHeight = int(lines.size()) * kLineHeight;
  const int buttons = int(buttonCount) * kButtonWidth + int(buttonCount - 1) * kButtonGap + 2 * kMargin;
  l.width = std::max({kTextLeft + l.textWidth + 2 * kMargin, buttons, 180});
  const int top = std::max(kIconSize, l.textHeight) + 2 * kMargin + 8;
  l.textTop = kMargin + 4 + std::max(0, (kIconSize - l.textHeight) / 2);
  l.height = top + kButtonBand;
  return l;
}

// Outer rectangle: centred on the parent when it is larger than 320x240, else on its monitor.
Rect boxPlace(WindowHandle parent, int clientWidth, int clientHeight) {
  const Rect frame = getFrameExtents(WS_CAPTION | WS_SYSMENU, 0);
  const int width = clientWidth + frame.left + frame.right, height = clientHeight + frame.top + frame.bottom;
  Rect around;
  if (parent && isWindow(parent)) {
    const Rect p = getWindowRect(parent);
    if (p.width() > 320 && p.height() > 240) around = p;
  }
  if (around.width() <= 0) {
    MonitorInfo monitor;
    getMonitorInfo(isWindow(parent) ? parent : nullptr, monitor);
    around = monitor.monitor;
  }
  const int x = around.left + (around.width() - width) / 2, y = around.top + (around.height() - height) / 2;
  return Rect{x, y, x + width, y + height};
}

// The box in a window of ours; 0 when it could not be made.
int showWindowBox(const MessageBoxRequest& r, WindowHandle parent) {
  // A report made while the box is being made (no font, no GL) goes to SDL's box instead.
  static bool making = false;
  if (making || g_box.window || !initVideo()) return 0;
  making = true;
  struct Done {
    ~Done() { making = false; }
  } done;
  KeepGlContext keepGl;  // the engine's device draws on after the box
  registerWindowClass(kBoxClass, &boxWndProc);  // stays registered after the first box
  const std::vector<std::string> lines = boxLines(r.text);
  const std::vector<BoxButton> choices = boxButtons(r);
  const BoxLayout layout = layOut(lines, choices.size());
  const Rect place = boxPlace(parent, layout.width, layout.height);
  WindowDesc desc;
  desc.className = kBoxClass;
  desc.title = r.title;
  desc.style = WS_CAPTION | WS_SYSMENU;
  desc.x = place.left;
  desc.y = place.top;
  desc.width = place.width();
  desc.height = place.height();
  desc.openGL = true;
  desc.answeredWhenGone = true;  // destroyed by another program: answered as by its close box
  WindowHandle previous = getActiveWindow();
  WindowHandle box = createWindow(desc);
  if (!box) return 0;
  if (!openKitDialog(box)) {
    destroyWindow(box);
    return 0;
  }
  g_box = OpenBox{box, 0, closeAnswer(r), r.errorReport, false};

  ImageControl face, icon;
  createImageControl(face, box, nullptr, 0, 0, layout.width, layout.height - kButtonBand);
  createImageControl(icon, box, nullptr, kMargin, kMargin + 4, kIconSize, kIconSize);
  if (icon.bits) {
    const std::vector<uint32_t> pixels = iconPixels(r.icon);
    std::copy(pixels.begin(), pixels.end(), icon.bits);
    invalidateImageControl(icon);
  }
  std::string shown;
  for (const std::string& line : lines) shown += (shown.empty() ? "" : "\n") + line;
  createStaticLabel(box, nullptr, shown.c_str(), kTextLeft, layout.textTop, layout.textWidth + kCharWidth,
                    layout.textHeight);
  std::vector<PushButton> buttons(choices.size());
  int x = layout.width - kMargin - int(choices.size()) * kButtonWidth - int(choices.size() - 1) * kButtonGap;
  for (size_t i = 0; i < choices.size(); ++i, x += kButtonWidth + kButtonGap) {
    createPushButton(buttons[i], box, nullptr, choices[i].caption.c_str(), x, layout.height - kMargin - kButtonHeight,
                     kButtonWidth, kButtonHeight);
    setPushButtonHandler(buttons[i], &onBoxButton, choices[i].answer);
  }
  // The first button is the default one and has the focus, as on a desktop.
  if (!buttons.empty() && buttons[0].hWnd) {
    setDefaultPushButton(box, buttons[0].hWnd);
    setKitFocus(box, buttons[0].hWnd);
  }
  setWindowPos(box, ZOrder::TopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  showWindow(box, SW_SHOW);
  setForegroundWindow(box);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);  // visible over a full-screen game
  {
    // A signal while the box waits closes it, as its Esc key would; the program then ends its way.
    ModalWait wait;
    // Only the keys pressed on the box are its own, to their release: the repeats and the release of
    // a key held before it came (or pressed in another window) never reach it (the message pump).
    // Without X's own key events, SDL gives a modifier held into the box as a press on it: the box
    // does not wait for a key held before it came.
    const HeldKeys heldBefore = heldKeys();
    while (isWindow(box)) {
      if (endSignal() != 0) {
        if (!g_box.answer) g_box.answer = g_box.onClose;
        break;
      }
      Message m;
      while (takeMessageExcept(m, &heldWhileBoxIsOpen)) {
        if (m.hwnd == box || m.message == WM_PAINT) {
          dispatchMessage(m);  // as a desktop's modal loop does, the other windows repaint
        } else if (isCloseOfOther(m)) {
          // Closing the game while its error is shown ends it: the box cannot hold the player.
          g_box.endAsked = true;
          if (!g_box.answer) g_box.answer = g_box.onClose;
        }
      }
      // The box goes once its answer is given and the keys it took are let go: were it gone while
      // one is held, the desktop would give that key's repeats to the window under it.
      if (g_box.answer && !keyHeldIn(box, heldBefore)) break;
      drawKitDialog(box);
      waitForEvents(10);
    }
  }
  const int answer = g_box.answer ? g_box.answer : g_box.onClose;
  const bool endAsked = g_box.endAsked;
  for (PushButton& b : buttons) destroyControl(b.hWnd);
  destroyImageControl(face);
  destroyImageControl(icon);
  closeKitDialog(box);
  destroyWindow(box);
  g_box = OpenBox{};
  // The keyboard goes back to the window that had it (with no window manager nobody else does).
  if (isWindow(previous) && isWindowVisible(previous)) {
    setForegroundWindow(previous);
    if (SDL_Window* sdl = getSdlWindow(previous)) SDL_SetWindowInputFocus(sdl);
  }
  if (endAsked) {
    {
      std::lock_guard lock(state().mutex);
      state().endAsked = true;
    }
    postQuitMessage(0);
  }
  return answer;
}

}  // namespace

bool messageBoxesHeadless() {
  if (const char* h = std::getenv("ENGINE_HEADLESS"); h && std::strcmp(h, "1") == 0) return true;
  if (const char* v = std::getenv("SDL_VIDEODRIVER"); v && (!std::strcmp(v, "offscreen") || !std::strcmp(v, "dummy")))
    return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return !(x && *x) && !(w && *w);
}

int showMessageBox(const MessageBoxRequest& request) {
  BoxState& s = state();
  MessageBoxProvider provider;
  {
    std::lock_guard lock(s.mutex);
    provider = s.provider;
  }
  if (provider) {
    int a = provider(request);
    return allowed(request, a) ? a : defaultAnswer(request);
  }
  // Once the program is asked to end, no box waits for the player.
  if (messageBoxesHeadless() || endSignal() != 0) return printBox(request);
  if (std::this_thread::get_id() != g_mainThread) {
    // Only the main thread touches windows: print now, show later from the message pump.
    int a = printBox(request);
    std::lock_guard lock(s.mutex);
    s.pending.push_back(request);
    return a;
  }
  return showDesktopMessageBox(request);
}

int showDesktopMessageBox(const MessageBoxRequest& request) {
  WindowHandle parent;
  bool ended, repeated = false;
  {
    std::lock_guard lock(state().mutex);
    ended = state().endAsked;
    parent = state().parent;
    // Kept up to a bound: past it every report shows (the bound only caps the memory).
    constexpr size_t kReportsKept = 4096;
    if (request.errorReport && !request.shownEachTime && !ended) {
      const std::string key = request.title + '\0' + (request.reportKey.empty() ? request.text : request.reportKey);
      repeated = state().reportsShown.count(key) != 0;
      if (!repeated && state().reportsShown.size() < kReportsKept) state().reportsShown.insert(key);
    }
  }
  if (ended) return printBox(request);
  if (repeated) return kBoxOk;
  if (int answer = showWindowBox(request, parent)) return answer;
  return showSdlBox(request);
}

bool messageBoxOpen() { return g_box.window != nullptr; }

bool messageBoxAskedEnd() {
  std::lock_guard lock(state().mutex);
  return state().endAsked;
}

void setMessageBoxProvider(MessageBoxProvider provider) {
  std::lock_guard lock(state().mutex);
  state().provider = std::move(provider);
}

void queueMessageBoxAnswers(const std::vector<int>& answers) {
  std::lock_guard lock(state().mutex);
  loadAnswersFromEnvironment(state());
  state().answers.insert(state().answers.end(), answers.begin(), answers.end());
}

void setMessageBoxParent(WindowHandle window) {
  std::lock_guard lock(state().mutex);
  state().parent = window;
}

void showQueuedMessageBoxes() {
  // They were printed when raised; a program asked to end shows none of them.
  if (std::this_thread::get_id() != g_mainThread || endSignal() != 0) return;
  for (;;) {
    MessageBoxRequest r;
    {
      std::lock_guard lock(state().mutex);
      if (state().pending.empty()) return;
      r = std::move(state().pending.front());
      state().pending.pop_front();
    }
    showDesktopMessageBox(r);
  }
}

}  // namespace platform
