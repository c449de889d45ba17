// Backlog pages back from a save. Their texts are written unquoted, so their lines are split at
// every comma and a text's own commas are joined back; the names they hold are game paths.
#include "savedata/save_backlog_restore.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "core/sjis.h"
#include "savedata/save_state_text.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_slots.h"

namespace {

constexpr size_t kPageTextMax = 1023;
// A logged sprite has 29 items (27 in older saves): fewer separators mean a name held a comma.
constexpr int kLogItemSeparatorsMin = 26;

int separators(const std::string& value) { return countChar(value.data(), value.size(), '|'); }

// The values of a "msgImage" line with the pieces of a name that held a comma joined back.
std::vector<std::string> logSpriteValues(std::vector<std::string> pieces) {
  std::vector<std::string> values;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string value = pieces[i];
    while (!trimBlanks(value).empty() && separators(value) < kLogItemSeparatorsMin && i + 1 < pieces.size())
      value += "," + pieces[++i];
    values.emplace_back(trimBlanks(value));
  }
  return values;
}

bool readLogSprite(const std::string& value, LogSprite& e) {
  const SaveValues v(splitByChar(value.c_str(), value.size(), '|'));
  if (!isSafeSavePath(v.text(0))) return false;
  if (!v.text(1).empty() && !isSafeSavePath(v.text(1))) return false;
  copySlotText(e.imageName, sizeof e.imageName, v.text(0));
  copySlotText(e.maskName, sizeof e.maskName, v.text(1));
  e.kindBlend = uint8_t(v.hex(2));
  e.x = int16_t(v.dec(3));
  e.y = int16_t(v.dec(4));
  e.spriteGroup = v.hex(5);
  e.alpha = uint8_t(v.hex(6));
  e.cellWord = uint16_t(v.hex(7));
  e.maskWord = v.hex(8);
  e.colorWord = v.hex(9);
  e.widthWord = uint16_t(v.hex(10));
  e.heightWord = uint16_t(v.hex(11));
  e.scaleW = int16_t(v.hex(12));
  e.scaleH = int16_t(v.hex(13));
  e.rotation = int16_t(v.dec(14));
  e.spare1 = uint16_t(v.hex(15));
  e.spare2 = uint16_t(v.hex(16));
  e.clipX = int16_t(v.hex(17));
  e.clipY = int16_t(v.hex(18));
  e.clipW = int16_t(v.hex(19));
  e.clipH = int16_t(v.hex(20));
  e.effects = uint8_t(v.hex(21));
  e.brightContrast = int32_t(v.hex(22));
  e.colorShift = int32_t(v.hex(23));
  e.hsl = int32_t(v.hex(24));
  e.blur = int32_t(v.hex(25));
  e.mosaic = int32_t(v.hex(26));
  e.maskOffsetX = int16_t(v.hex(27));
  e.maskOffsetY = int16_t(v.hex(28));
  return true;
}

void readPage(const SaveText& save, int page) {
  const std::string number = std::to_string(page);
  const std::string bufferKey = "msgBuffer" + number;
  if (save.has(bufferKey)) {
    // The tag is the last value: a comma belongs to the page text far more often than to a name.
    const SaveValues v = save.plainValues(bufferKey, 2);
    g_aBacklogText[page] = cutSaveText(v.text(0), kPageTextMax);
    copySlotText(g_aBacklogTag[page], sizeof g_aBacklogTag[page], v.text(1));
  }
  int count = 0;
  for (const std::string& value : logSpriteValues(save.plainPieces("msgImage" + number))) {
    if (value.empty() || count == kLogSpritesPerPage) break;
    if (readLogSprite(value, g_aLogSprite[page][count])) ++count;
  }
}

// The first 200 values of a page array through read(page, values, i), when the key exists.
template <typename Read>
bool readPageArray(const SaveText& save, const char* key, Read read) {
  if (!save.has(key)) return false;
  const SaveValues v = save.values(key);
  for (int j = 0; j < kBacklogPages; ++j) read(j, v, size_t(j));
  return true;
}

void readPageArrays(const SaveText& save) {
  if (!readPageArray(save, "msgScreenX", [](int j, const SaveValues& v, size_t i) { g_aLogView[j].x = int16_t(v.dec(i)); }))
    for (LogView& view : g_aLogView) view.x = 0;
  if (!readPageArray(save, "msgScreenY", [](int j, const SaveValues& v, size_t i) { g_aLogView[j].y = int16_t(v.dec(i)); }))
    for (LogView& view : g_aLogView) view.y = 0;
  if (!readPageArray(save, "msgScreenW", [](int j, const SaveValues& v, size_t i) { g_aLogView[j].w = uint16_t(v.hex(i)); }))
    for (LogView& view : g_aLogView) view.w = 100;
  if (!readPageArray(save, "msgScreenH", [](int j, const SaveValues& v, size_t i) { g_aLogView[j].h = uint16_t(v.hex(i)); }))
    for (LogView& view : g_aLogView) view.h = 100;
  readPageArray(save, "msgCounts", [](int j, const SaveValues& v, size_t i) { g_abBacklogLine[j] = uint8_t(v.hex(i)); });
  readPageArray(save, "msgHash", [](int j, const SaveValues& v, size_t i) { g_aBacklogScript[j] = v.base32(i); });
  readPageArray(save, "msgLine", [](int j, const SaveValues& v, size_t i) { g_aBacklogScriptLine[j] = uint16_t(v.hex(i)); });
  readPageArray(save, "msgSave", [](int j, const SaveValues& v, size_t i) { g_aBacklogSaveDepth[j] = uint16_t(v.hex(i)); });
  readPageArray(save, "saveFlags", [](int j, const SaveValues& v, size_t i) { g_abBacklogSave[j] = uint8_t(v.hex(i)); });
}

}  // namespace

void restoreSavedBacklog(const SaveText& save) {
  for (int j = 0; j < kBacklogPages; ++j) {
    g_aBacklogText[j].clear();
    g_aBacklogTag[j][0] = '\0';
  }
  std::memset(static_cast<void*>(g_aLogSprite), 0, sizeof g_aLogSprite);
  g_nLogWritePos = 0;
  for (int j = 0; j < kBacklogPages; ++j) readPage(save, j);
  readPageArrays(save);
}
