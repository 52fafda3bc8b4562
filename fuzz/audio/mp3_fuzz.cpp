// The MP3/WAVE converter: the first-frame parse and the static decode, then the streaming store with
// copies of several sizes until the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/mp3_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  {
    CMp3 converter;
    if (converter.OpenStaticMp3(data, n) == 0) {
      std::vector<uint8_t> pcm(converter.GetStepOutputSize());
      converter.ConvertAll(pcm.data());
    }
    if (converter.OpenStaticWave(data, n) == 0) {
      std::vector<uint8_t> pcm(converter.GetStepOutputSize());
      converter.ConvertAll(pcm.data());
    }
  }
  CMp3 stream;
  if (stream.OpenStream(data, n) != 0) return 0;
  std::vector<uint8_t> out(200000);
  const uint32_t sizes[] = {4, 88200, 200000, 1000};
  for (int i = 0; i < 32; ++i) {
    if (stream.CopyPcm(out.data(), sizes[i % 4], i & 1) == CMp3::kEnd) break;
    if (i == 16) stream.Rewind();
  }
  return 0;
}
