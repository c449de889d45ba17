// The after-load restore: ends jump mode, rebuilds the sprites' pictures, starts the endless sounds
// the replay recorded and sends the script to "load_lb".
#include "savedata/after_load.h"

#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_image.h"
#include "commands/text_sprite_commands.h"
#include "core/crc.h"
#include "display/engine_hooks.h"
#include "display/sprite_drawing.h"
#include "image/image.h"
#include "savedata/save_state.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/script_state.h"
#include "sound/sound_channel.h"
#include "sprite/anim_sprite.h"
#include "sprite/anim_stream.h"
#include "sprite/image_loading.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"

namespace {

constexpr int kRestoredSoundChannels = 10;  // the game's channels; voices and system sounds go on
constexpr int kSoundFadeInMs = 1000;

void deleteSprite(int n, SpriteSlot& slot) {
  slot.changeFlags = kChangeDelete;
  applySpriteChange(&n, &slot);
}

bool rebuildTextSprite(Sprite** front, SpriteSlot& slot) {
  useSlotTextFont(slot);
  const std::string text = spriteText(&slot);
  if (slot.textKind == kTextSpriteLog) return createLogTextSprite(front, text.c_str(), slot.textLines) != 0;
  return createStringSprite(front, &slot, text.c_str(), int(text.size()), slot.fontSize) != 0;
}

bool rebuildSwitchedSprite(Sprite** front, SpriteSlot& slot) {
  Sprite* f = *front;
  const int imageWidth = f->imageWidth, imageHeight = f->imageHeight;
  int w = imageWidth, h = imageHeight, kind = 1;
  Image* image = loadImage3(slot.name, pictureLoadSettings(slot), &w, &h, &kind);
  if (!image) return false;
  const bool built = buildSpriteFromImage(front, &image, 0, kind, int(f->attributes)) != 0;
  freeImage(&image);
  if (!built) return false;
  (*front)->imageWidth = imageWidth;
  (*front)->imageHeight = imageHeight;
  return true;
}

// An endless stream starts again from its first frame; one that plays once has played.
bool restartAnimation(int n, Sprite** front, SpriteSlot& slot) {
  AnimStream* s = findAnimStream(n);
  if (!s) return false;
  stopAnimStream(s);
  if (s->repeatCount > 0) {
    stopSpriteAnimStream(n);
    return false;
  }
  const int repeatCount = s->repeatCount, type = s->type, frameRate = s->frameRate;
  const std::string path = s->path.empty() ? std::string(slot.name) : s->path;
  const ImageLoadSettings effects = s->effects;
  s->reset();
  s->sprite = n;
  s->repeatCount = repeatCount;
  s->type = type;
  s->frameRate = frameRate;
  s->path = path;
  s->effects = effects;
  int w = 0, h = 0, hiRes = 0;
  if (!openAnimStream(n, path.c_str(), &w, &h, &hiRes) || !createSpriteTextured(front, w, h, 2)) {
    stopSpriteAnimStream(n);
    return false;
  }
  (*front)->scaleMode = hiRes;
  if ((s->type & 4) && !openMovieSprite(s, *front, &slot)) {
    stopSpriteAnimStream(n);
    return false;
  }
  s->startTime = getTime();
  startAnimThread(s);
  return true;
}

// The picture again at the cell the replay chose (a rebuild shows the first cell).
bool reloadImage(Sprite** front, SpriteSlot& slot) {
  const int cell = (*front)->cellIndex;
  if (!loadSpriteImage(slot.name, front, pictureLoadSettings(slot), (*front)->cellCode, int((*front)->attributes)))
    return false;
  setSpriteCell(front, front, cell, 1);
  return true;
}

// The page picture of getImgLog, drawn again from its page.
bool redrawLogPage(Sprite** front, const SpriteSlot& slot) {
  Image* picture = renderLogPageAt(uint8_t(slot.name[1]));
  return picture && buildLogPicture(front, &picture);
}

bool rebuildSprite(int n, Sprite** front, SpriteSlot& slot) {
  if (isTextSprite(slot)) return rebuildTextSprite(front, slot);
  const uint8_t kind = sourceKind(slot);
  if (kind & kSourceSwitched) return rebuildSwitchedSprite(front, slot);
  if (kind & kSourceAnimation) return restartAnimation(n, front, slot);
  if (kind & kSourceGroup) return true;
  if (kind & kSourceLog) return redrawLogPage(front, slot);
  return reloadImage(front, slot);
}

void reloadSprite(int n, int skipMessageLayer) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  // The buffer the commands last wrote is the one to rebuild: the back one while a swap was pending.
  // A setter's change alone (sp_xy, sp_a, sp_l...) still waits, since the replay ends before the
  // page's commit: the front takes it now, as the commit would, and the rebuild keeps it.
  if (slot.changeFlags & (kChangeImage | kChangeSwitch)) slot.bufferIndex ^= 1;
  else if (slot.changeFlags == kChangeProperty) applySpriteChange(&n, &slot);
  Sprite** front = frontSprite(n);
  Sprite** back = backSprite(n);
  if (!*front || (skipMessageLayer && ((*front)->attributes & kSpriteKindMask))) return;
  finishSpriteMotionMask(front, back, &slot, n);
  releaseSpriteTexture(back);
  if (slot.deleteAtEnd || (slot.changeFlags & kChangeDelete)) {
    deleteSprite(n, slot);
    return;
  }
  if (!*front || !rebuildSprite(n, front, slot)) {
    deleteSprite(n, slot);
    return;
  }
  // A rebuilt picture has lost the mask the replay put on its stand-in (a group keeps its own).
  const bool group = !isTextSprite(slot) && (sourceKind(slot) & kSourceGroup);
  if (slot.maskName[0] != '\0' && !group) loadTexture2(slot.maskName, front, slot.maskOffsetX, slot.maskOffsetY);
  allocSpriteBuffer(front, back, &slot, &n, (*front)->group);
}

// The endless sounds the replay recorded on their closed channels, with the loop points the script
// gave them, paused at their start when the replay paused them. A channel still open plays (or stays
// paused) as the restored state and the replay's commands left it.
void restartRecordedSounds() {
  for (int c = 0; c < kRestoredSoundChannels; ++c) {
    SoundChannel& ch = g_aSoundChannel[c];
    // Opening closes the channel, which empties its name and forgets the loop points: take them first.
    const std::string name = ch.getFileName();
    if (name.empty() || ch.loopsLeft > -1 || ch.pBuffer8) continue;
    const ScriptLoopPoints loop = ch.scriptLoop;
    const bool paused = ch.recordedPause;
    const int volume = ch.volumeFadeMs != 0 ? ch.volumeTarget.load() : ch.volume.load();
    const int pan = ch.panFadeMs != 0 ? ch.panTarget.load() : ch.pan.load();
    if (!ch.openSound(name.c_str(), 0, 0)) continue;
    ch.setVolume(volume, 0);
    ch.setPan(pan, 0);
    if (loop.set) ch.setScriptLoopPoints(loop);
    if (paused) ch.holdPaused(0, ch.startSample.load());
    else ch.playSound(0, kSoundFadeInMs, 0);
  }
}

}  // namespace

void reloadAllSprites(int skipMessageLayer) {
  // Deletes change the group maps: walk a copy of the membership.
  std::vector<int> members;
  for (const auto& group : g_mapSpriteChild)
    for (const auto& member : group.second) members.push_back(member.first);
  for (int n : members)
    if (n >= 0 && n < kSpriteCount) reloadSprite(n, skipMessageLayer);
}

void restoreAfterLoad() {
  g_aModeState[0] = g_aModeState[1] = 0;  // the auto word keeps its value
  g_nRestoreMode = 0;
  g_aModeState[3] = 0x41;
  reloadAllSprites(1);
  // The rebuilt text sprites set the sprite text's font each to its own.
  applyTextSpriteStyle();
  restartRecordedSounds();
  // The run goes on where the restore came, after the statement or text line that reached it, in
  // the running script ("load_lb" returns there), not at the next line of the start script.
  resumeAfterStatement();
  const uint32_t key = crc32_hash("load_lb");
  if (g_mapLabel.count(key)) g_nPendingLabel = key;
  g_nWindowVisible = 0;
}
