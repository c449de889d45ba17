// Game-file reads through loadFile: 1,000 small files and one 64 MiB file, from an archive (scrambled
// entries, and the large one also plain) and as loose files on disk. Reading small files from the archive should beat loose reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "support/temp_dir.h"

namespace {

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallSize = 2048;
constexpr size_t kBigSize = size_t(64) << 20;

// A game folder with every file both loose and in arc0.dat; removed at exit.
struct Game {
  TempDir folder;
  const std::filesystem::path& dir = folder.path();
  std::vector<std::string> small;
  std::string big = "movie/opening.bin";
  std::string bigPlain = "movie/ending.bin";  // stored without scrambling

  Game() {
    std::vector<PackItem> items;
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string path = "image/part" + std::to_string(i / 100) + "/cg" + std::to_string(i) + ".png";
      std::string bytes(kSmallSize, char(i));
      writeLoose(path, bytes);
      small.push_back(path);
      items.push_back({path, bytes});
    }
    std::string bigBytes(kBigSize, '\x5A');
    writeLoose(big, bigBytes);
    writeLoose(bigPlain, bigBytes);
    items.push_back({bigPlain, bigBytes, false});
    items.push_back({big, std::move(bigBytes)});
    std::FILE* f = std::fopen((dir / "arc0.dat").c_str(), "wb");
    if (!f || !writeArchive(f, items, nullptr) || std::fclose(f) != 0) std::abort();
    g_szBaseDir = dir.string() + "/";
    loadArchiveIndex();
    if (!g_bArchive) std::abort();
  }
  void writeLoose(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories((dir / path).parent_path());
    std::FILE* f = std::fopen((dir / path).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
  }
};

Game& game() {
  static Game g;
  return g;
}

// archived: 1 reads through the index, 0 from disk (the index is switched off, as without archives).
void readAll(benchmark::State& state, const std::vector<std::string>& paths, size_t bytesEach) {
  Game& g = game();
  (void)g;
  g_bArchive = int(state.range(0));
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  for (auto _ : state) {
    for (const auto& p : paths) {
      uint32_t size = 0;
      if (!loadFile(p.c_str(), &buffer, &size, &capacity)) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(buffer[size - 1]);
    }
  }
  freeMemory(buffer);
  g_bArchive = 1;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(paths.size() * bytesEach));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
  state.SetLabel(state.range(0) ? "archive" : "loose");
}

void BM_1000SmallFiles(benchmark::State& state) { readAll(state, game().small, kSmallSize); }
void BM_One64MiBFile(benchmark::State& state) { readAll(state, {game().big}, kBigSize); }
void BM_One64MiBPlainEntry(benchmark::State& state) { readAll(state, {game().bigPlain}, kBigSize); }

BENCHMARK(BM_1000SmallFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_One64MiBFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_One64MiBPlainEntry)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
