#pragma once
// What the sound tests share: a headless device on a manual clock with the sound manager initialised, and
// sound files made by the sample game's encoders.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_buffer.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "sndgen/encode.h"
#include "sndgen/synth.h"

namespace audio_test {

// A sound where sample i of every channel is a ramp value that identifies its position: frame f holds
// ((f * 7) % 20000) - 10000. Decoders that are lossless (PCM) must return exactly this.
inline sndgen::Pcm Ramp(uint32_t frames, int rate = 44100, int channels = 2) {
  sndgen::Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  for (uint32_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) pcm.samples.push_back(static_cast<int16_t>((f * 7) % 20000 - 10000));
  return pcm;
}

inline std::vector<uint8_t> Ogg(const sndgen::Pcm& pcm, float quality = 0.4f) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(sndgen::EncodeOgg(pcm, quality, &out, &error)) << error;
  return out;
}

inline std::vector<uint8_t> Mp3(const sndgen::Pcm& pcm, int kbps = 128) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(sndgen::EncodeMp3(pcm, kbps, &out, &error)) << error;
  return out;
}

inline std::vector<uint8_t> Wav(const sndgen::Pcm& pcm) {
  std::vector<uint8_t> out;
  sndgen::EncodeWav(pcm, &out);
  return out;
}

inline std::vector<uint8_t> ImaWav(const sndgen::Pcm& pcm) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(sndgen::EncodeImaAdpcmWav(pcm, &out, &error)) << error;
  return out;
}

// The level of one side of interleaved stereo in decibels of full scale (RMS of a sine: -3 dB at 1.0).
inline double LevelDb(const std::vector<int16_t>& stereo, int side, size_t first = 0, size_t frames = SIZE_MAX) {
  double sum = 0;
  size_t n = 0;
  for (size_t f = first; f < stereo.size() / 2 && n < frames; ++f, ++n) {
    double v = stereo[2 * f + static_cast<size_t>(side)] / 32768.0;
    sum += v * v;
  }
  return n && sum > 0 ? 10 * std::log10(sum / static_cast<double>(n)) : -200.0;
}

// The headless device on a manual clock, installed for the sound manager; one frame of the game at a time.
class SoundTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFrameMs = 33;
  static constexpr uint32_t kFrameSamples = 1470;  // 44100 / 30

  SoundTest() {
    platform::SetClock(&clock_);
    device_ = std::make_unique<platform::HeadlessAudioDevice>();
    CSoundManager::Initialize(device_.get());
    device_->StartCapture();
  }
  ~SoundTest() override {
    CSoundManager::Shutdown();
    platform::SetClock(nullptr);
  }
  // Tests hold their buffers and channels as members declared after this base's members or as locals, so
  // they go before the device.
  void TearDown() override {}

  // One frame: the clock moves, the refill timers that are due run, 1470 frames are mixed.
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // 33, 33, 34 ms: three frames are exactly 100 ms, as the frame pacing makes them.
      clock_.Advance(++frames_ % 3 == 0 ? 34 : 33);
      device_->Advance(kFrameSamples);
    }
  }
  // Runs frames until `ms` of sound have been mixed (whole frames).
  void Play(uint32_t ms) { Frame(static_cast<int>((ms * 30 + 999) / 1000)); }
  const std::vector<int16_t>& Out() const { return device_->Captured(); }
  void ClearOut() { device_->ClearCapture(); }

  platform::ManualClock clock_{0};
  uint64_t frames_ = 0;
  std::unique_ptr<platform::HeadlessAudioDevice> device_;
};

}  // namespace audio_test
