// The start-up prefetch: the scan of the start script's first lines for picture names, one decoding
// thread per picture, and the hand-over of the decoded pictures to the loads and the image cache.
#include "sprite/startup_prefetch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "display/main_window.h"
#include "image/image.h"
#include "platform/os/memory_info.h"
#include "platform/os/thread_start.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_slot.h"
#include "sprite/image_cache.h"

namespace {

// ---- The scan ----

bool isCommandStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Words after which the script waits or goes elsewhere: what follows is not shown next.
bool endsTheScan(std::string_view word) {
  for (std::string_view w : {"sleep", "eventWait", "eventWaitPT", "eventWaitDD", "eventWaitPD", "effect", "goto", "end"})
    if (word == w) return true;
  return false;
}

// The extensions of the files the picture loader reads (it tells the formats by their bytes).
bool hasPictureExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return ext == "png" || ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "tlg";
}

// The texts quoted in an argument text (' or "), Shift-JIS pairs stepped over; a "//" outside
// quotes starts a comment.
std::vector<std::string_view> quotedTexts(std::string_view args) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < args.size()) {
    const char c = args[i];
    if (c == '/' && i + 1 < args.size() && args[i + 1] == '/') break;
    if (c != '\'' && c != '"') {
      i += isSjisLead(c) ? 2 : 1;
      continue;
    }
    size_t end = i + 1;
    while (end < args.size() && args[end] != c) end += isSjisLead(args[end]) ? 2 : 1;
    if (end >= args.size()) break;  // an open quote names nothing whole
    out.push_back(args.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return out;
}

// A picture a load will take under exactly this name: a game file, and no "z/" variant to choose.
bool isStartupPicture(const std::string& name) {
  return !name.empty() && hasPictureExtension(name) && gameFileExists(name.c_str()) &&
         !gameFileExists(("z/" + name).c_str());
}

// ---- The decodes ----

struct StartupPicture {
  std::string name;
  uint64_t key = 0;
  std::thread worker;
  bool done = false;       // set last by the worker, under the lock
  Image* image = nullptr;  // null when the decode failed or passed the bound
};

struct Prefetch {
  std::mutex lock;
  std::condition_variable finished;
  std::vector<std::unique_ptr<StartupPicture>> pictures;
  uint64_t held = 0;   // bytes of the decoded pictures
  uint64_t bound = 0;

  ~Prefetch() {
    std::unique_lock g(lock);
    drop(g);
  }
  void waitAll(std::unique_lock<std::mutex>& g) {
    finished.wait(g, [this] { return std::all_of(pictures.begin(), pictures.end(), [](auto& p) { return p->done; }); });
  }
  // Waits for the picture's decode and ends its thread; its image stays in it.
  void join(std::unique_lock<std::mutex>& g, StartupPicture& p) {
    finished.wait(g, [&p] { return p.done; });
    // The worker's last step under the lock is over; it only leaves its thread now.
    if (p.worker.joinable()) p.worker.join();
  }
  void drop(std::unique_lock<std::mutex>& g) {
    for (auto& p : pictures) {
      join(g, *p);
      freeImage(&p->image);
    }
    pictures.clear();
    held = 0;
  }
};

Prefetch& startupPrefetch() {
  static Prefetch p;
  return p;
}

// True while a prefetch holds pictures: the loads ask nothing before one started.
std::atomic<bool> g_bPrefetching{false};

void decodeStartupPicture(StartupPicture* picture) {
  Image* image = nullptr;
  {
    const ReportsWithheld quiet;
    image = readGameImage(picture->name);
  }
  Prefetch& p = startupPrefetch();
  std::lock_guard g(p.lock);
  if (image) {
    const uint64_t bytes = 4ull * static_cast<uint32_t>(image->count);
    if (p.held + bytes > p.bound) freeImage(&image);
    else p.held += bytes;
  }
  picture->image = image;
  picture->done = true;
  p.finished.notify_all();
}

// Hands every picture to the cache; the caller holds the lock.
void settleLocked(std::unique_lock<std::mutex>& g) {
  Prefetch& p = startupPrefetch();
  for (auto& picture : p.pictures) {
    p.join(g, *picture);
    if (picture->image && !insertCacheImage(picture->key, picture->image)) freeImage(&picture->image);
    picture->image = nullptr;
  }
  p.pictures.clear();
  p.held = 0;
  g_bPrefetching.store(false);
}

}  // namespace

std::vector<std::string> findStartupPictures(const ScriptSlot& lines, size_t first) {
  std::vector<std::string> names;
  std::vector<uint64_t> keys;
  const size_t last = std::min(lines.size(), first + kStartupScanLines);
  for (size_t n = first; n < last; ++n) {
    const LineView line = lines[n];
    if (line.empty() || line[0].empty() || line[0][0] == '*' || isCommentLine(line[0])) continue;
    if (!isCommandStart(line[0][0])) break;  // a message: the script waits for the player there
    for (size_t s = 0; s < line.size(); s += 2) {
      if (endsTheScan(line[s])) return names;
      if (s + 1 >= line.size()) continue;
      for (std::string_view quoted : quotedTexts(line[s + 1])) {
        std::string name(quoted.substr(0, quoted.find('?')));
        const uint64_t key = crc64String(name.c_str());
        if (std::find(keys.begin(), keys.end(), key) != keys.end() || !isStartupPicture(name)) continue;
        names.push_back(std::move(name));
        keys.push_back(key);
        if (names.size() == kStartupPictures) return names;
      }
    }
  }
  return names;
}

uint64_t startupPrefetchBound() {
  const int budget = g_nCacheAutoSize ? chooseCacheBudget(platform::getAvailablePhysicalMemory(), g_nCacheMaxSize)
                                      : g_nCacheMaxSize;
  return budget > 0 ? std::min<uint64_t>(kStartupPrefetchBytes, static_cast<uint64_t>(budget)) : 0;
}

int startStartupPrefetch(const std::vector<std::string>& names, uint64_t byteBound) {
  endStartupPrefetch();
  if (byteBound == 0 || names.empty()) return 0;
  Prefetch& p = startupPrefetch();
  std::lock_guard g(p.lock);
  p.bound = byteBound;
  for (const std::string& name : names) {
    auto picture = std::make_unique<StartupPicture>();
    picture->name = name;
    picture->key = crc64String(name.c_str());
    p.pictures.push_back(std::move(picture));
  }
  // The workers wait for this lock before they record anything, so every slot exists first.
  for (auto& picture : p.pictures) {
    StartupPicture* pic = picture.get();
    if (!platform::startThread(pic->worker, [pic] { decodeStartupPicture(pic); }))
      pic->done = true;  // no thread to be had: the load decodes it
  }
  g_bPrefetching.store(true);
  return static_cast<int>(p.pictures.size());
}

Image* takeStartupPicture(uint64_t key) {
  if (!g_bPrefetching.load()) return nullptr;
  Prefetch& p = startupPrefetch();
  std::unique_lock g(p.lock);
  Image* image = nullptr;
  auto it = std::find_if(p.pictures.begin(), p.pictures.end(), [key](auto& picture) { return picture->key == key; });
  if (it != p.pictures.end()) {
    p.join(g, **it);
    image = (*it)->image;
    if (image) p.held -= 4ull * static_cast<uint32_t>(image->count);
    p.pictures.erase(it);
  }
  // The cache holds the rest from now on, under its own budget and order.
  settleLocked(g);
  return image;
}

void settleStartupPrefetch() {
  if (!g_bPrefetching.load()) return;
  std::unique_lock g(startupPrefetch().lock);
  settleLocked(g);
}

void waitStartupPrefetch() {
  Prefetch& p = startupPrefetch();
  std::unique_lock g(p.lock);
  p.waitAll(g);
}

void endStartupPrefetch() {
  Prefetch& p = startupPrefetch();
  std::unique_lock g(p.lock);
  p.drop(g);
  g_bPrefetching.store(false);
}
