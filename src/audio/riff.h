#pragma once
// RIFF WAVE images in memory: the format and data chunks, with every size checked against the image.

#include <cstdint>

struct WaveFormat {
  uint16_t tag = 0;  // 1 = PCM
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

struct RiffWave {
  WaveFormat format;
  uint32_t format_offset = 0;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;  // cut to the bytes the image holds
};

enum RiffResult {
  kRiffOk = 0,
  kRiffNotRiff = 1,   // no RIFF WAVE header
  kRiffNoFormat = 4,  // no usable "fmt " chunk (missing, shorter than 16 bytes, or a degenerate format)
  kRiffNoData = 5,
};

RiffResult ParseRiffWave(const uint8_t* image, uint32_t size, RiffWave* out);
