// Every sprite and sound command in a scene of its own, each caught in its moment (a motion, a
// switch, a fade, a shake half-way; an effect or a font changed after the sprite was made; setters
// and pauses between two pages): what the scripts read back (every getter), what the mixer plays
// and the drawn frame are the same after a load in the same run, a push and pop, a load in a new
// process and a rollback to a page as they were without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/command_entry.h"
#include "commands/sound_commands.h"
#include "core/crc.h"
#include "display/engine_hooks.h"
#include "display/screen_effects.h"
#include "display/sprite_drawing.h"
#include "platform/os/clock.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sprite/anim_stream.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"
#include "support/process.h"
#include "support/sound_files.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The scenes.

// A scene names its sprites by the game's variables %s, %m and %d (each scene has numbers of its own)
// and its looks read the sprites 10 (%s), 11 (%m) and 12 (%d) it lists and the channels it lists.
struct Scene {
  std::string name;
  std::vector<std::string> covers;  // the commands whose state it holds
  std::string build;                // run at clock 0
  std::string between;              // run after build; in a rollback, between the first two pages
  std::vector<int> sprites, channels;
};

// A picture of cells for the setters (sp_l needs a grid), with a colour per cell.
const std::string kSheet = "sp %s, 'sheet.png', 0, 0x21 : sp_xy %s, 32, 24\n";
const std::string kPicture = "sp %s, 'a.png', 0, 0 : sp_xy %s, 32, 24\n";
// Motions of every kind on one sprite, for the commands that end some of them.
const std::string kMotions = kSheet +
                             "sp_c %s, 4, 0xFFFFFF\n"
                             "sp_ax %s, 50, 1000, 0, 0 : sp_ay %s, 36, 1000, 0, 0 : sp_aw %s, 200, 1000, 0, 0\n"
                             "sp_ah %s, 50, 1000, 0, 0 : sp_arx %s, 50, 1000, 0, 0 : sp_ary %s, 40, 1000, 0, 0\n"
                             "sp_arz %s, 90, 1000, 0, 0 : sp_aa %s, 60, 1000, 0, 0 : sp_al %s, 5, 1000, 0, 0\n"
                             "sp_ac %s, 0x2040FF, 1000, 0, 0\n";
const std::string kMasked = kPicture + "sp_mask %s, 'mask.png', 1, 100, 9, 2, -1 : sp_am %s, 1, 500, 1000, 0, 0\n";
const std::string kSwitch = kPicture + "draw\nsp_st %s, 'b.png', 0, 16, 12, 1000, 0\n";
const std::string kMusic = "sd 1, 'bgm.wav', 0, 0, 70, -30, 0, 0\n";

std::string picture(const std::string& lines) { return kSheet + lines + "\n"; }

std::vector<Scene> setterScenes() {
  // The setter, its value in the scene and the value it is given between the pages.
  const char* const setters[][3] = {
      {"sp_b", "2", "3"},         {"sp_o", "2", "-1"},
      {"sp_cxy", "0, 0", "2, 2"}, {"sp_x", "12.5", "40"},
      {"sp_y", "9.5", "30"},      {"sp_xy", "20, 15", "40, 30"},
      {"sp_a", "150", "100"},     {"sp_w", "150", "60"},
      {"sp_h", "80", "130"},      {"sp_wh", "120, 90", "70, 140"},
      {"sp_rx", "30", "60"},      {"sp_ry", "40", "20"},
      {"sp_rz", "30", "45"},      {"sp_rxyz", "10, 20, 30", "5, 5, 60"},
      {"sp_l", "3", "4"},         {"sp_c", "4, 0xE0A060", "7, 0x203040"},
  };
  std::vector<Scene> out;
  for (const auto& [command, first, then] : setters) {
    const std::string c = command;
    out.push_back({c, {c}, picture(c + " %s, " + first), c + " %s, " + then, {10}, {}});
  }
  out.push_back({"sp_ref", {"sp_ref"}, picture("draw\nsp_xy %s, 20, 10 : sp_ref %s"), "", {10}, {}});
  return out;
}

std::vector<Scene> motionScenes() {
  const char* const motions[][2] = {
      {"sp_ax", "50, 1000, 0, 0"},  {"sp_ay", "40, 1000, 0, 0"},           {"sp_axy", "50, 40, 1000, 0, 0"},
      {"sp_aa", "60, 1000, 0, 0"},  {"sp_axya", "50, 40, 60, 1000, 0, 0"}, {"sp_aw", "200, 1000, 0, 0"},
      {"sp_ah", "50, 1000, 0, 0"},  {"sp_awh", "150, 60, 1000, 0, 0"},     {"sp_arx", "60, 1000, 0, 0"},
      {"sp_ary", "60, 1000, 0, 0"}, {"sp_arz", "90, 1000, 0, 0"},          {"sp_arxyz", "30, 30, 90, 1000, 0, 0"},
      {"sp_al", "5, 1000, 0, 0"},   {"sp_ac", "0x2040FF, 1000, 0, 0"},
  };
  std::vector<Scene> out;
  for (const auto& [command, args] : motions) {
    const std::string c = command;
    const std::string colour = c == "sp_ac" ? "sp_c %s, 4, 0xFFFFFF\n" : "";
    out.push_back({c + " half-way", {c}, picture(colour + c + " %s, " + args), "", {10}, {}});
    // A motion on the way between two pages, which a rollback's run ends at once.
    out.push_back({c + " between pages", {c}, picture(colour), c + " %s, " + args, {10}, {}});
  }
  out.push_back({"sp_am half-way", {"sp_mask", "sp_am"}, kMasked, "", {10}, {}});
  return out;
}

std::vector<Scene> motionEndScenes() {
  const char* const ends[] = {"sp_aex",  "sp_aey",  "sp_aexy",   "sp_aew", "sp_aeh", "sp_aewh", "sp_aerx",
                              "sp_aery", "sp_aerz", "sp_aerxyz", "sp_aea", "sp_ael", "sp_aec",  "sp_ae"};
  std::vector<Scene> out;
  for (const char* e : ends) out.push_back({e, {e}, kMotions + e + " %s\n", "", {10}, {}});
  out.push_back({"sp_aem", {"sp_aem"}, kMasked + "sp_aem %s\n", "", {10}, {}});
  out.push_back({"sp_aes", {"sp_aes"}, kSwitch + "sp_aes %s\n", "", {10}, {}});
  return out;
}

// A load-time effect switched on for the picture and off after it was loaded (the picture keeps
// it), and one left on.
std::vector<Scene> effectScenes() {
  const char* const effects[][2] = {{"sp_neg", "1"},
                                    {"sp_gray", "1"},
                                    {"sp_rot", "1"},
                                    {"sp_bc", "40, 30"},
                                    {"sp_color", "60, -40, 20"},
                                    {"sp_hsl", "90, 40, 10"},
                                    {"sp_blur", "2, 1"},
                                    {"sp_mosaic", "3, 3"}};
  const char* const offs[] = {"0", "0", "0", "0, 0", "0, 0, 0", "0, 0, 0", "0, 0", "0, 0"};
  std::vector<Scene> out;
  for (size_t i = 0; i < std::size(effects); ++i) {
    const std::string c = effects[i][0], on = c + " %s, " + effects[i][1];
    out.push_back({c + " kept", {c}, on + "\n" + kPicture, "", {10}, {}});
    out.push_back(
        {c + " switched off after the load", {c}, on + "\n" + kPicture + c + " %s, " + offs[i] + "\n", "", {10}, {}});
  }
  out.push_back(
      {"sp_reload", {"sp_reload"}, kPicture + "draw\nsp_neg %s, 1 : sp_reload %s : sp_neg %s, 0\n", "", {10}, {}});
  return out;
}

std::vector<Scene> loadingScenes() {
  return {
      {"sp", {"sp"}, kPicture, "", {10}, {}},
      {"sp_cut", {"sp_cut"}, "sp_cut %s, 'sheet.png', 0, 0, 2, 3, 10, 7 : sp_xy %s, 30, 20\n", "", {10}, {}},
      {"sp_st half-way", {"sp_st"}, kSwitch, "", {10}, {}},
      {"sp_st half-way with a motion", {"sp_st"}, kSwitch + "sp_ax %s, 50, 1000, 0, 0\n", "", {10}, {}},
      {"sp_mask", {"sp_mask"}, kPicture + "sp_mask %s, 'mask.png', 1, 300, 9, 2, -1\n", "", {10}, {}},
      {"spg",
       {"spg", "sp_g"},
       "spg %s, 30, 20, 0 : sp_xy %s, 30, 24\nsp %m, 'a.png', 0, 0 : sp_g %m, %s : sp_cxy %m, 0, 0 : sp_xy %m, 5, 4\n",
       "sp_xy %m, 9, 2",
       {10, 11},
       {}},
      {"sp_d",
       {"sp_d", "sp_dx"},
       kPicture + "sp %m, 'b.png', 0, 0 : sp %d, 'b.png', 0, 0\ndraw\nsp_d %m : sp_dx %d, %d\n",
       "sp_d %s",
       {10, 11, 12},
       {}},
      {"sp_ani", {"sp_ani"}, "sp_ani %s, 'anim.mjpg', 0, 0, 0, 0, 0 : sp_xy %s, 32, 24\n", "", {10}, {}},
      {"ssp",
       {"ssp_set", "ssp"},
       "ssp_set 'Sans', 10, 0, 0xFFE0C0, 0, 0 : ssp %s, 'Ab', 0 : sp_xy %s, 32, 24\n"
       "ssp_set 'Sans', 14, 1, 0xFF0000, 0, 0\n",
       "",
       {10},
       {}},
      {"ssp_reset",
       {"ssp_reset"},
       "ssp_set 'Sans', 10, 0, 0xFFE0C0, 0, 0 : ssp %s, 'Ab', 0 : sp_xy %s, 32, 24\n"
       "ssp_set 'Sans', 14, 1, 0x40FF40, 0, 0 : ssp_reset %s\nssp_set 'Sans', 8, 0, 0xFF0000, 0, 0\n",
       "",
       {10},
       {}},
      {"ssp_draw", {"ssp_draw"}, kPicture + "ssp_draw %s, 'x', 0, 0\n", "", {10}, {}},
      {"logsp with ruby",
       {"logsp"},
       "ssp_set 'Sans', 12, 0, 0xC0FFC0, 0, 0 : logsp %s, '{窓/まど}を開けた', 0, 2 : sp_cxy %s, 0, 0 : sp_xy %s, 0, "
       "0\n"
       "ssp_set 'Sans', 14, 1, 0xFF0000, 0x00FF00, 0\n",
       "",
       {10},
       {}},
      {"logsp_reset",
       {"logsp_reset"},
       "ssp_set 'Sans', 12, 0, 0xC0FFC0, 0, 0 : logsp %s, '{窓/まど}を', 0, 2 : sp_cxy %s, 0, 0 : sp_xy %s, 0, 0\n"
       "ssp_set 'Sans', 10, 0, 0x40FF40, 0, 0 : logsp_reset %s\nssp_set 'Sans', 14, 1, 0xFF0000, 0, 0\n",
       "",
       {10},
       {}},
  };
}

std::vector<Scene> shakeAndScreenScenes() {
  std::vector<Scene> out = {
      {"sp_qx endless", {"sp_qx"}, kPicture + "sp_qx %s, 3, 300, 0, 0, 1, 0\n", "", {10}, {}},
      {"sp_qy counted, half-way", {"sp_qy"}, kPicture + "sp_qy %s, 2, 200, 4, 0, 0, 0\n", "", {10}, {}},
      {"sp_qx waiting out its delay", {"sp_qx"}, kPicture + "sp_qx %s, 3, 300, 0, 0, 1, 700\n", "", {10}, {}},
      {"sc_qx endless", {"sc_qx"}, kPicture + "sc_qx 1, 3, 300, 0, 0, 1, 0\n", "", {10}, {}},
      {"sc_qy counted, half-way", {"sc_qy"}, kPicture + "sc_qy 1, 2, 200, 4, 0, 0, 0\n", "", {10}, {}},
      {"sc_mb", {"sc_mb"}, kPicture + "sc_mb 1, 128 : sp_ax %s, 50, 1000, 0, 0\n", "", {10}, {}},
  };
  const char* const views[][2] = {{"sc_x", "10, 1000, 0, 0"},     {"sc_y", "8, 1000, 0, 0"},
                                  {"sc_xy", "10, 8, 1000, 0, 0"}, {"sc_w", "150, 1000, 0, 0"},
                                  {"sc_h", "150, 1000, 0, 0"},    {"sc_wh", "150, 120, 1000, 0, 0"}};
  for (const auto& [command, args] : views)
    out.push_back(
        {std::string(command) + " half-way", {command}, kPicture + command + " " + args + "\n", "", {10}, {}});
  return out;
}

std::vector<Scene> soundScenes() {
  const std::vector<int> one = {1};
  return {
      {"sd endless", {"sd_create", "sd"}, kMusic, "", {}, one},
      {"sd of three passes", {"sd"}, "sd 1, 'bgm.wav', 0, 0, 70, 20, 3, 0\n", "", {}, one},
      {"sd fading in, half-way", {"sd"}, "sd 1, 'bgm.wav', 1000, 0, 80, 0, 0, 0\n", "", {}, one},
      {"sd waiting out its delay", {"sd"}, "sd 1, 'se.wav', 0, 2000, 60, 20, 0, 0\n", "", {}, one},
      {"sd_load", {"sd_load"}, "sd_load 1, 'bgm.wav'\n", "", {}, one},
      {"sd_play", {"sd_play"}, "sd_load 1, 'bgm.wav' : sd_play 1, 0, 60, 10, 0, 0\n", "", {}, one},
      {"sd_pause",
       {"sd_pause", "sd_seekSample"},
       "sd 1, 'bgm.wav', 0, 0, 50, 10, 0, 0 : sd_pause 1, 1 : sd_seekSample 1, 30000\n",
       "",
       {},
       one},
      {"sd_pause at the first sample",
       {"sd_pause"},
       "sd 1, 'bgm.wav', 0, 0, 50, 10, 0, 0 : sd_pause 1, 1 : sd_seekSample 1, 0\n",
       "",
       {},
       one},
      {"sd_pause between pages", {"sd_pause"}, kMusic, "sd_pause 1, 1 : sd_seekSample 1, 20000", {}, one},
      {"sd_seekTime paused", {"sd_seekTime"}, kMusic + "sd_pause 1, 1 : sd_seekTime 1, 1500\n", "", {}, one},
      {"sd_stop", {"sd_stop"}, kMusic + "sd 2, 'se.wav', 0, 0, 70, 0, 0, 0 : sd_stop 2, 0, 0\n", "", {}, {1, 2}},
      {"sd_volume half-way", {"sd_volume"}, kMusic + "sd_volume 1, 40, 1000\n", "", {}, one},
      {"sd_volume and sd_panpot between pages",
       {"sd_volume", "sd_panpot"},
       kMusic,
       "sd_volume 1, 20, 0 : sd_panpot 1, -50, 0",
       {},
       one},
      {"sd_volume2", {"sd_volume2"}, kMusic + "sd_volume2 1, 30, 0\n", "", {}, one},
      {"sd_panpot half-way", {"sd_panpot"}, kMusic + "sd_panpot 1, 60, 1000\n", "", {}, one},
      {"sd_loopTime", {"sd_loopTime"}, kMusic + "sd_loopTime 1, 100, 200, 400\n", "", {}, one},
      {"sd_loopSample", {"sd_loopSample"}, kMusic + "sd_loopSample 1, 2205, 4410, 8820\n", "", {}, one},
  };
}

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = [] {
    std::vector<Scene> s;
    for (auto make :
         {loadingScenes, setterScenes, effectScenes, motionScenes, motionEndScenes, shakeAndScreenScenes, soundScenes})
      for (Scene& one : make()) s.push_back(std::move(one));
    return s;
  }();
  return all;
}

// Commands of the sprite and sound families that leave nothing of their own for a scene to hold.
const std::pair<const char*, const char*> kNoSceneState[] = {
    {"setPosition", "does nothing"},
    {"theora_create", "loads the movie plug-in; a movie's sprite is the sp_ani scene's"},
};

// The getters, as a script calls them for sprite or channel N (%0, %1 and $0 take the results).
struct Getter {
  const char* name;
  const char* call;
};
const Getter kSpriteGetters[] = {
    {"sp_exist", "sp_exist N, %0"},   {"sp_gxy", "sp_gxy N, 0, 0, %0, %1"},
    {"sp_ga", "sp_ga N, %0"},         {"sp_gwh", "sp_gwh N, %0, %1"},
    {"sp_gixy", "sp_gixy N, %0, %1"}, {"sp_giwh", "sp_giwh N, %0, %1"},
    {"sp_gsz", "sp_gsz N, %0, %1"},   {"sp_go", "sp_go N, %0"},
    {"sp_gcl", "sp_gcl N, %0"},       {"sp_gn", "sp_gn N, $0"},
    {"sp_alv", "sp_alv N, N, %0"},
};
// Where the decoder of a playing or paused channel has got to depends on the real time its thread had
// (it reads ahead): read only once the channel has stopped; a pause is read by where it goes on.
const Getter kSoundGetters[] = {
    {"sd_status", "sd_status N, %0"},       {"sd_getFile", "sd_getFile N, $0"},
    {"sd_totalTime", "sd_totalTime N, %0"}, {"sd_totalSample", "sd_totalSample N, %0"},
    {"sd_nowTime", "sd_nowTime N, %0"},     {"sd_nowSample", "sd_nowSample N, %0"},
};

bool inFamilies(const std::string& name) {
  for (const char* prefix : {"sp_", "ssp", "logsp", "sc_", "sd_"})
    if (name.rfind(prefix, 0) == 0) return true;
  return name == "sp" || name == "spg" || name == "sd" || name == "setPosition" || name == "theora_create";
}

// ---------------------------------------------------------------------------------------------
// What a game saw of each scene: one look per testMark, with the notes after it and the frame
// drawn last, and the reports made while the scene ran.

struct Look {
  std::string mark;
  std::vector<std::string> notes;
  std::vector<uint32_t> pixels;
};
struct SceneOutcome {
  std::vector<Look> looks;
  // Each report with the count of marks made before it.
  std::vector<std::pair<size_t, std::string>> reports;
};
using Outcome = std::map<size_t, SceneOutcome>;
Outcome s_seen;
size_t s_scene = 0;

// The games' clock only goes forward, as time does: a rollback's run passes the lines that set it
// again without taking it back. testTime ms sets it to ms unless it is later; testAdvance ms moves
// it on by ms.
uint32_t s_time = 0;
void setTime(uint32_t ms) {
  s_time = ms;
  const std::string text = std::to_string(ms);
  g_mapCommand.at(crc32_hash("testClock"))(text.c_str(), int(text.size()));
}
void bodyTestTime(ScriptContext c) {
  const uint32_t ms = uint32_t(g_scriptBinding.getInt(c, 1));
  if (ms > s_time) setTime(ms);
}
void bodyTestAdvance(ScriptContext c) { setTime(s_time + uint32_t(g_scriptBinding.getInt(c, 1))); }

// testScene k: what follows belongs to scene k.
void bodyTestScene(ScriptContext c) { s_scene = size_t(g_scriptBinding.getInt(c, 1)); }

void bodyTestMark(ScriptContext c) {
  const auto& frames = SpriteScriptTest::frames();
  s_seen[s_scene].looks.push_back(
      {g_scriptBinding.getString(c, 1), {}, frames.empty() ? std::vector<uint32_t>{} : frames.back().pixels});
}

void note(const std::string& line) {
  std::vector<Look>& looks = s_seen[s_scene].looks;
  if (looks.empty()) looks.push_back({"(no mark)", {}, {}});
  looks.back().notes.push_back(line);
}

// testSee 'what', values...: a getter's results.
void bodyTestSee(ScriptContext c) { note(joinedArguments(c)); }

// testSprite n: what the drawn buffer holds beyond the getters (turns, colour, blending, mask).
void bodyTestSprite(ScriptContext c) {
  const int n = g_scriptBinding.getInt(c, 1);
  const Sprite* s = *frontSprite(n);
  char line[300] = "none";
  if (s)
    std::snprintf(line, sizeof line, "x %g y %g w %g h %g turns %g,%g,%g alpha %d blend %d colour %d:%X mask %d,%d,%d",
                  s->x, s->y, s->scaleW * 100.0f, s->scaleH * 100.0f, s->rotX, s->rotY, s->rotZ, s->alpha, s->blendMode,
                  s->colorMode, s->color, s->maskValue[0], s->maskValue[1], s->maskMode);
  note("sprite " + std::to_string(n) + ": " + line);
}

// testChannel c, settled: the levels the mixer plays the channel at and what a save of it carries.
// Settled (every fade over by the clock): waits until the channel's thread has brought the mixer to
// the channel's own levels (for 10 s at most: a mixer that never gets there is the difference to
// show), and notes the mixer's volume and pan.
void bodyTestChannel(ScriptContext c) {
  const int n = g_scriptBinding.getInt(c, 1);
  const bool settled = g_scriptBinding.getInt(c, 2) != 0;
  SoundChannel& ch = g_aSoundChannel[n];
  std::string line = "channel " + std::to_string(n) + ":";
  std::lock_guard<std::recursive_mutex> hold(ch.levelLock);
  platform::AudioBuffer* buffer = ch.pBuffer8.get();
  if (!buffer) return note(line + " closed");
  const bool paused = ch.getStatus() == 1;
  line += " paused at " + (paused ? std::to_string(ch.resumeSample.load()) : std::string("-"));
  line += ", points " + std::to_string(ch.startSample.load()) + "," + std::to_string(ch.loopStartSample.load()) + "," +
          std::to_string(ch.loopEndSample.load());
  line += ", passes left " + std::to_string(ch.loopsLeft.load());
  if (settled) {
    int32_t volume = 0, pan = 0;
    auto levels = [&] {
      buffer->getVolume(&volume);
      buffer->getPan(&pan);
      const int want =
          soundLevelToVolume(ch.volume.load() * ch.volume2.load() / 100.0 * (ch.groupFactor.load() / 10000.0));
      return ch.volumeFadeMs.load() == 0 && ch.panFadeMs.load() == 0 && ch.volume2FadeMs.load() == 0 &&
             volume == want && pan == SoundChannel::calcDsPan(ch.pan.load());
    };
    // Paused or stopped, the thread steps no fade.
    for (int i = 0; i < 10000 && ch.state.load() == 0 && !levels(); ++i) {
      ch.levelLock.unlock();
      platform::sleepMs(1);
      ch.levelLock.lock();
    }
    // What a paused or stopped channel's mixer holds is not heard.
    if (ch.state.load() == 0) line += ", mixer " + std::to_string(volume) + " pan " + std::to_string(pan);
  }
  note(line);
}

// testSettle: waits until every movie has its first frame to show.
void bodyTestSettle(ScriptContext) {
  for (int n = 0; n < kSpriteCount; ++n) {
    AnimStream* s = findAnimStream(n);
    if (!s) continue;
    for (int i = 0; i < 5000 && s->staging.delivered.load() < 1 && s->state.load() != -1; ++i) platform::sleepMs(1);
  }
}

const std::vector<std::pair<const char*, CommandHandler>>& testCommands() {
  static const std::vector<std::pair<const char*, CommandHandler>> commands = {
      {"testTime", ownScriptEntry<bodyTestTime>},       {"testAdvance", ownScriptEntry<bodyTestAdvance>},
      {"testScene", ownScriptEntry<bodyTestScene>},     {"testMark", ownScriptEntry<bodyTestMark>},
      {"testSee", ownScriptEntry<bodyTestSee>},         {"testSprite", ownScriptEntry<bodyTestSprite>},
      {"testChannel", ownScriptEntry<bodyTestChannel>}, {"testSettle", ownScriptEntry<bodyTestSettle>}};
  return commands;
}

// ---------------------------------------------------------------------------------------------
// The games: every scene in turn in one game, each on a stretch of the clock of its own and with
// sprite numbers of its own (%s, its group's member %m, one to delete %d).

enum Way { kReference, kSameRun, kPushPop, kNewProcess, kRollback, kPopInWait };
const char* const kWayNames[] = {"without a way back",          "a load in the same run",
                                 "pushSave and popSave -1",     "a load in a new process",
                                 "popSave 1 back across pages", "popSave -1 in a page's wait"};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The lines without empty ones (an empty line ends a page), each ended by a line break.
std::string lines(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (!line.empty()) out += line + "\n";
  return out;
}

std::string clockAt(size_t k, int ms) { return "testTime " + std::to_string(k * 10000 + size_t(ms)) + "\n"; }
std::string slotOf(size_t k) { return std::to_string(k + 1); }

// The lines that read every getter of the scene's sprites and channels after a mark.
std::string looks(const Scene& s, const std::string& mark, bool settled) {
  std::string out =
      "testSettle : draw : testMark '" + mark + "'\ngetWindowVisible %0 : testSee 'getWindowVisible', %0\n";
  for (int n : s.sprites) {
    const std::string number = n == 10 ? "%s" : n == 11 ? "%m" : "%d";
    for (const Getter& g : kSpriteGetters) {
      const std::string call = replaceAll(g.call, "N", number);
      const std::string results = call.find("$0") != std::string::npos   ? "$0"
                                  : call.find("%1") != std::string::npos ? "%0, %1"
                                                                         : "%0";
      out += call + " : testSee '" + call + "', " + results + "\n";
    }
    out += "testSprite " + number + "\n";
  }
  for (int c : s.channels) {
    const std::string n = std::to_string(c);
    for (const Getter& g : kSoundGetters) {
      const std::string call = replaceAll(g.call, "N", n);
      const std::string result = call.find("$0") != std::string::npos ? "$0" : "%0";
      const bool place = std::string(g.name) == "sd_nowTime" || std::string(g.name) == "sd_nowSample";
      out += call + "\n";
      if (place) out += "sd_status " + n + ", %1\nif (%1 != 2) cal %0 = -1\n";
      out += "testSee '" + call + "', " + result + "\n";
    }
    out += "testChannel " + n + ", " + (settled ? "1" : "0") + "\n";
  }
  return out;
}

// Sets the scene's numbers and takes away what the scene before left.
std::string sceneStart(size_t k) {
  const std::string n = std::to_string(10 + 3 * k);
  return "testScene " + std::to_string(k) + "\ncal %s = " + n +
         " : cal %m = %s + 1 : cal %d = %s + 2 : cal %back = 0\n" + clockAt(k, 0) +
         "sp_dx 0, 999 : sd_stop 1, 0, 0 : sd_stop 2, 0, 0 : sd_volume2 1, 100, 0 : sd_volume2 2, 100, 0\n"
         "sc_mb 0, 0 : sc_xy 0, 0, 0, 0, 0 : sc_wh 100, 100, 0, 0, 0 : sc_qx 1, 0, 0, 0, 0, 0, 0 : sc_qy 1, 0, 0, 0, "
         "0, 0, 0\n"
         "ssp_set 'Sans', 10, 0, 0xFFFFFF, 0, 0\ndraw\n";
}

// Clock 0: the scene; 500: the moment of the save, looked at after the way back ("back"); 2500:
// every motion, fade and fade-in over ("end"). The reference saves the slots the new process loads.
std::string saveScene(const Scene& s, size_t k) {
  const std::string n = slotOf(k), back = "*back_" + std::to_string(k);
  return sceneStart(k) + "if (%way == 3) cal %back = 1 : " + replaceAll(clockAt(k, 500), "\n", "") + " : loadSave " +
         n + ", 1\n" + lines(s.build + "\n" + s.between) + "draw\n" + clockAt(k, 500) +
         "if (%way == 2) pushSave 0, ''\n"
         "if (%way != 2) clearSave : makeSave\n"
         "if (%way != 2) saveSave " +
         n +
         ", 1\n"
         "if (%back) goto " +
         back +
         "\n"
         "cal %back = 1\n"
         "if (%way == 1 || %way == 2) sp_dx 0, 999 : sd_stop 1, 0, 0 : sd_stop 2, 0, 0 : ssp_set 'Sans', 20, 1, 0xFF, "
         "0, 0\n"
         "if (%way == 1) loadSave " +
         n +
         ", 1\n"
         "if (%way == 2) popSave -1\n" +
         back + "\n" + looks(s, "back", false) + clockAt(k, 2500) + looks(s, "end", true);
}

// The log texts' layout fits the screen: 6 characters, room for ruby over the first line.
const char* const kGameStart =
    "int s, m, d, back, page, popped, stack_keep\nsd_create\nsetMessLog 4, 2, 12, 14, 0, 7\n";

std::string saveGame(Way way) {
  std::string game = "int way = " + std::to_string(int(way)) + "\n" + kGameStart;
  for (size_t k = 0; k < scenes().size(); ++k) game += saveScene(scenes()[k], k);
  return game + "end\n";
}

// Three pages a scene, each starting as docs/saving.md's page start does (a new stack a scene, the
// window shown); the scene before the first, its between lines before the second. In the third
// page's wait the game goes back once: to the second page (popSave 1), or to the third page's own
// start (popSave -1). Both visits of the page it goes back to look there.
std::string pageGame(Way way) {
  const int lookPage = way == kRollback ? 2 : 3;
  std::string game = "int way = " + std::to_string(int(way)) + "\n" + kGameStart +
                     "setMessCreate 200, 100 : setMessLine 0, 2 : setMessXY 200, 200\n"
                     "preMessGosub '*page_start' : sufMessGosub '*page_end'\n";
  std::string lookLabels, pageEnd = "*page_end\n";
  for (size_t k = 0; k < scenes().size(); ++k) {
    const Scene& s = scenes()[k];
    const std::string label = "*look_" + std::to_string(k);
    game += sceneStart(k) + "cal %stack_keep = 0 : cal %popped = 0 : cal %page = 0\n" + lines(s.build) + "draw\n" +
            "cal %page = 1\n一頁目。\n\n" + lines(s.between) + clockAt(k, 2500) + "cal %page = 2\n二頁目。\n\n" +
            "cal %page = 3\n三頁目。\n\n";
    pageEnd += "if (%page == " + std::to_string(lookPage) + " && %s == " + std::to_string(10 + 3 * k) + ") gosub " +
               label + "\n";
    // Sounds a rollback starts again fade in over a second: both visits look 3 s on (a whole number
    // of the shakes' periods).
    lookLabels += label + "\ntestAdvance 3000\n" + looks(s, "page " + std::to_string(lookPage), true) +
                  "testMark 'read'\nreturn\n";
  }
  return game + "end\n*page_start\ndraw3\npushSave %stack_keep, ''\ncal %stack_keep = 1\nsetWindowVisible 3\nreturn\n" +
         pageEnd + "if (%page == 3 && %popped == 0) cal %popped = 1 : popSave " + (way == kRollback ? "1" : "-1") +
         "\nclearMess2\nreturn\n" + lookLabels + "*load_lb\nreturn\n";
}

// ---------------------------------------------------------------------------------------------
// What differs between two looks at a scene: one item a getter or note, one the drawn frame, one a
// report that only the second game made.

std::string pixelDifferences(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
  if (before.size() != after.size()) return "frames of different sizes";
  int count = 0;
  std::ostringstream out;
  for (size_t i = 0; i < before.size(); ++i) {
    if (nearColour(before[i], after[i], 8)) continue;
    if (count++ < 3)
      out << " (" << i % 64 << "," << i / 64 << ") " << std::hex << (before[i] & 0xFFFFFF) << " -> "
          << (after[i] & 0xFFFFFF) << std::dec;
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ:" + out.str();
}

std::vector<std::string> differences(const SceneOutcome& before, const SceneOutcome& after) {
  std::vector<std::string> out;
  if (before.looks.size() != after.looks.size())
    out.push_back("looked " + std::to_string(before.looks.size()) + " times, then " +
                  std::to_string(after.looks.size()));
  for (size_t i = 0; i < std::min(before.looks.size(), after.looks.size()); ++i) {
    const Look &b = before.looks[i], &a = after.looks[i];
    for (size_t k = 0; k < std::max(b.notes.size(), a.notes.size()); ++k) {
      const std::string was = k < b.notes.size() ? b.notes[k] : "(none)",
                        is = k < a.notes.size() ? a.notes[k] : "(none)";
      if (was != is) out.push_back(b.mark + ": " + was + "  ->  " + is);
    }
    const std::string pixels = pixelDifferences(b.pixels, a.pixels);
    if (!pixels.empty()) out.push_back(b.mark + ": the drawn frame, " + pixels);
  }
  std::multiset<std::string> expected;
  for (const auto& [mark, text] : before.reports) expected.insert(text);
  for (const auto& [mark, text] : after.reports) {
    const auto known = expected.find(text);
    if (known != expected.end())
      expected.erase(known);
    else
      out.push_back("reported: " + replaceAll(text, "\n", " "));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// What comes back wrong today, by fault: the scenes ("" every scene), the ways back and what part of
// a difference shows it ("" anything). Remove a fault's line when its fix lands: a fault that shows
// nowhere any more fails the test, so the list cannot outlive its fixes.

struct KnownFault {
  const char* fault;
  std::vector<std::string> scenes;
  std::vector<Way> ways;
  const char* shows;
};

const std::vector<Way> kLoadsAndPops = {kSameRun, kPushPop, kNewProcess, kPopInWait};
const std::vector<Way> kEveryWay = {kSameRun, kPushPop, kNewProcess, kRollback, kPopInWait};

const std::vector<KnownFault>& knownFaults() {
  static const std::vector<KnownFault> faults = {
      {"a switch under way on the page a rollback goes back to ends on its old picture",
       {"sp_st half-way", "sp_st half-way with a motion"},
       {kRollback},
       ""},
      {"text ssp_draw wrote onto a picture is gone", {"ssp_draw"}, kEveryWay, ""},
      {"a channel opened by sd_load and not played is not saved", {"sd_load"}, kEveryWay, ""},
      {"motion blur (sc_mb) is not saved", {"sc_mb"}, {kNewProcess}, ""},
  };
  return faults;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end() ||
         std::find(names.begin(), names.end(), "") != names.end();
}

// The fault that excuses a difference of the scene after the way back, or none.
const KnownFault* excuse(const std::string& scene, Way way, const std::string& difference) {
  for (const KnownFault& f : knownFaults())
    if (listed(f.scenes, scene) && std::find(f.ways.begin(), f.ways.end(), way) != f.ways.end() &&
        difference.find(f.shows) != std::string::npos)
      return &f;
  return nullptr;
}

class SaveScenes : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    for (const auto& [name, entry] : testCommands()) g_mapCommand[crc32_hash(name)] = entry;
    g_pfnReportObserver = [](const std::string& text) {
      SceneOutcome& scene = s_seen[s_scene];
      scene.reports.push_back({scene.looks.size(), text});
    };
    writeFiles();
    saveFolder_ = dir_.path().string() + "/save/";
  }
  void TearDown() override {
    endGame();
    for (const auto& [name, entry] : testCommands()) g_mapCommand.erase(crc32_hash(name));
    g_szSaveFolder.clear();
    SpriteScriptTest::TearDown();
  }

  void writeFiles() {
    writePicture("a.png", 16, 12,
                 [](int x, int y) { return 0xFF000000u | uint32_t(x * 15) << 16 | uint32_t(y * 20) << 8 | 0x40u; });
    writePicture("b.png", 16, 12,
                 [](int x, int y) { return 0xFF000000u | uint32_t(200 - y * 12) << 16 | 0xA000u | uint32_t(x * 15); });
    // Three columns and two rows of 8 x 8 cells, each of its own colour.
    writePicture("sheet.png", 24, 16, [](int x, int y) {
      const uint32_t cell = uint32_t(x / 8 * 2 + y / 8);
      return 0xFF000000u | (cell * 40u + 30u) << 16 | (200u - cell * 30u) << 8 | (cell % 2 ? 220u : 40u);
    });
    writePicture("mask.png", 12, 10, [](int x, int) { return 0xFF000000u | 0x010101u * uint32_t(x * 23); });
    // An animation of one colour: it starts again from its first frame after a load, which looks the same.
    std::vector<moviewriter::Chunk> chunks;
    for (int i = 0; i < 2; ++i) {
      Image* image = moviewriter::solidImage(16, 16, 0x30C060);
      chunks.push_back(moviewriter::frameChunk(moviewriter::encodePng(image)));
      freeImage(&image);
    }
    chunks.push_back({"EOF ", ""});
    dir_.write("anim.mjpg", moviewriter::ownContainer({"MJPG", 400, 2, 16, 16}, "", moviewriter::chunkBytes(chunks)));
    auto tone = [](int i, int c) { return int16_t((i * 37 + c * 11) % 2000 - 1000); };
    // Longer than any game plays it, however busy the machine: no pass ends while it is looked at.
    dir_.write("bgm.wav", makeWave(2, 22050, 22050 * 30, tone));
    dir_.write("se.wav", makeWave(2, 22050, 22050, tone));
  }

  // What a game leaves in the process (sounds, stacks, pages) is gone before the next.
  void endGame() {
    platform::setClockSource(nullptr);
    clearPendingSounds();
    shutdownSound();
    clearBacklog();
    g_nLogCount = 0;
    g_strSaveStack.clear();
    g_strSaveSnapshot.clear();
    g_nSaveStackDepth = 0;
    g_nPendingLabel = 0;
    g_nSufMessLabel = 0;
    g_nPreMessLabel = 0;
  }

  Outcome play(const std::string& game) {
    endGame();
    g_szSaveFolder = saveFolder_;
    s_seen.clear();
    s_scene = 0;
    s_time = 0;
    // The sound's fades and delays read the clock the scripts set, as the sprites do.
    platform::setClockSource([] { return g_pfnGetTime(); });
    run(game);  // its boxes are reports the observer has seen
    platform::setClockSource(nullptr);
    return s_seen;
  }

  // Compares each scene's looks after the way back with those without it; prints what the known
  // faults still change.
  void compareEveryScene(Way way, const Outcome& before, const Outcome& after) {
    std::string unexpected, stillFailing, nowPassing;
    std::map<const KnownFault*, std::set<std::string>> seen;
    for (size_t k = 0; k < scenes().size(); ++k) {
      const std::string& name = scenes()[k].name;
      const auto b = before.find(k), a = after.find(k);
      for (const std::string& d :
           differences(b == before.end() ? SceneOutcome{} : b->second, a == after.end() ? SceneOutcome{} : a->second)) {
        const KnownFault* f = excuse(name, way, d);
        (f ? stillFailing : unexpected) += name + ": " + d + "\n";
        if (f) seen[f].insert(name);
      }
    }
    for (const KnownFault& f : knownFaults()) {
      if (std::find(f.ways.begin(), f.ways.end(), way) == f.ways.end()) continue;
      for (const std::string& scene : f.scenes)
        if (scene.empty() ? seen[&f].empty() : !seen[&f].count(scene))
          nowPassing += std::string(f.fault) + (scene.empty() ? "" : " (" + scene + ")") + "\n";
    }
    std::printf("Known faults still showing after %s:\n%s", kWayNames[way], stillFailing.c_str());
    EXPECT_EQ(unexpected, "") << "what came back different after " << kWayNames[way];
    EXPECT_EQ(nowPassing, "") << "these come back right after " << kWayNames[way]
                              << " now: take them off the known faults";
  }

  // Each visit makes two marks: its look and the end of its reading.
  void compareVisits(Way way) {
    Outcome before, after;
    for (auto& [k, scene] : play(pageGame(way))) {
      for (size_t i = 0; i < scene.looks.size(); ++i) (i < 2 ? before : after)[k].looks.push_back(scene.looks[i]);
      for (const auto& report : scene.reports) (report.first < 2 ? before : after)[k].reports.push_back(report);
    }
    compareEveryScene(way, before, after);
  }

  void compareWithReference(Way way) { compareEveryScene(way, play(saveGame(kReference)), play(saveGame(way))); }

  std::string saveFolder_;
};

// The looks of a game as lines of text, for the new process to hand back.
std::string lookLines(const Outcome& o) {
  std::ostringstream out;
  for (const auto& [k, scene] : o) {
    out << "scene " << k << "\n";
    for (const auto& [mark, text] : scene.reports)
      out << "report " << mark << " " << replaceAll(text, "\n", " ") << "\n";
    for (const Look& l : scene.looks) {
      out << "mark " << l.mark << "\n";
      for (const std::string& n : l.notes) out << "note " << n << "\n";
      out << "pixels" << std::hex;
      for (uint32_t p : l.pixels) out << " " << p;
      out << std::dec << "\n";
    }
  }
  return out.str();
}

Outcome readLookLines(const std::string& text) {
  Outcome o;
  std::istringstream in(text);
  std::string line;
  SceneOutcome* scene = nullptr;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "scene") scene = &o[std::stoul(value)];
    if (!scene) continue;
    if (key == "report") {
      const size_t space2 = value.find(' ');
      scene->reports.push_back({std::stoul(value.substr(0, space2)), value.substr(space2 + 1)});
    }
    if (key == "mark") scene->looks.push_back({value, {}, {}});
    if (scene->looks.empty()) continue;
    if (key == "note") scene->looks.back().notes.push_back(value);
    if (key == "pixels") {
      std::istringstream hex(value);
      for (uint32_t p = 0; hex >> std::hex >> p;) scene->looks.back().pixels.push_back(p);
    }
  }
  return o;
}

}  // namespace

// A sprite or sound command added later without a scene (or a getter without its place among the
// looks) fails here, so no state can be left out of the round trips.
TEST_F(SaveScenes, EverySpriteAndSoundCommandHasAScene) {
  std::set<std::string> covered, getters;
  for (const Scene& s : scenes()) covered.insert(s.covers.begin(), s.covers.end());
  for (const auto& [name, why] : kNoSceneState) covered.insert(name);
  for (const Getter& g : kSpriteGetters) getters.insert(g.name);
  for (const Getter& g : kSoundGetters) getters.insert(g.name);
  size_t count = 0, family = 0;
  const CommandEntry* table = commandTable(&count);
  std::string missing;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = table[i].name;
    if (!inFamilies(name)) continue;
    ++family;
    const bool getter = table[i].luaResults > 0;
    if (getter ? !getters.count(name) : !covered.count(name))
      missing += name + (getter ? " (a getter no look reads)\n" : " (no scene)\n");
  }
  EXPECT_EQ(missing, "");
  EXPECT_GT(family, 100u) << "the families were not found in the command table";
}

TEST_F(SaveScenes, ALoadInTheSameRunGivesEverySceneBack) { compareWithReference(kSameRun); }

TEST_F(SaveScenes, APushAndAPopGiveEverySceneBack) { compareWithReference(kPushPop); }

// Each scene's page looks the same when the game has gone back to it, as the first time.
TEST_F(SaveScenes, ARollbackToAPageGivesEverySceneBack) { compareVisits(kRollback); }

TEST_F(SaveScenes, APopInAPagesWaitGivesEverySceneBack) { compareVisits(kPopInWait); }

// The slots the reference saves are loaded by another run of this program.
TEST_F(SaveScenes, ALoadInANewProcessGivesEverySceneBack) {
  const Outcome before = play(saveGame(kReference));
  std::vector<std::string> environment{"ENGINE_TEST_SAVE_SCENES=" + saveFolder_};
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  const ProcessResult r =
      runProcess("/proc/self/exe", {"--gtest_filter=SaveScenes.LoadsTheSlotsInItsOwnProcess"}, 600000, &environment);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  const Outcome after = readLookLines(TempDir::read(saveFolder_ + "looks.txt"));
  ASSERT_GE(after.size(), scenes().size()) << r.output;
  compareEveryScene(kNewProcess, before, after);
}

// The new process of the test above.
TEST_F(SaveScenes, LoadsTheSlotsInItsOwnProcess) {
  const char* folder = std::getenv("ENGINE_TEST_SAVE_SCENES");
  if (!folder) GTEST_SKIP() << "runs only in the process the test above starts";
  saveFolder_ = folder;
  // A load that lands where the game loads again would go round for ever: the budget ends it.
  g_scriptRunLimits.statementBudget = 2000000;
  std::ofstream out(saveFolder_ + "looks.txt");
  out << lookLines(play(saveGame(kNewProcess)));
  g_scriptRunLimits = {};
  ASSERT_TRUE(out.good());
}
