/*
 * Software mixing for 16-bit PCM, plus the pointer to the process-wide device and a WAVE writer
 * for mixed output. A buffer is owned by whoever called CreateBuffer, while the mixer lists it by
 * raw pointer until the buffer's destructor removes it. Mix adds the playing buffers into a 32-bit
 * accumulator through MixBuffer and saturates once at the end, so loud voices can still cancel
 * each other. The mixer's single lock guards the playback state of its buffers, so a control call
 * waits while a Mix is running. The lock is not recursive: UpdateGains and MixBuffer rely on it
 * and must not take it.
 */
#include "platform/audio_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/sjis.h"

namespace platform {

namespace {
[[maybe_unused]] constexpr uint64_t kOne = uint64_t{1} << 32;  // 1.0 in the 32.32 positions
std::atomic<AudioDevice*> g_device{nullptr};

inline int16_t Saturate(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
}  // namespace

int32_t AttenuationToGain(int32_t hundredths_db) {
  // The cutoff makes silence exact: at -10000 the formula gives 0.66, which would round to 1. Sums
  // of volume and pan can reach -20000 and also end here.
  if (hundredths_db <= kSilentVolume) return 0;
  if (hundredths_db >= 0) return 65536;
  // The divisor is 20 (amplitude decibels) times 100 (hundredths): -2000 gives 65536 x 0.1,
  // rounded to 6554.
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths_db / 2000.0)));
}

// ---- AudioBuffer ----

AudioBuffer::AudioBuffer(AudioMixer* mixer, PcmFormat format, uint32_t bytes, bool has_pan)
    : mixer_(mixer), format_(format), has_pan_(has_pan), pcm_(bytes, 0), frames_(bytes / format.BlockAlign()) {
  // Widened before the shift, which would overflow 32 bits. A rate of 22050 gives 0.5, so each
  // source frame covers two output frames; 44100 gives exactly kOne, which selects the direct path
  // in MixBuffer.
  step_ = (static_cast<uint64_t>(format.rate) << 32) / kOutputRate;
  // The gains start at 0, so without this call a new buffer would stay silent until its volume or
  // pan was set.
  UpdateGains();
}

AudioBuffer::~AudioBuffer() {
  // Waits for a running Mix to finish before the samples are freed.
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  auto& list = mixer_->buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioBuffer::Write(uint32_t offset, const uint8_t* data, uint32_t bytes) {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  uint32_t size = Size();
  if (size == 0) return;
  offset %= size;
  while (bytes > 0) {
    uint32_t n = std::min(bytes, size - offset);
    std::memcpy(pcm_.data() + offset, data, n);
    data += n;
    bytes -= n;
    // Only the first piece starts inside the ring. With size 8, offset 6 and 5 bytes, 2 bytes go
    // to offset 6 and 3 to offset 0.
    offset = 0;
  }
}

void AudioBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  looping_ = looping;
  // The position is left alone, so playback resumes where Stop left it. On a buffer that is
  // already playing, only the loop flag changes.
  if (!lost_ && frames_ > 0) playing_ = true;
}

void AudioBuffer::Stop() {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  playing_ = false;
}

bool AudioBuffer::IsPlaying() const {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  return playing_;
}

void AudioBuffer::SetPosition(uint32_t offset) {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  uint32_t frame = offset / format_.BlockAlign();
  // An offset inside a frame rounds down to its start (stereo offset 7 is frame 1); one at or past
  // the end goes to frame 0.
  position_ = static_cast<uint64_t>(frame < frames_ ? frame : 0) << 32;
}

void AudioBuffer::GetPositions(uint32_t* play, uint32_t* write) const {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  uint32_t at = static_cast<uint32_t>(position_ >> 32) * format_.BlockAlign();
  // Between two mixes the position may rest at or past the end, because MixBuffer wraps or stops
  // only when it needs the next frame.
  if (at >= Size()) at = 0;
  if (play) *play = at;
  if (write) *write = at;
}

void AudioBuffer::SetVolume(int32_t volume) {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  volume_ = std::clamp(volume, kSilentVolume, 0);
  UpdateGains();
}

int32_t AudioBuffer::Volume() const {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  return volume_;
}

void AudioBuffer::SetPan(int32_t pan) {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  if (!has_pan_) return;
  pan_ = std::clamp(pan, -10000, 10000);
  UpdateGains();
}

int32_t AudioBuffer::Pan() const {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  return pan_;
}

bool AudioBuffer::IsLost() const {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  return lost_;
}

void AudioBuffer::Restore() {
  std::lock_guard<std::mutex> hold(mixer_->lock_);
  // Playback does not resume by itself, since LoseAll also cleared playing_; Play must be called
  // again.
  lost_ = false;
}

// Called with the mixer's lock held (or before the buffer is shared).
void AudioBuffer::UpdateGains() {
  // The pan attenuates the far side only: pan 2000 leaves the right side alone and takes 20 dB off the left.
  gain_left_ = AttenuationToGain(volume_ - std::max(pan_, 0));
  // With volume -500 and pan -2000 the right side gets -2500 and the left stays at -500.
  gain_right_ = AttenuationToGain(volume_ + std::min(pan_, 0));
}

// ---- AudioMixer ----

AudioMixer::~AudioMixer() {
  // Buffers still alive stay valid objects but no longer play through this mixer.
  std::lock_guard<std::mutex> hold(lock_);
  buffers_.clear();
}

std::unique_ptr<AudioBuffer> AudioMixer::CreateBuffer(const PcmFormat& format, uint32_t bytes, bool has_pan) {
  if (!format.Valid()) return nullptr;
  // Must precede the zero test: 3 bytes of stereo round down to 0 and yield null.
  bytes -= bytes % format.BlockAlign();
  if (bytes == 0) return nullptr;
  std::unique_ptr<AudioBuffer> buffer(new AudioBuffer(this, format, bytes, has_pan));
  std::lock_guard<std::mutex> hold(lock_);
  buffers_.push_back(buffer.get());
  return buffer;
}

size_t AudioMixer::BufferCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return buffers_.size();
}

void AudioMixer::LoseAll() {
  std::lock_guard<std::mutex> hold(lock_);
  for (AudioBuffer* b : buffers_) {
    b->lost_ = true;
    b->playing_ = false;
  }
}

void AudioMixer::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> hold(lock_);
  accumulator_.assign(static_cast<size_t>(frames) * 2, 0);
  for (AudioBuffer* b : buffers_)
    if (b->playing_) MixBuffer(*b, accumulator_.data(), frames);
  for (size_t i = 0; i < accumulator_.size(); ++i) out[i] = Saturate(accumulator_[i]);
}

// Adds one buffer into the accumulator. Positions are 32.32 frames.
void AudioMixer::MixBuffer(AudioBuffer& b, int32_t* acc, uint32_t frames) {
  const int16_t* pcm = reinterpret_cast<const int16_t*>(b.pcm_.data());
  const uint64_t end = static_cast<uint64_t>(b.frames_) << 32;
  // |sample x gain| < 2^31: the products fit in 32 bits.
  const int32_t gl = b.gain_left_, gr = b.gain_right_;
  const bool stereo = b.format_.channels == 2;
  uint64_t pos = b.position_;
  const uint64_t step = b.step_;
  uint32_t i = 0;
  while (i < frames) {
    if (pos >= end) {
      if (!b.looping_) {
        // The remaining output frames get nothing from this buffer, and the position returns to 0
        // so that the next Play starts from the beginning.
        b.playing_ = false;
        pos = 0;
        break;
      }
      // Keeps the overshoot instead of restarting at 0, so a resampled loop does not drift in
      // time.
      pos -= end;
    }
    uint32_t f = static_cast<uint32_t>(pos >> 32);
    if (step == kOne && (pos & 0xFFFFFFFFu) == 0) {
      // At the output rate: whole frames up to the end of the buffer or of the request, no interpolation.
      uint32_t n = std::min(frames - i, b.frames_ - f);
      int32_t* a = acc + 2 * i;
      if (stereo) {
        const int16_t* src = pcm + 2 * f;
        for (uint32_t k = 0; k < n; ++k) {
          a[2 * k] += (src[2 * k] * gl) >> 16;
          a[2 * k + 1] += (src[2 * k + 1] * gr) >> 16;
        }
      } else {
        const int16_t* src = pcm + f;
        for (uint32_t k = 0; k < n; ++k) {
          a[2 * k] += (src[k] * gl) >> 16;
          a[2 * k + 1] += (src[k] * gr) >> 16;
        }
      }
      i += n;
      pos += static_cast<uint64_t>(n) << 32;
      continue;
    }
    // Between two source frames the sample is interpolated linearly.
    uint32_t frac = static_cast<uint32_t>(pos & 0xFFFFFFFFu) >> 16;  // 16 bits of fraction
    int32_t l, r;
    if (stereo) {
      l = pcm[2 * f];
      r = pcm[2 * f + 1];
    } else {
      l = r = pcm[f];
    }
    if (frac != 0) {
      // The last frame blends towards frame 0 when looping, which avoids a step at the seam;
      // otherwise it blends with itself and holds its value.
      uint32_t g = f + 1 < b.frames_ ? f + 1 : (b.looping_ ? 0 : f);
      int32_t l2 = stereo ? pcm[2 * g] : pcm[g];
      int32_t r2 = stereo ? pcm[2 * g + 1] : pcm[g];
      // A difference of up to 65535 times a 16-bit fraction needs 64 bits. Halfway between 100 and
      // 200, frac is 32768 and 50 is added.
      l += static_cast<int32_t>((static_cast<int64_t>(l2 - l) * frac) >> 16);
      r += static_cast<int32_t>((static_cast<int64_t>(r2 - r) * frac) >> 16);
    }
    acc[2 * i] += (l * gl) >> 16;
    acc[2 * i + 1] += (r * gr) >> 16;
    pos += step;
    ++i;
  }
  b.position_ = pos;
}

// ---- the process-wide device ----

AudioDevice* GetAudioDevice() { return g_device.load(std::memory_order_acquire); }
// Release pairs with the acquire in GetAudioDevice, so a thread that sees the pointer also sees
// the device's completed setup. The previous device is not deleted.
void SetAudioDevice(AudioDevice* device) { g_device.store(device, std::memory_order_release); }

// ---- WAVE output ----

bool WriteWaveFile(const std::string& utf8_path, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> file(44 + samples.size() * 2);
  auto put32 = [&](size_t at, uint32_t v) {
    // Lowest byte first, as WAVE requires, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // Byte by byte: g++ 12 at -O3 takes a memcpy into the vector for one past its bounds.
  auto tag = [&](size_t at, const char(&name)[5]) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(name[i]);
  };
  uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  tag(0, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the
  // samples.
  put32(4, 36 + data);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, kOutputChannels);
  put32(24, kOutputRate);
  put32(28, kOutputRate * 4);
  put16(32, 4);
  put16(34, 16);
  tag(36, "data");
  put32(40, data);
  for (size_t i = 0; i < samples.size(); ++i) put16(44 + 2 * i, static_cast<uint16_t>(samples[i]));
  std::string sjis;
  // A path that cannot be converted fails here, before anything is written.
  if (!TryUtf8ToSjis(utf8_path, &sjis)) return false;
  return WriteFileAtomically(sjis, file.data(), file.size());
}

}  // namespace platform
