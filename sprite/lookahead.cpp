// The lookahead scan over the script lines, the per-image worker threads that decode into the image
// cache, and the driver thread that runs the whole scan during an effect.
#include "sprite/lookahead.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "core/convert.h"
#include "core/cpu_dispatch.h"
#include "core/crc.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/input.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/clock.h"
#include "platform/os/thread_start.h"
#include "platform/ui/message_box.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"
#include "sprite/image_cache.h"
#include "sprite/startup_prefetch.h"

LookaheadMap g_mapLookaheadImage;
LookaheadMap g_mapLookaheadCharacter;
LookaheadMap g_mapLookaheadStop;
std::atomic<int> g_nEffectThreadState{0};
std::thread g_hEffectThread;

namespace {

constexpr int kGameScriptSlot = 2;

// Set at the end of the run: the driver starts no more workers.
std::atomic<bool> g_bLookaheadAbort{false};

// One worker's place: the worker writes only image and, last, clears running.
struct WorkerSlot {
  std::atomic<bool> running{false};
  std::thread thread;
  std::string name;    // after the high-resolution rule
  uint64_t key = 0;    // CRC-64 of name
  std::string wanted;  // the path as the script names it
  Image* image = nullptr;
};

void lookaheadThread(WorkerSlot* slot) {
  slot->image = readGameImage(slot->name);
  slot->running.store(false, std::memory_order_release);
}

// The cache takes the finished worker's image; a difference image queues its base picture.
void storeLookaheadImage(WorkerSlot& slot, LookaheadMap* baseSet) {
  if (slot.thread.joinable()) slot.thread.join();
  Image* image = slot.image;
  slot.image = nullptr;
  if (!image) return;
  std::string base;
  if (image->name[0] != '\0' && image->mode != 4) {
    base = slot.wanted;
    if (!cutFileName(base)) base.clear();
    base += image->name;
    toSlashPath(base);
  }
  if (!insertCacheImage(slot.key, image)) freeImage(&image);
  if (!base.empty() && baseSet) {
    const uint32_t k = crc32_hash(base.c_str());
    if (k != 0) (*baseSet)[k] = base;
  }
}

bool before(uint32_t now, uint32_t deadline) { return platform::timeDiff(deadline, now) > 0; }

// An idle slot: slot 0 when idle, else the first idle one found looking over the slots every
// millisecond; until the deadline the last slot stays unused, leaving its processor to the drawing
// thread. Each look takes in every slot: one slot a millisecond would start at most one decode a
// millisecond, fewer than eight workers finish.
size_t findIdleSlot(std::vector<std::unique_ptr<WorkerSlot>>& slots, uint32_t deadline) {
  if (!slots[0]->running.load(std::memory_order_acquire)) return 0;
  const size_t W = slots.size();
  for (;;) {
    const size_t cycle = (deadline != 0 && W >= 2 && before(getTime(), deadline)) ? W - 1 : W;
    for (size_t i = 0; i < cycle; ++i)
      if (!slots[i]->running.load(std::memory_order_acquire)) return i;
    platform::sleepMs(1);
  }
}

std::string argumentText(const LineView& line) {
  if (line.size() < 2) return {};
  const std::string_view args = line[1];
  size_t start = 0;
  while (start < args.size() && (args[start] == ' ' || args[start] == '\t')) ++start;
  return std::string(args.substr(start));
}

// The image path a command's argument text names through its substitution.
std::string derivePath(const std::string& args, const std::string& expression) {
  std::string path = regexSubstitute(args, expression.c_str());
  return toSlashPath(path);
}

void addPath(LookaheadMap& set, const std::string& path) {
  const uint32_t k = crc32_hash(path.c_str());
  if (k != 0) set[k] = path;
}

bool isSpeakerLine(std::string_view text) {
  return text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0x81 && static_cast<uint8_t>(text[1]) == 0x79;
}

bool isClosingBracket(std::string_view text, size_t i) {
  return i + 1 < text.size() && static_cast<uint8_t>(text[i]) == 0x81 && static_cast<uint8_t>(text[i + 1]) == 0x7A;
}

// A speaker line: after the first ',', the next ',' or "】" takes the three characters two bytes
// after that first ','. Three characters the line does not have end the scan instead.
void scanSpeakerLine(std::string_view text, LookaheadMap& wanted, std::string& character) {
  size_t firstComma = std::string::npos;
  for (size_t i = 2; i < text.size();) {
    const bool closing = isClosingBracket(text, i);
    if (firstComma != std::string::npos && (text[i] == ',' || closing)) {
      const size_t digits = firstComma + 2;
      if (digits + 3 <= text.size()) makeLookaheadVariant(wanted, std::string(text.substr(digits, 3)), character);
      return;
    }
    if (text[i] == ',') firstComma = i;
    i += isSjisLead(text[i]) ? 2 : 1;
  }
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void makeLookaheadVariant(LookaheadMap& wanted, const std::string& digits, std::string& image) {
  const int n = atoi10(digits.substr(0, 3).c_str());
  if (n % 300 >= 100) return;
  if (image.size() < 7) return;
  char& variant = image[image.size() - 5];
  if (variant != 'M' && variant != 'L') return;
  variant = 'S';
  image[6] = 'S';
  addPath(wanted, image);
}

std::string voicePath(const std::string& name) {
  // The folder takes characters 2 to 4: a shorter name has none to give.
  if (name.size() < 4 || name.size() > 20) return {};
  return "vo/" + name.substr(1, 3) + "/" + name + ".ogg";
}

void prefetchSpeakerVoices() {
  if (g_vecScript.size() <= kGameScriptSlot) return;
  const ScriptSlot& lines = g_vecScript[kGameScriptSlot];
  const int from = std::max(0, lookaheadStartLine());
  // Voices of the line now running stay: its page may still play them.
  g_mapSoundCache.dropPassed({g_idSlot2Script, from - 1});
  size_t n = static_cast<size_t>(from);
  auto prefetch = [&n](const std::string& field) {
    const std::string path = voicePath(field);
    if (!path.empty()) preloadSound(path.c_str(), {g_idSlot2Script, static_cast<int>(n)});
  };
  for (; n < lines.size(); ++n) {
    const LineView line = lines[n];
    if (line.empty() || line[0].empty() || line[0][0] == '*' || isAsciiLetter(line[0][0]) || isCommentLine(line[0]))
      continue;
    const std::string_view text = line[0];
    if (!isSpeakerLine(text)) return;
    size_t lastComma = std::string::npos;
    for (size_t i = 2; i < text.size();) {
      if (isClosingBracket(text, i)) {
        if (lastComma == std::string::npos) break;
        prefetch(std::string(text.substr(lastComma + 1, i - lastComma - 1)));
        return;
      }
      if (text[i] == ',') {
        if (lastComma != std::string::npos) prefetch(std::string(text.substr(lastComma + 1, i - lastComma - 1)));
        lastComma = i;
      }
      i += isSjisLead(text[i]) ? 2 : 1;
    }
  }
}

int lookaheadStartLine() {
  if (g_nCallDepth > 0 && !g_vecCallStack.empty()) return g_vecCallStack.front().resumeLine + 1;
  return g_nScriptLine + 1;
}

void runLookaheadWorkers(const LookaheadMap& set, LookaheadMap* baseSet, uint32_t deadline) {
  if (set.empty()) return;
  const int W = std::max(1, g_nCpuCount);
  std::vector<std::unique_ptr<WorkerSlot>> slots;
  for (int i = 0; i < W; ++i) slots.push_back(std::make_unique<WorkerSlot>());
  for (const auto& entry : set) {
    if (g_bLookaheadAbort.load()) break;
    WorkerSlot& slot = *slots[findIdleSlot(slots, deadline)];
    storeLookaheadImage(slot, baseSet);
    slot.wanted = entry.second;
    if (needCacheImage(entry.second.c_str(), &slot.name, &slot.key)) {
      slot.running.store(true);
      // Without a thread to be had the image is decoded here, as on a machine of one processor.
      platform::startThreadOrRun(slot.thread, [&slot] { lookaheadThread(&slot); });
    }
  }
  for (auto& slot : slots) {
    while (slot->running.load(std::memory_order_acquire)) platform::sleepMs(1);
    storeLookaheadImage(*slot, baseSet);
  }
}

void lookahead(uint32_t deadline) {
  // The start-up pictures join the cache first: the trim then keeps those wanted, and they are not
  // decoded twice.
  settleStartupPrefetch();
  if (g_vecScript.size() <= kGameScriptSlot) return;
  const ScriptSlot& lines = g_vecScript[kGameScriptSlot];
  LookaheadMap wanted, bases;
  std::string character;
  for (size_t n = static_cast<size_t>(std::max(0, lookaheadStartLine())); n < lines.size(); ++n) {
    const LineView line = lines[n];
    if (line.empty() || line[0].empty() || line[0][0] == '*') continue;
    const std::string_view first = line[0];
    if (isSpeakerLine(first)) {
      if (!character.empty() && first.size() > 2) scanSpeakerLine(first, wanted, character);
      continue;
    }
    if (!isAsciiLetter(first[0])) continue;
    const uint32_t word = crc32_hash(std::string(first).c_str());
    const std::string args = argumentText(line);
    auto image = g_mapLookaheadImage.find(word);
    if (image != g_mapLookaheadImage.end()) {
      const std::string path = derivePath(args, image->second);
      if (g_mapLookaheadStop.count(crc32_hash(path.c_str()))) break;
      addPath(wanted, path);
    }
    auto face = g_mapLookaheadCharacter.find(word);
    if (face != g_mapLookaheadCharacter.end()) {
      if (args.size() <= 8) {
        character.clear();
      } else {
        const std::string path = derivePath(args, face->second);
        addPath(wanted, path);
        character = path.size() >= 64 ? std::string() : path;
      }
    }
  }
  for (const auto& stop : g_mapLookaheadStop) addPath(wanted, stop.second);
  std::vector<std::string> keep;
  keep.reserve(wanted.size());
  for (const auto& w : wanted) keep.push_back(w.second);
  trimCacheImage(keep);
  runLookaheadWorkers(wanted, &bases, deadline);
  LookaheadMap discarded;
  runLookaheadWorkers(bases, &discarded, deadline);
}

bool startLookaheadDriver(uint32_t deadline) {
  finishLookaheadDriver();
  g_nEffectThreadState.store(1);
  const bool started = platform::startThread(g_hEffectThread, [deadline] {
    lookahead(deadline);
    g_nEffectThreadState.store(-1);
  });
  if (!started) g_nEffectThreadState.store(0);
  return started;
}

bool lookaheadDriverExists() { return g_hEffectThread.joinable(); }

void finishLookaheadDriver() {
  if (g_hEffectThread.joinable()) g_hEffectThread.join();
  g_nEffectThreadState.store(0);
}

int waitLookaheadDriver() {
  if (!lookaheadDriverExists()) return 1;
  while (g_nEffectThreadState.load() != -1) {
    platform::sleepMs(1);
    if (!pumpMessage(g_pMsg)) {
      g_bEndScript = 1;
      return 0;
    }
    platform::showQueuedMessageBoxes();
  }
  finishLookaheadDriver();
  return 1;
}

void endLookahead() {
  g_bLookaheadAbort.store(true);
  finishLookaheadDriver();
  endStartupPrefetch();
  g_bLookaheadAbort.store(false);
  g_mapLookaheadImage.clear();
  g_mapLookaheadCharacter.clear();
  g_mapLookaheadStop.clear();
}
