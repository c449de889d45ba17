// The sprite loading commands. They write the back buffer and the slot's change flags; the next
// commit shows the result.
#include "commands/sprite_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/sprite_args.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "sprite/image_loading.h"

namespace {

void setClip(SpriteSlot& slot, int x, int y, int w, int h) {
  slot.clipX = x;
  slot.clipY = y;
  slot.clipW = w;
  slot.clipH = h;
}

// The rectangle has to be in the slot before loadSprite runs: the loader gets no clip arguments,
// only the slot. All script arguments are read before the slot is touched.
void loadWithClip(ScriptContext c, int n, int x, int y, int w, int h) {
  SpriteSlot& slot = g_aSpriteSlot[n];
  const std::string path = g_scriptBinding.getString(c, 2);
  const int kind = g_scriptBinding.getInt(c, 3);
  const int cellCode = g_scriptBinding.getInt(c, 4);
  setClip(slot, x, y, w, h);
  loadSprite(&n, &slot, path.c_str(), kind, cellCode);
}

// A group made again starts empty. Its old members go at once: outside every group the commit
// would never reach them again, so a new image, a change or a delete of their numbers would never
// take effect.
void deleteGroupMembers(int group) {
  // A number that was never a group has no entry, and looking it up with find does not create one.
  auto g = g_mapSpriteChild.find(group);
  if (g == g_mapSpriteChild.end()) return;
  std::vector<int> members;
  // The member numbers are copied out first, so that no iterator into the group's map is live
  // while the deletes below run. The group's own number is left out.
  for (const auto& member : g->second)
    if (member.first != group) members.push_back(member.first);
  for (int m : members) {
    // Groups nested in a circle: the group sprite itself must not go with a member.
    const std::vector<int> doomed = collectSpriteDeletion(m);
    if (std::find(doomed.begin(), doomed.end(), group) != doomed.end()) continue;
    // This assigns rather than ORs: whatever else was pending for the member is dropped, and the
    // delete is the one change applied.
    g_aSpriteSlot[m].changeFlags = kChangeDelete;
    applySpriteChangeNow(&m, &g_aSpriteSlot[m]);
  }
}

}  // namespace

void bodySp(ScriptContext c) {
  setErrorCmd("sp");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  loadWithClip(c, n, 0, 0, 0, 0);
}

void bodySpCut(ScriptContext c) {
  setErrorCmd("sp_cut");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  loadWithClip(c, n, g_scriptBinding.getInt(c, 5), g_scriptBinding.getInt(c, 6), g_scriptBinding.getInt(c, 7),
               g_scriptBinding.getInt(c, 8));
}

// The image goes through switchSpriteImage, not loadSprite, and the slot's clip rectangle is not
// touched here.
void bodySpSt(ScriptContext c) {
  setErrorCmd("sp_st");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  const std::string path = g_scriptBinding.getString(c, 2);
  switchSpriteImage(&n, path.c_str(), g_scriptBinding.getInt(c, 3), g_scriptBinding.getInt(c, 4),
                    g_scriptBinding.getInt(c, 5), g_scriptBinding.getInt(c, 6), g_scriptBinding.getInt(c, 7));
}

void bodySpReload(ScriptContext c) {
  setErrorCmd("sp_reload");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  const Sprite* b0 = *spriteBuffer(n, 0);
  // Without an image in buffer 0 there are no attributes or cell code to reload with, and a sprite
  // on its way out is not brought back.
  if (!b0 || slot.deleteAtEnd || (slot.changeFlags & kChangeDelete)) return;
  // A copy, because loadSprite is handed the slot that holds the name; the path must not change
  // under it.
  const std::string name = slot.name;
  const int attributes = static_cast<int>(b0->attributes);
  switch (sourceKind(slot)) {
    case kSourceSwitched:
      // A cross-fade time and a delay of 0 are passed, whatever times the first switch used.
      switchSpriteImage(&n, name.c_str(), attributes, b0->imageWidth, b0->imageHeight, 0, 0);
      break;
    case kSourceAnimation:
      break;
    default:
      loadSprite(&n, &slot, name.c_str(), attributes, b0->cellCode);
      break;
  }
}

void bodySpMask(ScriptContext c) {
  setErrorCmd("sp_mask");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  // The mask goes on the image that is waiting for its commit if there is one, else on the one
  // shown.
  Sprite** buffer = checkedWorking(n);
  if (!buffer) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  std::string path = g_scriptBinding.getString(c, 2);
  const int value0 = g_scriptBinding.getInt(c, 3);
  const int value1 = g_scriptBinding.getInt(c, 4);
  // The script counts modes from one. Subtracting 1 and keeping nine bits turns 1 into 0 and 3
  // into 2, while 0 wraps to 511.
  const int modePlusOne = g_scriptBinding.getInt(c, 5);
  // The offsets and the mask name stay in the slot even if the texture fails to load; the buffer's
  // mask values and mode change only after a successful load.
  slot.maskOffsetX = g_scriptBinding.getInt(c, 6);
  slot.maskOffsetY = g_scriptBinding.getInt(c, 7);
  toSlashPath(path);
  copySlotText(slot.maskName, sizeof slot.maskName, path);
  if (!loadTexture2(slot.maskName, buffer, slot.maskOffsetX, slot.maskOffsetY)) return;
  (*buffer)->maskValue[0] = value0;
  (*buffer)->maskValue[1] = value1;
  (*buffer)->maskMode = static_cast<int>(static_cast<uint32_t>(modePlusOne - 1) & 0x1FFu);
}

void bodySpg(ScriptContext c) {
  setErrorCmd("spg");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  SpriteSlot& slot = g_aSpriteSlot[n];
  const int width = g_scriptBinding.getInt(c, 2);
  const int height = g_scriptBinding.getInt(c, 3);
  const int flags = g_scriptBinding.getInt(c, 4);
  // The old source is retired and the back buffer emptied before the new surface is created in it.
  retireSprite(n, &slot);
  Sprite** back = backSprite(n);
  if (*back) destroySprite(back);
  // Old members are deleted only after the surface exists, so a failed creation leaves them in
  // place.
  if (!createSpriteScaled(back, width, height, flags)) return;
  deleteGroupMembers(n);
  // Indexing also creates the two entries for a number that was not a group before.
  g_mapSpriteChild[n].clear();
  g_mapSpriteLayer[n].clear();
  setSpriteImage(back, frontSprite(n), &slot, &n, flags);
  slot.name[0] = '\0';
  setSourceKind(slot, kSourceGroup);
}

void bodySpExist(ScriptContext c) {
  setErrorCmd("sp_exist");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  const SpriteSlot& slot = g_aSpriteSlot[n];
  // A missing image outranks a pending delete. A sprite marked by sp_d therefore gives 1 while its
  // image remains, and 0 once the image is gone.
  int result = 2;
  if (!*workingBuffer(n))
    result = 0;
  else if (slot.deleteAtEnd || (slot.changeFlags & kChangeDelete))
    result = 1;
  g_scriptBinding.setInt(c, 2, result);
}

namespace {
// An empty slot is not flagged. For the others the images stay until the change is applied, by a
// commit or by sp_ref.
void deleteLater(int n) {
  if (*spriteBuffer(n, 0) || *spriteBuffer(n, 1)) g_aSpriteSlot[n].changeFlags |= kChangeDelete;
}
}  // namespace

void bodySpD(ScriptContext c) {
  setErrorCmd("sp_d");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  deleteLater(n);
}

void bodySpDx(ScriptContext c) {
  setErrorCmd("sp_dx");
  int first = g_scriptBinding.getInt(c, 1), last = g_scriptBinding.getInt(c, 2);
  // An empty range ends the command without a report, unlike a bad number in sp_d.
  if (!clampSpriteRange(&first, &last)) return;
  for (int n = first; n <= last; ++n) deleteLater(n);
}

void bodySpRef(ScriptContext c) {
  setErrorCmd("sp_ref");
  int n = 0;
  if (!spriteArg(c, 1, &n)) return;
  // Applies this one slot's pending changes at once, instead of waiting for the commit.
  applySpriteChangeNow(&n, &g_aSpriteSlot[n]);
}
