// CRC-64 over a 1 MiB buffer on one core; the archive index and caches key every path with it.
#include "core/crc.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc64_1MiB(benchmark::State& state) {
  std::vector<unsigned char> buf(1 << 20);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(crc64Buffer(buf.data(), uint32_t(buf.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Crc64_1MiB);

static void BM_Crc32_1MiB(benchmark::State& state) {
  std::vector<unsigned char> buf(1 << 20, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(crc32_hash2(buf.data(), uint32_t(buf.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Crc32_1MiB);
