#include "audio/ogg_vorbis.h"

#include <cstring>

#include "core/log.h"

size_t COggVorbis::ReadMemory(void* out, size_t size, size_t count, void* self) {
  auto* ogg = static_cast<COggVorbis*>(self);
  if (size == 0 || count == 0 || ogg->read_position_ >= ogg->image_size_) return 0;
  size_t want = size * count;
  size_t left = ogg->image_size_ - ogg->read_position_;
  size_t n = want < left ? want : left;
  std::memcpy(out, ogg->image_ + ogg->read_position_, n);
  ogg->read_position_ += static_cast<uint32_t>(n);
  return n / size;
}

int COggVorbis::SeekMemory(void* self, ogg_int64_t offset, int origin) {
  auto* ogg = static_cast<COggVorbis*>(self);
  int64_t to;
  switch (origin) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = static_cast<int64_t>(ogg->read_position_) + offset; break;
    case SEEK_END: to = static_cast<int64_t>(ogg->image_size_) + offset; break;
    default:
      EngineLog().Write("COggVorbis::fseek_memoryで無効なorigin");
      ogg->read_position_ = 0;
      return 0;
  }
  if (to < 0) return -1;
  // A position past the end reads as the end.
  ogg->read_position_ = to > ogg->image_size_ ? ogg->image_size_ : static_cast<uint32_t>(to);
  return 0;
}

int COggVorbis::CloseMemory(void*) { return 0; }

long COggVorbis::TellMemory(void* self) { return static_cast<long>(static_cast<COggVorbis*>(self)->read_position_); }

int COggVorbis::OpenStatic(const uint8_t* image, uint32_t size) { return Open(image, size, false); }
int COggVorbis::OpenStream(const uint8_t* image, uint32_t size) { return Open(image, size, true); }

int COggVorbis::Open(const uint8_t* image, uint32_t size, bool copy) {
  if (!image) return 1;
  if (size < 4 || std::memcmp(image, "OggS", 4) != 0) return 2;
  Close();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (copy) {
    copy_.assign(image, image + size);
    image = copy_.data();
  }
  image_ = image;
  image_size_ = size;
  read_position_ = 0;
  ov_callbacks callbacks = {&ReadMemory, &SeekMemory, &CloseMemory, &TellMemory};
  if (ov_open_callbacks(this, &file_, nullptr, 0, callbacks) != 0) {
    // vorbisfile has released what it took; only our own fields remain.
    file_ = OggVorbis_File{};
    copy_.clear();
    copy_.shrink_to_fit();
    image_ = nullptr;
    image_size_ = 0;
    return copy ? 1 : 3;
  }
  open_ = true;
  vorbis_info* info = ov_info(&file_, -1);
  ogg_int64_t samples = ov_pcm_total(&file_, -1);
  int channels = info ? info->channels : 0;
  format_.channels = channels;
  format_.rate = info ? static_cast<int>(info->rate) : 0;
  // Computed wide: an unmeasurable (negative) or huge length must not become a short size.
  int64_t total = static_cast<int64_t>(samples) * channels * 2;
  if (!format_.Valid() || samples <= 0 || total <= 0 || static_cast<uint64_t>(total) > kMaxPcmBytes) {
    Close();
    return copy ? 1 : 3;
  }
  total_bytes_ = static_cast<uint32_t>(total);
  return 0;
}

int COggVorbis::Fill(uint8_t* out, uint32_t bytes, int loop) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!open_) {
    std::memset(out, 0, bytes);
    return kEnd;
  }
  if (carry_count_ >= bytes) {
    std::memcpy(out, carry_, bytes);
    carry_count_ -= bytes;
    std::memmove(carry_, carry_ + bytes, carry_count_);
    return kFromCarry;
  }
  uint32_t k = carry_count_;
  std::memcpy(out, carry_, k);
  carry_count_ = 0;
  // Decoding ends the sound when the stream gives nothing after a seek (an empty stream, a loop position
  // at or past the end) or keeps reporting damaged data: the rest is silence, never an endless loop.
  constexpr int kMaxHoles = 64;
  int holes = 0;
  bool decoded_since_seek = true;
  char work[kCarrySize];
  int section = 0;
  for (;;) {
    // With a whole block of room left, decode straight into the destination (no copy, nothing carried);
    // the last part of a fill goes through the work block and leaves its overflow in the carry.
    bool direct = bytes - k >= kCarrySize;
    char* into = direct ? reinterpret_cast<char*>(out + k) : work;
    long m = ov_read(&file_, into, static_cast<int>(kCarrySize), 0, 2, 1, &section);
    if (m == 0) {
      bool seeked = false;
      if (decoded_since_seek) {
        if (loop == 1)
          seeked = ov_pcm_seek(&file_, 0) == 0;
        else if (loop_position_ > 0)
          seeked = ov_time_seek(&file_, loop_position_ / 1000.0) == 0;
      }
      if (seeked) {
        decoded_since_seek = false;
        continue;
      }
      std::memset(out + k, 0, bytes - k);
      return kEnd;
    }
    if (m < 0) {
      if (++holes > kMaxHoles) {
        EngineLog().Write("COggVorbis::Fill 壊れたデータが続くため終了");
        std::memset(out + k, 0, bytes - k);
        return kEnd;
      }
      continue;
    }
    holes = 0;
    decoded_since_seek = true;
    uint32_t got = static_cast<uint32_t>(m);
    if (direct) {
      k += got;
      if (k == bytes) return kDecoded;
      continue;
    }
    if (k + got < bytes) {
      std::memcpy(out + k, work, got);
      k += got;
      continue;
    }
    uint32_t fit = bytes - k;
    std::memcpy(out + k, work, fit);
    carry_count_ = got - fit;
    std::memcpy(carry_, work + fit, carry_count_);
    return kDecoded;
  }
}

void COggVorbis::Rewind() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  carry_count_ = 0;
  std::memset(carry_, 0, sizeof carry_);
  if (open_) ov_time_seek(&file_, 0);
}

void COggVorbis::SetLoopPosition(int32_t ms) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  loop_position_ = ms;
}

void COggVorbis::Close() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (open_) ov_clear(&file_);
  file_ = OggVorbis_File{};
  open_ = false;
  copy_.clear();
  copy_.shrink_to_fit();
  image_ = nullptr;
  image_size_ = 0;
  read_position_ = 0;
  total_bytes_ = 0;
  format_ = platform::PcmFormat{};
  carry_count_ = 0;
  std::memset(carry_, 0, sizeof carry_);
  loop_position_ = 0;
}
