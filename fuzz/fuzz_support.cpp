// The shared set-up of the fuzzing targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/library.h"
#include "platform/ui/message_box.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/regex_binding.h"
#include "sound/vorbis_plugin.h"
#include "sprite/theora_binding.h"

namespace fuzz {
namespace {

std::string& folder() {
  static std::string path;
  return path;
}

void removeFolder() {
  std::error_code ignored;
  if (!folder().empty()) std::filesystem::remove_all(folder(), ignored);
}

}  // namespace

void startFuzzing() {
  if (!folder().empty()) return;
  // In the build folder, not the machine's temporary folder: a run that crashes or is killed skips
  // the removal at exit, and its scratch stays beside the input that made it fail.
  std::filesystem::path dir = std::filesystem::path(ENGINE_FUZZ_SCRATCH_DIR) / std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  folder() = dir.string() + "/";
  std::atexit(removeFolder);
  g_szBaseDir = folder();
  g_szSaveDir = folder();
  installEngineHooks();
  platform::setMessageBoxProvider([](const platform::MessageBoxRequest&) { return int(platform::kBoxOk); });
}

const std::string& scratchFolder() { return folder(); }

std::string writeScratchFile(const std::string& name, std::string_view bytes) {
  std::filesystem::path path = std::filesystem::path(folder()) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return path.string();
}

void clearScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void loadPlugins() {
  startFuzzing();
  // Plug-ins are found beside the program; the files of each input stay in the scratch folder.
  g_szBaseDir = std::string(ENGINE_BIN_DIR) + "/";
  bindWuvorbisPlugin();
  loadBregexp("plugin/bregexp.dll");
  g_szBaseDir = folder();
}

void loadMoviePlugin() {
  startFuzzing();
  if (g_TheoraLib.loaded()) return;
  const char* path = ENGINE_BIN_DIR "/plugin/TheoraLib.dll";
  // A second, never released reference keeps the plug-in mapped after the binding unloads it at
  // exit, so what its start-up allocated is still reachable for the leak check.
  static platform::Library* pinned = new platform::Library;
  if (!pinned->load(path) || !g_TheoraLib.loadTheoraLib(path)) std::abort();
}

std::pair<std::string_view, std::string_view> splitInput(std::string_view data, char separator) {
  size_t at = data.find(separator);
  if (at == std::string_view::npos) return {data, {}};
  return {data.substr(0, at), data.substr(at + 1)};
}

}  // namespace fuzz
