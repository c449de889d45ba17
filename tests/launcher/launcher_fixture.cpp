// The launcher test fixture.
#include "launcher_fixture.h"

#include <unistd.h>

#include <cstdio>

#include "core/error_report.h"
#include "core/file_access.h"
#include "image/image_files.h"
#include "image/image_test_util.h"
#include "launcher/launcher_startup.h"
#include "launcher/launcher_state.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "support/quit_message.h"

// Gives each launcher test a folder of its own and points process-wide state at it: program path,
// registry scope, base directories and the program start hook. TearDown undoes this and returns to
// the directory remembered here. In between, tests fill the folder through writeLayout and
// packArchive, with pictureBytes supplying encoded pictures for either.
void LauncherTest::SetUp() {
  ensureImageTables();
  savedFolder_ = std::filesystem::current_path();
  folder = dir.path().string() + "/";
  // The launcher's program folder is the folder it was started from.
  platform::setProgramPath((folder + "Launcher").c_str());
  // The process id keeps test programs running at the same time out of each other's scope.
  platform::setRegistryScope("launcher-test." + std::to_string(getpid()));
  launcher::g_szLauncherDir = folder;
  g_szBaseDir = folder;
  boxes = std::make_unique<BoxRecorder>();
  starts.clear();
  // The hook holds this fixture's pointer, so TearDown must remove it. It reads startResult at
  // each call, so a test may change the value after SetUp.
  platform::setProgramStartHook([this](const std::string& path, const std::vector<std::string>& args) {
    starts.push_back({path, args});
    return startResult;
  });
}

void LauncherTest::TearDown() {
  // Comes first, while the hook, the box recorder and the folder paths are still in place.
  launcher::endLauncher();
  platform::setProgramStartHook(nullptr);
  boxes.reset();
  platform::setRegistryScope("");
  platform::setProgramPath(nullptr);
  launcher::g_szLauncherDir.clear();
  g_szBaseDir.clear();
  std::filesystem::current_path(savedFolder_);
}

void LauncherTest::writeLayout(const std::string& sjisText) const { dir.write("Launcher/Launcher.csv", sjisText); }

// The format indexes kExtensions, so it must be 0 to 3; 2 writes "scratch.jpg" with b = 95.
std::string LauncherTest::pictureBytes(Image* image, int format) const {
  static const char* const kExtensions[] = {".bmp", ".png", ".jpg", ".tlg"};
  const std::string path = folder + "scratch" + kExtensions[format];
  // Default depth; PNG level 6; JPEG quality 95; TLG5.
  const int b = format == 1 ? 6 : format == 2 ? 95 : 0;
  EXPECT_EQ(saveImage(path.c_str(), image, format, 0, b, 0), 1);
  std::string bytes = TempDir::read(path);
  std::remove(path.c_str());
  return bytes;
}

void LauncherTest::packArchive(const std::vector<PackItem>& items) const {
  std::FILE* out = std::fopen((folder + "Launcher.dat").c_str(), "wb");
  // On failure this leaves only packArchive; the calling test goes on.
  ASSERT_NE(out, nullptr);
  std::string error;
  EXPECT_TRUE(writeArchive(out, items, &error)) << error;
  std::fclose(out);
}

bool LauncherTest::quitPosted(int* code) const { return takeQuitMessage(code); }

Image* makeLauncherPicture(int width, int height, int seed, uint8_t alpha) {
  // An opaque picture is made 24 bits deep, any other 32.
  Image* image = createImage(width, height, alpha == 0xFF ? 24 : 32);
  if (!image) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image->pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(alpha) << 24 |
                                                            uint32_t((seed * 37 + x + y) & 0xFF) << 16 |
                                                            uint32_t((y * 13) & 0xFF) << 8 | uint32_t((x * 9) & 0xFF);
  return image;
}
