#pragma once
// The Ogg Vorbis reader: a file image in memory decoded through libvorbisfile into 16-bit PCM, in fills of
// any size (the sound buffers' fill contract: see Fill).

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"

class COggVorbis {
 public:
  static constexpr uint32_t kCarrySize = 4096;
  // Fill results.
  static constexpr int kFromCarry = 0;
  static constexpr int kDecoded = 1;
  static constexpr int kEnd = 99;
  // The largest decoded size a sound may have (1 GiB); a longer or unmeasurable stream does not open.
  static constexpr uint64_t kMaxPcmBytes = uint64_t{1} << 30;

  COggVorbis() = default;
  ~COggVorbis() { Close(); }
  COggVorbis(const COggVorbis&) = delete;
  COggVorbis& operator=(const COggVorbis&) = delete;

  // Decodes the caller's image in place: 0; 1 null image; 2 not "OggS"; 3 vorbisfile refused it.
  int OpenStatic(const uint8_t* image, uint32_t size);
  // As OpenStatic on a private copy of the image; a refusal gives 1.
  int OpenStream(const uint8_t* image, uint32_t size);
  // Writes exactly `bytes` bytes: kFromCarry or kDecoded when they are sound, kEnd when the stream ended
  // (not looping) and the rest is silence. With loop the stream starts over at its end; without loop but
  // with a loop position it continues from that position.
  int Fill(uint8_t* out, uint32_t bytes, int loop);
  // Clears the carry and seeks to the start.
  void Rewind();
  void SetLoopPosition(int32_t ms);
  void Close();

  const platform::PcmFormat& GetFormat() const { return format_; }
  uint32_t GetTotalBytes() const { return total_bytes_; }
  bool IsOpen() const { return open_; }

 private:
  int Open(const uint8_t* image, uint32_t size, bool copy);
  static size_t ReadMemory(void* out, size_t size, size_t count, void* self);
  static int SeekMemory(void* self, ogg_int64_t offset, int origin);
  static int CloseMemory(void* self);
  static long TellMemory(void* self);

  std::recursive_mutex lock_;
  std::vector<uint8_t> copy_;  // stream mode: the private image
  uint32_t total_bytes_ = 0;
  bool open_ = false;
  uint32_t image_size_ = 0;
  uint32_t read_position_ = 0;
  const uint8_t* image_ = nullptr;
  platform::PcmFormat format_;
  OggVorbis_File file_{};
  uint8_t carry_[kCarrySize] = {};
  uint32_t carry_count_ = 0;
  int32_t loop_position_ = 0;
};
