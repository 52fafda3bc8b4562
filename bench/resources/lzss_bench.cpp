// Output bytes per second of LZSS decoding (BM_LzssDecode) beside a memcpy of the same size
// (BM_LzssDecode_Ref), on data like the archives hold: script text and 24-bit picture rows.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "resources/lzss.h"

namespace {

// 0: script text (many repeats), 1: picture rows (gradients with noise), 2: mixed halves.
std::vector<uint8_t> Sample(int kind, size_t size) {
  std::mt19937 random(5);
  std::vector<uint8_t> data;
  data.reserve(size);
  const char* lines[] = {"【少女】「今日はいい天気ですね」\r\n<KW>\r\n", "<ImageLoad(1,bg01.bmp,0,0)>\r\n",
                         "<SoundPlay(0,bgm02.ogg,Loop)>\r\n", "風が吹いて、木々の葉が揺れた。\r\n<KW>\r\n"};
  size_t i = 0;
  while (data.size() < size) {
    bool text = kind == 0 || (kind == 2 && data.size() < size / 2);
    if (text) {
      std::string line = lines[random() % 4];
      data.insert(data.end(), line.begin(), line.end());
    } else {
      data.push_back(static_cast<uint8_t>((i / 3) % 256 + (random() % 4 == 0 ? random() % 3 : 0)));
      ++i;
    }
  }
  data.resize(size);
  return data;
}

void BM_LzssDecode(benchmark::State& state) {
  std::vector<uint8_t> input = Sample(static_cast<int>(state.range(0)), 4 << 20);
  std::vector<uint8_t> packed = LzssEncode(input.data(), input.size());
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(LzssDecode(packed.data(), packed.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  if (out != input) state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(input.size());
}

void BM_LzssDecode_Ref(benchmark::State& state) {
  std::vector<uint8_t> input = Sample(static_cast<int>(state.range(0)), 4 << 20);
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    std::memcpy(out.data(), input.data(), input.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_LzssDecode_Ref)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
