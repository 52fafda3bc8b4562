#include "audio/riff.h"

#include <cstring>

namespace {
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

RiffResult ParseRiffWave(const uint8_t* image, uint32_t size, RiffWave* out) {
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return kRiffNotRiff;
  // The RIFF size may claim more than the image holds; the chunks are read within the image only.
  uint64_t end = static_cast<uint64_t>(U32(image + 4)) + 8;
  if (end > size) end = size;
  RiffWave wave;
  bool have_format = false;
  uint64_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* chunk = image + at;
    uint64_t length = U32(chunk + 4);
    uint64_t body = at + 8;
    uint64_t left = end - body;
    if (length > left) length = left;
    if (!have_format && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) return kRiffNoFormat;
      const uint8_t* f = image + body;
      wave.format = {U16(f), U16(f + 2), U32(f + 4), U32(f + 8), U16(f + 12), U16(f + 14)};
      wave.format_offset = static_cast<uint32_t>(body);
      const WaveFormat& w = wave.format;
      if (w.channels == 0 || w.rate == 0 || w.bytes_per_second == 0 || w.block_align == 0) return kRiffNoFormat;
      have_format = true;
    } else if (have_format && std::memcmp(chunk, "data", 4) == 0) {
      // The data chunk is looked for behind the format, as a reader that descends in order finds it.
      wave.data = image + body;
      wave.data_size = static_cast<uint32_t>(length);
      *out = wave;
      return kRiffOk;
    }
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  return have_format ? kRiffNoData : kRiffNoFormat;
}
