// Save-state texts written by hand in the writer's line formats: the reader's tests and the
// fuzzing seeds start from them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// One "Image" line's values (the 53 of the line in their order).
struct SavedImage {
  int n = 0;
  std::string name, mask, face;
  int fontSize = 0, fontStyle = 0;
  uint32_t textColor[3] = {0, 0, 0};
  int drawOrder = 0;
  int quakeAmplitude[2] = {0, 0}, quakeCount[2] = {0, 0}, quakeEasing[2] = {0, 0}, quakeMode[2] = {0, 0};
  unsigned long quakeElapsed[2] = {0, 0}, quakePeriod[2] = {0, 0};
  float quakeOffset[2] = {0, 0};
  int effects[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int attributes = 0;
  unsigned long alpha = 255;
  int blendMode = 0, colorMode = 0;
  uint32_t color = 0xFFFFFF;
  int width = 0, height = 0;
  float x = 0, y = 0, scaleW = 1, scaleH = 1, rotX = 0, rotY = 0, rotZ = 0;
  int anchorX = 0, anchorY = 0, cellWord = 0, group = 0, maskValue[2] = {0, 0}, maskMode = 0, deleteAtEnd = 0;
};

inline SavedImage savedImage(int n, const std::string& name, int width, int height) {
  SavedImage s;
  s.n = n;
  s.name = name;
  s.width = width;
  s.height = height;
  return s;
}

inline std::string imageLine(const SavedImage& s) {
  char tail[1024];
  std::snprintf(tail, sizeof tail,
                ",%d,%d,%X,%X,%X,%d, %d,%d,%d,%d,%lu,%lu,%g, %d,%d,%d,%d,%lu,%lu,%g, %d,%d,%d,%d,%d,%d,%d,%d, "
                "%d,%lu,%d,%d,%X,%d,%d,%g,%g,%g,%g,%g,%g,%g,%d,%d,%d,%d,%d,%d,%d, %d\n",
                s.fontSize, s.fontStyle, s.textColor[0], s.textColor[1], s.textColor[2], s.drawOrder,
                s.quakeAmplitude[0], s.quakeCount[0], s.quakeEasing[0], s.quakeMode[0], s.quakeElapsed[0],
                s.quakePeriod[0], double(s.quakeOffset[0]), s.quakeAmplitude[1], s.quakeCount[1], s.quakeEasing[1],
                s.quakeMode[1], s.quakeElapsed[1], s.quakePeriod[1], double(s.quakeOffset[1]), s.effects[0],
                s.effects[1], s.effects[2], s.effects[3], s.effects[4], s.effects[5], s.effects[6], s.effects[7],
                s.attributes, s.alpha, s.blendMode, s.colorMode, s.color, s.width, s.height, double(s.x),
                double(s.y), double(s.scaleW), double(s.scaleH), double(s.rotX), double(s.rotY), double(s.rotZ),
                s.anchorX, s.anchorY, s.cellWord, s.group, s.maskValue[0], s.maskValue[1], s.maskMode,
                s.deleteAtEnd);
  return "Image" + std::to_string(s.n) + "=" + s.name + "," + s.mask + "," + s.face + tail;
}

// The line with "+" extension values after its 53 values.
inline std::string imageLineWith(const SavedImage& s, const std::string& extensions) {
  std::string line = imageLine(s);
  line.insert(line.size() - 1, extensions);
  return line;
}

// One motion line: "Image" + letters + n + "_" + k, elapsed time, mode, repeat, start, end,
// duration, easing, and the M value or S name.
inline std::string motionLine(const char* letters, int n, int k, unsigned long elapsed, int mode, int repeat,
                              int startValue, int endValue, int duration, int easing, const std::string& extra = "") {
  char line[512];
  std::snprintf(line, sizeof line, "Image%s%d_%d=%lu,%d,%d, %d,%d,%d,%d", letters, n, k, elapsed, mode, repeat,
                startValue, endValue, duration, easing);
  return std::string(line) + (extra.empty() ? "" : "," + extra) + "\n";
}

// A page array line: 200 values, each followed by ",", then "0".
inline std::string pageArrayLine(const char* key, int fill) {
  std::string line = std::string(key) + "=";
  for (int j = 0; j < 200; ++j) line += std::to_string(fill) + ",";
  return line + "0\n";
}

// One logged sprite: its 29 items, each followed by "|" and the last by ",".
inline std::string logSpriteValue(const std::string& image, const std::string& mask, int x, int y) {
  return image + "|" + mask + "|0|" + std::to_string(x) + "|" + std::to_string(y) +
         "|50000|FF|0|0|FFFFFF|100|100|64|64|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0,";
}

// A scene: a picture with a running X motion, a text sprite, two backlog pages, the page arrays,
// message words, fonts, the window, variables and a position.
inline std::string goldenSaveText() {
  SavedImage picture = savedImage(5, "bg/a.png", 8, 6);
  picture.y = 12;
  picture.alpha = 200;
  SavedImage text = savedImage(7, "Hello", 0, 0);
  text.face = "Sans";
  text.fontSize = 16;
  text.textColor[0] = 0xFF0000;
  text.x = 3;
  text.y = 4;
  std::string s;
  s += "ScQ=0, 0,0, 0,0, 0,0, 0,0, 0,0, 0,0, 0,0\n";
  s += "ScXYWH=0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,100,100\n";
  s += motionLine("X", 5, 0, 300, 0, 1, 0, 100, 1000, 0);
  s += imageLine(picture);
  s += imageLine(text);
  s += "msgBuffer3=First page,Alice\n";
  s += "msgImage3=" + logSpriteValue("bg/a.png", "", 1, 2) + logSpriteValue("a", "", 0, 0) + "\n";
  s += "msgBuffer4=Second page,\n";
  s += "msgImage4=\n";
  s += pageArrayLine("msgScreenX", 0) + pageArrayLine("msgScreenY", 0) + pageArrayLine("msgScreenW", 64) +
       pageArrayLine("msgScreenH", 64) + pageArrayLine("msgCounts", 2) + pageArrayLine("msgHash", 0) +
       pageArrayLine("msgLine", 0) + pageArrayLine("msgSave", 0) + pageArrayLine("saveFlags", 1);
  s += "Massage=40,65536,1,2,1,0,5,6,0\n";
  s += "Font=,1000000,1000000,1000000,1000000,Sans,0,FFFFFF,0,0,20\n";
  s += "Window=10,20,0,24,28,0,4,30,4,20,24,0,2,40,10\n";
  s += "Integer=g_count=7,g_neg=-2,\n";
  s += "String=g_name='Ann, Lee',\n";
  s += "File=0,12\n";
  return s;
}

// Texts for the fuzzing seeds: the scene and the hostile variants the reader must refuse or cut.
inline std::vector<std::pair<std::string, std::string>> saveStateSeedTexts() {
  std::vector<std::pair<std::string, std::string>> seeds{{"golden", goldenSaveText()}};
  SavedImage folded = savedImage(4, "bg/it's,1.png", 8, 6);
  folded.mask = "../m.png";
  folded.face = "\x01";
  std::string hostile = imageLine(folded) + motionLine("S", 4, 0, 100, 0, 1, 0, 0, 500, 0, "../evil.png");
  hostile += "msgBuffer0=It's a page, with commas,Bob\n";
  hostile += "msgImage0=" + logSpriteValue("bg/a,b.png", "", 7, 0) + logSpriteValue("/etc/x", "", 0, 0) + "\n";
  hostile += "Integer=g_a=5,g_c=1+2,x=4,\nString=g_s='a,b',g_t=bad,g_q='it'+\"'s, \"+'\"ok\"',g_j='\x95\x5C',"
             "g_open='it'+,g_mix='a'\"b\",g_old='it''s',\nSound1=../s.wav,0,100,0,0\n";
  hostile += "File2=4HK,-9\nComment=a, b\n";
  seeds.emplace_back("hostile", hostile);
  std::string wide = "x";
  for (int i = 0; i < 1200; ++i) wide += "\x82\xA0";
  SavedImage text = savedImage(8, wide.substr(0, 301), 0, 0);
  text.face = wide.substr(0, 41);
  text.fontSize = 12;
  seeds.emplace_back("long", imageLine(text) + "msgBuffer1=" + wide + "," + wide.substr(0, 301) + "\n");
  seeds.emplace_back("short", "Image5=bg/a.png\nImageX5_0=\nScQ=\nScXYWH=1\nMassage=\nmsgImage2=|||,\nFile=\n");
  // The values newer saves add: a cell grid and a cut, mask offsets, a log text, a page picture, a
  // sound's delay, pause point and loop points.
  SavedImage cells = savedImage(6, "bg/a,+1.png", 8, 6);
  cells.cellWord = 0x421;
  cells.mask = "bg/m.png";
  SavedImage log = savedImage(9, "A log, text", 0, 0);
  log.face = "Sans";
  log.fontSize = 10;
  SavedImage page = savedImage(11, "", 64, 48);
  page.face = "\x08";
  seeds.emplace_back("extended", imageLineWith(cells, ",+1,+2,+6,+4,+3,+-2") +
                                     imageLineWith(log, ",+0,+0,+0,+0,+0,+0,+2,+3") +
                                     imageLineWith(page, ",+0,+0,+0,+0,+0,+0,+0,+0,+3") + goldenSaveText() +
                                     "Sound2=bgm/a.ogg,0,80,-10,0,+2000,+300\n"
                                     "Sound3=bgm/a.ogg,0,80,0,0,+0,+0,+30000,+1,+100,+200,+400\n");
  // A picture loaded grey whose number loads its next picture flipped, half-way through a switch
  // to another (named, and made at once without a name), and music at a second volume of 30.
  SavedImage grey = savedImage(12, "bg/a.png", 8, 6);
  grey.effects[1] = 1;
  grey.face = "\x01";
  seeds.emplace_back("in_flight", imageLineWith(grey, ",+0,+0,+0,+0,+0,+0,+0,+0,+-1,+1,+0,+0,+1") +
                                      motionLine("S", 12, 0, 400, 1, 1, 0, 256, 1002, 0, "bg/b.png") +
                                      imageLineWith(savedImage(13, "bg/a.png", 8, 6),
                                                    ",+0,+0,+0,+0,+0,+0,+0,+0,+-1,+1") +
                                      motionLine("S", 13, 0, 100, 1, 1, 0, 256, 1002, 0) +
                                      "Sound1=bgm/a.ogg,0,80,0,0,+0,+0,+0,+0,+0,+0,+0,+30\n");
  // A log text laid out by layout words no screen has, of more lines than any sprite holds.
  seeds.emplace_back("log_layout", "Window=0,0,0,24,0,0,0,0,0,10,0,2147483647,2147483000,2147483647,0\n" +
                                       imageLineWith(log, ",+0,+0,+0,+0,+0,+0,+2,+2147483647"));
  return seeds;
}
