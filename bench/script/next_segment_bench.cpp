// Cutting script text into segments, against a plain memchr scan for "<" over the same text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "script/script_text.h"

namespace {

// About 1 MB of script as authors write it: dialogue with name runs, labels, comments and tags.
const std::string& Script() {
  static const std::string text = [] {
    std::string s;
    char block[1024];
    for (int n = 0; s.size() < (1u << 20); ++n) {
      std::snprintf(block, sizeof block,
                    "[scene%d]\r\n<ImageLoad 1,chara01.bmp,中,2>\r\n<ImageFade 1,15,ON,ON>\r\n"
                    "【あかね】\r\nおはよう。今日はいい天気だね、どこかへ出かけようか。<KW>\r\n"
                    "// 選択肢の前に少し間を置く\r\n<TW 500>\r\n"
                    "そうだね、駅前の新しいお店に行ってみよう。<KW>\r\n<WinClear>\r\n"
                    "<If scene%d,(count>=3),&,flag==1>\r\n<Mov count,0>\r\n",
                    n, n + 1);
      s.append(block);
    }
    return s;
  }();
  return text;
}

void BM_NextSegment(benchmark::State& state) {
  const std::string& text = Script();
  char buffer[script::kRunSize];
  int64_t segments = 0;
  for (auto _ : state) {
    uint32_t position = 0;
    uint32_t size = static_cast<uint32_t>(text.size());
    while (position < size) {
      position = script::NextSegment(text.data(), size, position, buffer, sizeof buffer, true);
      ++segments;
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(segments);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NextSegment);

void BM_NextSegment_Ref(benchmark::State& state) {
  const std::string& text = Script();
  int64_t found = 0;
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
      ++found;
      ++p;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NextSegment_Ref);

}  // namespace
