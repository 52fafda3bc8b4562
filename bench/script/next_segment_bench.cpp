// Cutting script text into segments, beside a straightforward scanner that makes the same segments.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

void BM_NextSegment_vs_plain_scanner(benchmark::State& state) {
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
BENCHMARK(BM_NextSegment_vs_plain_scanner);

// The reference: a straightforward one-pass scanner doing the same cut byte by byte (labels and comments
// dropped from runs, two-byte characters kept whole, a leading line break dropped, a tag up to its ">"
// outside parentheses), without the engine's bounds for cut runs and tags.
uint32_t PlainSegment(const char* text, uint32_t size, uint32_t start, char* out, bool window_has_text) {
  auto lead = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
  };
  size_t used = 0;
  uint32_t i = start;
  while (i < size && text[i] != '<') {
    const char c = text[i];
    if (c == '[') {
      while (i < size && text[i] != ']') i += lead(text[i]) ? 2 : 1;
      ++i;
    } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
      while (i < size && text[i] != '\r' && text[i] != '\n') ++i;
    } else if ((c == '\r' || c == '\n') && used == 0 && !window_has_text) {
      ++i;
    } else if (lead(c)) {
      out[used++] = c;
      out[used++] = text[i + 1];
      i += 2;
    } else {
      out[used++] = c;
      ++i;
    }
  }
  if (used > 0 || i >= size) {
    out[used] = '\0';
    return i;
  }
  bool paren = false;
  out[used++] = text[i++];
  while (i < size) {
    const char c = text[i];
    out[used++] = c;
    ++i;
    if (lead(c)) {
      out[used++] = text[i++];
    } else if (c == '>' && !paren) {
      break;
    } else if (c == '(' || c == ')') {
      paren = c == '(';
    }
  }
  out[used] = '\0';
  return i;
}

void BM_NextSegment_vs_plain_scanner_Ref(benchmark::State& state) {
  const std::string& text = Script();
  char buffer[script::kRunSize];
  int64_t segments = 0;
  for (auto _ : state) {
    uint32_t position = 0;
    uint32_t size = static_cast<uint32_t>(text.size());
    while (position < size) {
      position = PlainSegment(text.data(), size, position, buffer, true);
      ++segments;
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(segments);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NextSegment_vs_plain_scanner_Ref);

// Both cut the script into the same segments up to its last tag.
[[maybe_unused]] const bool kSameSegments = [] {
  const std::string& text = Script();
  const uint32_t size = static_cast<uint32_t>(text.size());
  char a[script::kRunSize], b[script::kRunSize];
  uint32_t p = 0, q = 0;
  while (p < size && q < size) {
    script::SegmentInfo info;
    p = script::NextSegment(text.data(), size, p, a, sizeof a, true, &info);
    if (!info.found_tag) break;  // the text after the last tag is never shown
    q = PlainSegment(text.data(), size, q, b, true);
    if (p != q || std::strcmp(a, b) != 0) {
      std::fprintf(stderr, "next_segment_bench: the reference cuts differently at %u\n", p);
      std::abort();
    }
  }
  return true;
}();

}  // namespace
