// SDL message boxes with UTF-8 texts, and the printing provider for headless runs and tests.
#include "platform/ui/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/os/text_encoding.h"
#include "platform/window/end_signals.h"

namespace platform {
namespace {

// Static construction runs on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

struct BoxState {
  std::mutex mutex;
  MessageBoxProvider provider;
  std::deque<int> answers;
  std::deque<MessageBoxRequest> pending;  // raised on other threads, shown by the main thread
  SDL_Window* parent = nullptr;
  bool answersLoaded = false;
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

const char* answerName(int a) {
  switch (a) {
    case kBoxYes: return "Yes";
    case kBoxNo: return "No";
    case kBoxCancel: return "Cancel";
    default: return "OK";
  }
}

// The printing provider: the box on standard error, the next scripted answer or the default.
int printBox(const MessageBoxRequest& r) {
  BoxState& s = state();
  int answer = 0;
  {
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
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
  return answer;
}

int showSdlBox(const MessageBoxRequest& r, SDL_Window* parent) {
  std::string title = sjisToUtf8(r.title), text = sjisToUtf8(r.text);
  bool custom = !r.yesText.empty() && !r.noText.empty();
  std::string yes = custom ? sjisToUtf8(r.yesText) : "Yes", no = custom ? sjisToUtf8(r.noText) : "No";
  SDL_MessageBoxButtonData buttons[3];
  int count = 0;
  const int enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, esc = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (r.buttons) {
    case BoxButtons::Ok:
      buttons[count++] = {enter | esc, kBoxOk, "OK"};
      break;
    case BoxButtons::YesNo:
      buttons[count++] = {enter, kBoxYes, yes.c_str()};
      buttons[count++] = {esc, kBoxNo, no.c_str()};
      break;
    case BoxButtons::YesNoCancel:
      buttons[count++] = {enter, kBoxYes, yes.c_str()};
      buttons[count++] = {0, kBoxNo, no.c_str()};
      buttons[count++] = {esc, kBoxCancel, "Cancel"};
      break;
  }
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  flags |= r.icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
           : r.icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
  // Over the main window only when it is larger than 320x240; else where the system puts it.
  if (parent) {
    int w = 0, h = 0;
    SDL_GetWindowSize(parent, &w, &h);
    if (w <= 320 || h <= 240) parent = nullptr;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);  // visible over a full-screen game
  SDL_MessageBoxData data{flags, parent, title.c_str(), text.c_str(), count, buttons, nullptr};
  int pressed = 0;
  int shown;
  {
    // The box's own loop reads no quit: a signal meanwhile ends the program from its watcher.
    ModalWait wait;
    shown = SDL_ShowMessageBox(&data, &pressed);
  }
  if (shown != 0 || !allowed(r, pressed)) return printBox(r);
  return pressed;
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
  SDL_Window* parent;
  {
    std::lock_guard lock(s.mutex);
    provider = s.provider;
    parent = s.parent;
  }
  if (provider) {
    int a = provider(request);
    return allowed(request, a) ? a : defaultAnswer(request);
  }
  if (messageBoxesHeadless() || endingBySignal()) return printBox(request);
  if (std::this_thread::get_id() != g_mainThread) {
    // Only the main thread touches windows: print now, show later from the message pump.
    int a = printBox(request);
    std::lock_guard lock(s.mutex);
    s.pending.push_back(request);
    return a;
  }
  return showSdlBox(request, parent);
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

void setMessageBoxParent(void* sdlWindow) {
  std::lock_guard lock(state().mutex);
  state().parent = static_cast<SDL_Window*>(sdlWindow);
}

void showQueuedMessageBoxes() {
  if (std::this_thread::get_id() != g_mainThread) return;
  for (;;) {
    MessageBoxRequest r;
    SDL_Window* parent;
    {
      std::lock_guard lock(state().mutex);
      if (state().pending.empty()) return;
      r = std::move(state().pending.front());
      state().pending.pop_front();
      parent = state().parent;
    }
    showSdlBox(r, parent);
  }
}

}  // namespace platform
