// The descriptions the save-state writer and reader share: every value of every described line
// reads back as written (values whose decimal and hexadecimal readings differ), a line needing no
// extension is written as older builds wrote it, and the "+" extensions are told apart from texts
// that hold commas, in lines of both ages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savedata/save_line_format.h"
#include "savedata/save_line_layouts.h"
#include "savedata/save_state_text.h"

namespace {

struct Described {
  const char* name;
  const SaveLineFormat* format;
};
const Described kLines[] = {
    {"Image", &kImageLine},         {"motion", &kMotionLine}, {"motion M", &kMaskMotionLine},
    {"motion S", &kSwitchMotionLine}, {"ImageF", &kAnimLine},  {"Sound", &kSoundLine},
};

// A value for field i that no other field has and that reads differently in the other bases.
int64_t numberFor(size_t i) { return 110 + int64_t(i) * 7; }
double realFor(size_t i) { return 1.5 + double(i); }
std::string textFor(size_t i) { return "t" + std::to_string(i) + ",x"; }  // with a comma of its own

SaveText textOf(const std::string& line) { return SaveText(line.data(), line.size()); }

TEST(SaveLineFormat, EveryValueOfEveryLineReadsBackAsWritten) {
  for (const Described& d : kLines) {
    SCOPED_TRACE(d.name);
    const SaveLineFormat& f = *d.format;
    SaveLineWriter writer(f);
    for (size_t i = 0; i < f.count; ++i) {
      switch (f.fields[i].form) {
        case SaveForm::Text: writer.text(i, int(i) == f.commaText ? textFor(i) : "t" + std::to_string(i)); break;
        case SaveForm::Real: writer.real(i, realFor(i)); break;
        default: writer.number(i, numberFor(i)); break;
      }
    }
    std::string line;
    writer.appendTo(line, "K");
    const SaveLine read(textOf(line), "K", f);
    ASSERT_TRUE(read.exists()) << line;
    for (size_t i = 0; i < f.count; ++i) {
      SCOPED_TRACE("value " + std::to_string(i) + " of " + line);
      EXPECT_TRUE(read.has(i));
      switch (f.fields[i].form) {
        case SaveForm::Text:
          EXPECT_EQ(read.text(i), int(i) == f.commaText ? textFor(i) : "t" + std::to_string(i));
          break;
        case SaveForm::Real: EXPECT_FLOAT_EQ(read.real(i), float(realFor(i))); break;
        default: EXPECT_EQ(read.number(i), numberFor(i)); break;
      }
    }
  }
}

// Values written in the base a reader could mistake: the cell word 0x421 is written 1057.
TEST(SaveLineFormat, EachFormWritesItsOwnBase) {
  SaveLineWriter writer(kImageLine);
  writer.number(kImageCellWord, 0x421).number(kImageColor, 0xFF102030u).number(kImageAlpha, 200).real(kImageX, 12.5);
  writer.number(kImageTextColor, 255).number(kImageQuakeX + 4, 4294967295u);
  std::string line;
  writer.appendTo(line, "Image1");
  const SaveValues v = textOf(line).plainValues("Image1", kImageClipX);
  EXPECT_EQ(v.text(kImageCellWord), "1057");
  EXPECT_EQ(v.text(kImageColor), "FF102030");
  EXPECT_EQ(v.text(kImageAlpha), "200");
  EXPECT_EQ(v.text(kImageX), "12.5");
  EXPECT_EQ(v.text(kImageTextColor), "FF");
  EXPECT_EQ(v.text(kImageQuakeX + 4), "4294967295");
  EXPECT_EQ(textOf(line).plainPieces("Image1").size(), size_t(kImageClipX)) << "no extension: " << line;
}

// Extensions are written up to the last one that is not its fallback, each after a "+".
TEST(SaveLineFormat, ExtensionsAreWrittenOnlyAsFarAsNeeded) {
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, int64_t>> set;
    const char* tail;  // what follows the last older value
  } cases[] = {
      {"none set", {}, ""},
      {"set to their fallbacks", {{kSoundDelay, 0}, {kSoundLoopEnd, 0}}, ""},
      {"the first", {{kSoundDelay, 250}}, ",+250"},
      {"a later one", {{kSoundPausedAt, 30000}}, ",+0,+0,+30000"},
      {"negative", {{kSoundLoopSet, 1}, {kSoundLoopStart, -5}}, ",+0,+0,+0,+1,+0,+-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveLineWriter writer(kSoundLine);
    writer.text(kSoundFile, "bgm/a.ogg").number(kSoundLoops, 0).number(kSoundVolume, 80).number(kSoundPan, -10);
    writer.number(kSoundStart, 44100);
    for (const auto& [i, value] : c.set) writer.number(i, value);
    std::string line;
    writer.appendTo(line, "Sound1");
    EXPECT_EQ(line, std::string("Sound1=bgm/a.ogg,0,80,-10,44100") + c.tail + "\n");
    const SaveLine read(textOf(line), "Sound1", kSoundLine);
    for (const auto& [i, value] : c.set) EXPECT_EQ(read.number(i), value);
  }
  // A fallback that is not 0 is what a line without the value reads.
  std::string line;
  SaveLineWriter(kImageLine).text(kImageName, "a.png").appendTo(line, "Image1");
  EXPECT_EQ(SaveLine(textOf(line), "Image1", kImageLine).number(kImageLogPage), -1);
  EXPECT_FALSE(SaveLine(textOf(line), "Image1", kImageLine).has(kImageLogPage));
}

// Lines as saves hold them: texts with commas (written unquoted), a text whose piece begins with
// "+", lines of older saves, short lines.
TEST(SaveLineFormat, ExtensionsAreToldApartFromTextsWithCommas) {
  struct Case {
    const char* what;
    std::string line;
    std::string file;
    int64_t start, delay, fade;
  } cases[] = {
      {"older", "Sound2=bgm/a.ogg,0,80,-10,44100", "bgm/a.ogg", 44100, 0, 0},
      {"older, a comma in the name", "Sound2=bgm/a,b.ogg,0,80,-10,44100", "bgm/a,b.ogg", 44100, 0, 0},
      {"older, a name piece with a +", "Sound2=bgm/a,+3.ogg,0,80,-10,44100", "bgm/a,+3.ogg", 44100, 0, 0},
      {"newer", "Sound2=bgm/a.ogg,0,80,-10,44100,+2000,+300", "bgm/a.ogg", 44100, 2000, 300},
      {"newer, commas in the name", "Sound2=bgm/a,+b,c.ogg,0,80,-10,0,+2000", "bgm/a,+b,c.ogg", 0, 2000, 0},
      {"blanks", "Sound2=bgm/a.ogg, 0, 80, -10, 7 , + 20 ,+ 30", "bgm/a.ogg", 7, 20, 30},
      {"short", "Sound2=bgm/a.ogg,0", "bgm/a.ogg", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.line + "\n";
    const SaveLine read(textOf(text), "Sound2", kSoundLine);
    EXPECT_EQ(read.text(kSoundFile), c.file);
    EXPECT_EQ(read.number(kSoundVolume), c.line == "Sound2=bgm/a.ogg,0" ? 0 : 80);
    EXPECT_EQ(read.number(kSoundStart), c.start);
    EXPECT_EQ(read.number(kSoundDelay), c.delay);
    EXPECT_EQ(read.number(kSoundFade), c.fade);
  }
  // The picture a switch motion shows is the rest of its line.
  const std::string motion = "ImageS4_0=100,0,1, 0,0,500,0,ch/a, b.png\n";
  EXPECT_EQ(SaveLine(textOf(motion), "ImageS4_0", kSwitchMotionLine).text(kMotionExtra), "ch/a, b.png");
}

}  // namespace
