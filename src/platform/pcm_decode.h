#pragma once
// Compressed sound to 16-bit PCM from a file image in memory: MPEG audio through libmpg123 and every WAVE
// (or other container) libsndfile reads, IMA and MS ADPCM, u-law, a-law and GSM among them.
//
// A decoder keeps a pointer to the image it was opened on; the caller keeps the image alive as long as the
// decoder exists.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_device.h"

namespace platform {

class PcmDecoder {
 public:
  virtual ~PcmDecoder() = default;
  const PcmFormat& Format() const { return format_; }
  // Decodes up to `bytes` bytes (whole frames) into out; the number written, 0 at the end of the data or
  // when the data cannot be decoded any further.
  virtual size_t Read(uint8_t* out, size_t bytes) = 0;
  // Back to the first sample; false when the source cannot seek.
  virtual bool Rewind() = 0;
  // Total PCM bytes when the decoder knows them, else 0.
  virtual uint64_t TotalBytes() = 0;

 protected:
  PcmFormat format_;
};

// An MPEG audio stream (frames from the first header on, tags already cut off). Null with the reason when
// mpg123 finds no decodable frame or an unsupported format.
std::unique_ptr<PcmDecoder> OpenMpegDecoder(const uint8_t* data, size_t size, std::string* error);
// A whole sound file that libsndfile understands (RIFF WAVE of any format it reads). Null with the reason.
std::unique_ptr<PcmDecoder> OpenSndfileDecoder(const uint8_t* data, size_t size, std::string* error);

}  // namespace platform
