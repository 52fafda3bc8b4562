// Movies: a 1024x768 looping background of drifting clouds (MPEG-1, 30 frames per second, written by our
// movie writer once per run) decoded whole from memory.
//
// MovieDecode: every picture decoded on the decoder's thread and converted into the display's 8888
// format, as the game shows it. The reference decodes the same stream through the same demuxer and codec
// and leaves the pictures in the codec's own format: the ratio is what our conversion costs. The counter
// core_at_30fps is the share of one core that decoding the movie at its own speed takes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/movie_decoder.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 60;

const std::vector<uint8_t>& Clouds() {
  static std::vector<uint8_t> movie = [] {
    std::string path = "/tmp/ferro-bench-clouds-" + std::to_string(::getpid()) + ".mpg";
    auto writer = platform::MovieWriter::Create(path, kWidth, kHeight, 30, 0, nullptr);
    std::vector<uint8_t> picture(kWidth * kHeight * 3);
    for (int f = 0; f < kFrames && writer; ++f) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          double u = (x + f * 8) * 0.012, v = y * 0.017;
          double d = 0.5 + 0.25 * std::sin(u) * std::cos(v) + 0.25 * std::sin(u * 2.3 + v * 1.7);
          uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 3];
          p[0] = static_cast<uint8_t>(235 + 20 * d);
          p[1] = static_cast<uint8_t>(170 + 80 * d);
          p[2] = static_cast<uint8_t>(110 + 140 * d);
        }
      }
      writer->AddFrame(picture.data(), kWidth * 3);
    }
    std::vector<uint8_t> bytes;
    if (writer && writer->Finish()) platform::ReadWholeDiskFile(path, &bytes);
    std::remove(path.c_str());
    return bytes;
  }();
  return movie;
}

void Decode(benchmark::State& state, bool convert) {
  const std::vector<uint8_t>& movie = Clouds();
  if (movie.empty()) return state.SkipWithError("the movie could not be written");
  uint64_t frames = 0;
  for (auto _ : state) {
    platform::MovieOptions options;
    options.pixel_format = 8888;
    auto decoder = platform::MovieDecoder::OpenMemory(movie, options, nullptr);
    frames += decoder->DecodeAll(convert);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["core_at_30fps"] =
      benchmark::Counter(static_cast<double>(frames) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MovieDecode_vs_ffmpeg_clouds(benchmark::State& state) { Decode(state, true); }
void BM_MovieDecode_vs_ffmpeg_clouds_Ref(benchmark::State& state) { Decode(state, false); }

BENCHMARK(BM_MovieDecode_vs_ffmpeg_clouds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieDecode_vs_ffmpeg_clouds_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
