/*
 * Turns an MP3 or WAVE image into 16-bit PCM in one of two modes. A static open decodes everything
 * into converted_, and ConvertAll then copies it out. A stream open copies the image, fixes a step
 * size and fills store_; CopyPcm draws from that store and FillStore tops it up by whole steps.
 * Opening begins with Close, so one object holds one sound at a time. The lock is recursive
 * because the methods call one another while holding it.
 */
#include "audio/mp3_converter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/riff.h"
#include "core/log.h"

namespace {

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]; 0 = free format (refused), index 15 bad.
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kSampleRates[2][4] = {{44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}};

}  // namespace

int ParseMpegFrame(const uint8_t* image, uint32_t size, MpegFrameInfo* info) {
  if (!image || size <= 128) return 5;
  uint32_t at = 0;
  if (std::memcmp(image, "ID3", 3) == 0) {
    // The tag size is stored in four bytes of seven bits each and leaves out the ten bytes of the
    // tag header. Bytes 0, 0, 2, 1 give 2 * 128 + 1 + 10 = 267.
    uint32_t tag =
        10 + ((image[6] & 0x7Fu) << 21 | (image[7] & 0x7Fu) << 14 | (image[8] & 0x7Fu) << 7 | (image[9] & 0x7Fu));
    // At least 129 bytes must follow the tag, so the four header bytes are in range and the frames
    // are not empty even when a trailer is cut off.
    if (static_cast<uint64_t>(tag) + 128 >= size) return 6;
    at = tag;
  }
  const uint8_t* h = image + at;
  if (h[0] != 0xFF) return 7;
  // At least 0xF8: sync, MPEG-1.
  if (h[1] < 0xF8) return 8;
  // The layer bits count backwards: 3 is layer 1 and 1 is layer 3. A header FF FB 90 00 has layer
  // bits 1, so layer 3; bit-rate index 9 gives 128 kbit/s, rate index 0 gives 44100, and the block
  // size is 18432000 / 44100 = 417 bytes.
  int layer_bits = (h[1] >> 1) & 3;
  if (layer_bits == 0) {
    EngineLog().Write("CAcm::Open MP3が無効なレイヤ");
    return 1;
  }
  MpegFrameInfo out;
  out.version = (h[1] & 0x08) ? 1 : 2;
  out.layer = 4 - layer_bits;
  int v = out.version == 1 ? 0 : 1;
  out.bit_rate = kBitRates[v][out.layer - 1][h[2] >> 4];
  out.sample_rate = kSampleRates[v][(h[2] >> 2) & 3];
  // Free-format and bad bit-rate indexes and the reserved rate would divide by zero below.
  if (out.bit_rate == 0 || out.sample_rate == 0) return 8;
  out.channels = (h[3] >> 6) == 3 ? 1 : 2;
  out.block_size =
      static_cast<uint32_t>(144000u * static_cast<uint32_t>(out.bit_rate) / static_cast<uint32_t>(out.sample_rate));
  out.samples_per_frame = out.layer == 1 ? 384 : (out.layer == 3 && out.version == 2) ? 576 : 1152;
  out.data_offset = at;
  out.data_end = size;
  if (std::memcmp(image + size - 128, "TAG", 3) == 0) out.data_end = size - 128;
  *info = out;
  return 0;
}

int CMp3::OpenConversion(std::unique_ptr<platform::PcmDecoder> decoder, bool stream) {
  if (!decoder) return 1;
  format_ = decoder->Format();
  if (!format_.Valid()) return 2;
  decoder_ = std::move(decoder);
  active_ = true;
  if (stream) return 0;
  // Static: the whole sound now, so that its exact size is known.
  converted_.clear();
  uint8_t work[16384];
  for (;;) {
    size_t n = decoder_->Read(work, sizeof work);
    if (n == 0) break;
    // A sound over the limit is cut, not refused: the block that would cross it is dropped and
    // what was decoded before it is kept.
    if (converted_.size() + n > kMaxPcmBytes) break;
    converted_.insert(converted_.end(), work, work + n);
  }
  // In static mode the step is the whole sound, which lets the caller size the destination of
  // ConvertAll before calling it.
  step_output_ = static_cast<uint32_t>(converted_.size());
  if (step_output_ == 0) {
    Close();
    return 4;
  }
  return 0;
}

int CMp3::OpenStaticMp3(const uint8_t* image, uint32_t size) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Close();
  MpegFrameInfo info;
  int code = ParseMpegFrame(image, size, &info);
  if (code != 0) return code;
  std::string error;
  return OpenConversion(platform::OpenMpegDecoder(image + info.data_offset, info.data_end - info.data_offset, &error),
                        false);
}

int CMp3::OpenStaticWave(const uint8_t* image, uint32_t size) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Close();
  std::string error;
  return OpenConversion(platform::OpenSndfileDecoder(image, size, &error), false);
}

int CMp3::ConvertAll(uint8_t* destination) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!active_ || converted_.empty()) return 1;
  std::memcpy(destination, converted_.data(), converted_.size());
  converted_size_ = static_cast<uint32_t>(converted_.size());
  return 0;
}

int CMp3::OpenStream(const uint8_t* image, uint32_t size) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Close();
  if (!image || size == 0) return 1;
  // The decoder is opened on pointers into this copy, so the copy must stay unchanged while the
  // decoder exists; Close therefore drops the decoder first.
  image_copy_.assign(image, image + size);
  const uint8_t* copy = image_copy_.data();
  std::string error;
  uint64_t data_length = 0;
  RiffWave wave;
  int riff = ParseRiffWave(copy, size, &wave);
  if (riff == kRiffOk) {
    // WAVE: one step is the PCM of one block of the source.
    if (OpenConversion(platform::OpenSndfileDecoder(copy, size, &error), true) != 0) return Close(), 1;
    uint64_t total = decoder_->TotalBytes();
    data_length = wave.data_size;
    // The average PCM size of one source block: 600000 source bytes in blocks of 6 that decode to
    // 400000 bytes give 4. The result is then cut to whole sample frames, with one frame as the
    // minimum.
    uint64_t per_block = data_length ? total * wave.format.block_align / data_length : 0;
    per_block -= per_block % format_.BlockAlign();
    step_output_ = static_cast<uint32_t>(per_block < format_.BlockAlign() ? format_.BlockAlign() : per_block);
  } else if (riff == kRiffNotRiff) {
    MpegFrameInfo info;
    if (ParseMpegFrame(copy, size, &info) != 0) return Close(), 1;
    if (OpenConversion(platform::OpenMpegDecoder(copy + info.data_offset, info.data_end - info.data_offset, &error),
                       true) != 0)
      return Close(), 1;
    data_length = info.data_end - info.data_offset;
    // One step is ten frames.
    step_output_ = 10 * info.samples_per_frame * format_.BlockAlign();
  } else {
    return Close(), 1;
  }
  uint64_t capacity = static_cast<uint64_t>(kStoreSteps) * step_output_;
  // The encoded data must be at least as long as 32 steps of PCM. For stereo layer 3 a step is 10
  // * 1152 * 4 = 46080 bytes, so less than 1474560 bytes of MP3 data is refused.
  if (capacity > kMaxPcmBytes || data_length < capacity) return Close(), 1;
  // Twice the capacity in memory, so that the waiting bytes move to the front only once per capacity read.
  capacity_ = static_cast<uint32_t>(capacity);
  store_.assign(static_cast<size_t>(capacity) * 2, 0);
  head_ = 0;
  valid_ = 0;
  end_reached_ = false;
  FillStore(0);
  return 0;
}

// Tops the store up by whole steps: 0 at the end of the source (then, without loop, the unused room is
// silence; with loop the next fill starts over), 1 no store, 2 full.
int CMp3::FillStore(int loop) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (store_.empty() || !decoder_) return 1;
  for (;;) {
    if (capacity_ - valid_ < step_output_) return 2;
    // The waiting bytes move to the front only when the next step would not fit behind them.
    if (store_.size() - head_ - valid_ < step_output_) {
      std::memmove(store_.data(), store_.data() + head_, valid_);
      head_ = 0;
    }
    // A short read counts as the end. After an end without loop the decoder is left alone until a
    // fill with loop rewinds it, so a store first filled without loop can still go on to loop.
    size_t got = end_reached_ ? 0 : decoder_->Read(store_.data() + head_ + valid_, step_output_);
    valid_ += static_cast<uint32_t>(got);
    if (got == step_output_) continue;
    // The end of the source; logged once per pass through it.
    if (!end_reached_) EngineLog().Write("Mp3Fileの終端に来てるもよう");
    end_reached_ = true;
    if (loop) {
      decoder_->Rewind();
      end_reached_ = false;
    } else {
      std::memset(store_.data() + head_ + valid_, 0, store_.size() - head_ - valid_);
    }
    return 0;
  }
}

int CMp3::CopyPcm(uint8_t* destination, uint32_t n, int loop) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (store_.empty()) return 1;
  while (valid_ < n) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "CMp3::CopyPcmで有効なバッファサイズより大きいサイズを要求された ValidSize %u demandSize %u", valid_,
                  n);
    EngineLog().Write(line);
    // What is left goes out first and the store is refilled for the rest: with 1000 bytes waiting
    // and 4000 wanted, 1000 are copied and 3000 remain. Only a refill that brings nothing ends the
    // sound.
    std::memcpy(destination, store_.data() + head_, valid_);
    destination += valid_;
    n -= valid_;
    valid_ = 0;
    head_ = 0;
    FillStore(loop);
    if (valid_ == 0) {
      std::memset(destination, 0, n);
      return kEnd;
    }
  }
  std::memcpy(destination, store_.data() + head_, n);
  head_ += n;
  valid_ -= n;
  return FillStore(loop);
}

void CMp3::Rewind() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!decoder_) return;
  decoder_->Rewind();
  head_ = valid_ = 0;
  end_reached_ = false;
  FillStore(0);
}

void CMp3::Close() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  decoder_.reset();
  image_copy_.clear();
  image_copy_.shrink_to_fit();
  converted_.clear();
  converted_.shrink_to_fit();
  converted_size_ = 0;
  store_.clear();
  store_.shrink_to_fit();
  head_ = valid_ = 0;
  active_ = false;
  end_reached_ = false;
  step_output_ = 0;
  format_ = platform::PcmFormat{};
}
