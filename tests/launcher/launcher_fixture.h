// Launcher folders made at test time: the layout table, pictures written by our own image writers,
// "Launcher.dat" made by the archive writer, program starts caught instead of run, and the
// launcher's state reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "image/image.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

struct ProgramStart {
  std::string path;               // OS path of the program (or of the desktop's opener)
  std::vector<std::string> args;  // UTF-8
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The layout table "Launcher/Launcher.csv" as loose file.
  void writeLayout(const std::string& sjisText) const;
  // The file bytes of a picture in a format of saveImage (0 BMP, 1 PNG, 2 JPEG, 3 TLG).
  std::string pictureBytes(Image* image, int format) const;
  // Writes "Launcher.dat" into the folder.
  void packArchive(const std::vector<PackItem>& items) const;
  // The reports shown so far, in order (Shift-JIS).
  const std::vector<std::string>& reports() const { return boxes->texts; }
  // True when a quit message is waiting (the queue is emptied).
  bool quitPosted(int* code = nullptr) const;

  TempDir dir;
  std::string folder;  // dir with '/' at the end
  std::unique_ptr<BoxRecorder> boxes;
  std::vector<ProgramStart> starts;
  int startResult = 42;  // what a caught start returns (31: no desktop opener)

 private:
  std::filesystem::path savedFolder_;
};

// A picture whose pixels differ from each other: blue x * 9, green y * 13, red from the seed;
// alpha as given.
Image* makeLauncherPicture(int width, int height, int seed, uint8_t alpha = 0xFF);
