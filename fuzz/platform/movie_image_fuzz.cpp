// The input is a movie file image, opened from memory as a revealed disguised movie is; its first frames
// are decoded on the manual clock (no sound device, so that each run stays cheap).

#include <cstdint>
#include <vector>

#include "fuzz_files.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ManualClock clock;
  platform::SetClock(&clock);
  platform::MovieOptions options;
  options.frames_ahead = 2;
  auto movie = platform::MovieDecoder::OpenMemory(std::vector<uint8_t>(data, data + size), options, nullptr);
  if (!movie) return 0;
  fuzzing::Check(movie->Width() > 0 && movie->Height() > 0);
  movie->Start();
  for (int step = 0; step < 3 && !movie->AtEnd(); ++step) {
    movie->Update();
    clock.Advance(40);
  }
  std::vector<uint8_t> target(64 * 64 * 4);
  if (movie->Pixels()) fuzzing::Check(movie->CopyTo(target.data(), 64 * 4, 64, 64));
  return 0;
}
