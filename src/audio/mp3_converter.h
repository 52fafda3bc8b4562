#pragma once
// The converter for MP3 and for WAVE files that are not plain PCM: a file image in memory to 16-bit PCM,
// either all at once (static sounds) or through a store of decoded steps that streaming fills draw from.
// MPEG audio is decoded by mpg123 and WAVE by libsndfile (platform::PcmDecoder).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"
#include "platform/pcm_decode.h"

// What the first MPEG frame header says (MPEG-1 or MPEG-2, layers 1 to 3).
struct MpegFrameInfo {
  int version = 1;  // 1 or 2
  int layer = 3;
  int bit_rate = 0;  // kbit/s
  int sample_rate = 0;
  int channels = 2;
  uint32_t block_size = 0;         // bytes of one frame at this bit rate (144000 x bit rate / sample rate)
  uint32_t samples_per_frame = 0;  // per channel
  uint32_t data_offset = 0;        // the first frame header in the image
  uint32_t data_end = 0;           // end of the frames (an ID3v1 trailer is left out)
};

// Parses the first frame of an MP3 image. 0, or the refusal code of a static open: 5 image of 128 bytes
// or less, 6 ID3v2 tag too long, 7 no frame sync byte, 8 not MPEG-1 or a bad bit-rate or rate index,
// 1 layer bits 00. (A stream open turns every refusal into 1.)
int ParseMpegFrame(const uint8_t* image, uint32_t size, MpegFrameInfo* info);

class CMp3 {
 public:
  static constexpr int kEnd = 99;
  static constexpr uint32_t kStoreSteps = 32;
  static constexpr uint64_t kMaxPcmBytes = uint64_t{1} << 30;

  CMp3() = default;
  ~CMp3() { Close(); }
  CMp3(const CMp3&) = delete;
  CMp3& operator=(const CMp3&) = delete;

  // ---- static mode: decode everything once ----
  // 0, or ParseMpegFrame's code, or OpenConversion's.
  int OpenStaticMp3(const uint8_t* image, uint32_t size);
  // A WAVE image of any format libsndfile reads: 0, or OpenConversion's code.
  int OpenStaticWave(const uint8_t* image, uint32_t size);
  // 0; 1 not open. The bytes produced are then GetConvertedSize.
  int ConvertAll(uint8_t* destination);
  uint32_t GetConvertedSize() const { return converted_size_; }

  // ---- stream mode ----
  // Copies the image and opens it (RIFF WAVE of any format, else MP3): 0 or 1.
  int OpenStream(const uint8_t* image, uint32_t size);
  // The fill contract of the sound buffers: exactly n bytes, kEnd at the end with the rest silent.
  int CopyPcm(uint8_t* destination, uint32_t n, int loop);
  void Rewind();

  void Close();
  const platform::PcmFormat& GetFormat() const { return format_; }
  uint32_t GetStepOutputSize() const { return step_output_; }
  bool IsActive() const { return active_; }

 private:
  // Codes of a failed conversion open: 1 no decoder, 2 unsupported output, 4 nothing to convert.
  int OpenConversion(std::unique_ptr<platform::PcmDecoder> decoder, bool stream);
  int FillStore(int loop);

  std::recursive_mutex lock_;
  std::unique_ptr<platform::PcmDecoder> decoder_;
  platform::PcmFormat format_;
  bool active_ = false;
  bool end_reached_ = false;
  uint32_t step_output_ = 0;
  std::vector<uint8_t> image_copy_;
  std::vector<uint8_t> converted_;  // static mode: everything, decoded at open
  uint32_t converted_size_ = 0;
  std::vector<uint8_t> store_;  // stream mode: decoded bytes waiting, valid_ of them from head_ on
  uint32_t capacity_ = 0;       // 32 steps of output
  uint32_t head_ = 0;
  uint32_t valid_ = 0;
};
