// The software mixer and the sound timers of the headless device.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"

namespace {

using platform::AudioBuffer;
using platform::HeadlessAudioDevice;
using platform::PcmFormat;

// The tests fill sound buffers with known samples, start them and pull mixed frames from the
// device by hand, so the mixer results do not depend on real time. Samples are turned into bytes
// low byte first, written to a buffer, and come back from Render as interleaved left and right
// values; each Render goes on from where the last one stopped. The first timer test moves a manual
// clock and runs the due timers itself, while the last one uses a timer thread and real waiting.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(samples[i]);
    out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  return out;
}

// A stereo buffer holding `frames` frames of constant (left, right).
std::unique_ptr<AudioBuffer> Constant(HeadlessAudioDevice& device, int16_t left, int16_t right, uint32_t frames,
                                      int rate = 44100) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) s.insert(s.end(), {left, right});
  // A stereo frame takes four bytes, two for each side. The last argument turns on pan control,
  // which the pan cases need.
  auto b = device.Mixer().CreateBuffer(PcmFormat{2, rate}, frames * 4, true);
  std::vector<uint8_t> bytes = Bytes(s);
  b->Write(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return b;
}

std::vector<int16_t> Render(HeadlessAudioDevice& device, uint32_t frames) {
  std::vector<int16_t> out(frames * 2);
  device.Render(out.data(), frames);
  return out;
}

TEST(AudioMixer, VolumeAndPanFollowTheDecibelLaw) {
  HeadlessAudioDevice device;
  auto b = Constant(device, 10000, 10000, 64);
  b->Play(true);
  // Volume and pan are in hundredths of a decibel. A positive pan lowers the left side, a negative
  // one the right, and volume adds to both: volume -500 with pan 500 gives -10 on the left and -5
  // on the right.
  struct Case {
    int32_t volume, pan;
    double left_db, right_db;
  } cases[] = {
      {0, 0, 0, 0},       {-600, 0, -6, -6},    {-2000, 0, -20, -20},    {0, 1000, -10, 0},
      {0, -3000, 0, -30}, {-500, 500, -10, -5}, {-10000, 0, -1e9, -1e9},  // silent: exactly zero
  };
  for (const Case& c : cases) {
    b->SetVolume(c.volume);
    b->SetPan(c.pan);
    std::vector<int16_t> out = Render(device, 8);
    auto db = [](int16_t v) { return v == 0 ? -1e9 : 20 * std::log10(v / 10000.0); };
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    if (c.left_db < -1e8) {
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[1], 0);
    } else {
      // The tolerance leaves room for rounding to whole samples. At -30 dB, 10000 becomes 316.2,
      // and the stored 316 measures about -30.006.
      EXPECT_NEAR(db(out[0]), c.left_db, 0.01);
      EXPECT_NEAR(db(out[1]), c.right_db, 0.01);
    }
  }
}

TEST(AudioMixer, SumsSaturateInsteadOfWrapping) {
  HeadlessAudioDevice device;
  auto a = Constant(device, 30000, -30000, 16);
  auto b = Constant(device, 30000, -30000, 16);
  a->Play(false);
  b->Play(false);
  std::vector<int16_t> out = Render(device, 4);
  // The sums are 60000 and -60000. Kept to 16 bits without a limit they would wrap to -5536 and
  // 5536, which is heard as loud noise.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST(AudioMixer, OneShotStopsAtItsEndAndLoopingWrapsSampleExact) {
  HeadlessAudioDevice device;
  // Frames 0..9 hold their own index; a looping buffer repeats them without a gap.
  std::vector<int16_t> s;
  for (int16_t i = 0; i < 10; ++i) s.insert(s.end(), {i, static_cast<int16_t>(-i)});
  auto b = device.Mixer().CreateBuffer(PcmFormat{2, 44100}, 40, true);
  std::vector<uint8_t> bytes = Bytes(s);
  b->Write(0, bytes.data(), 40);
  b->Play(true);
  std::vector<int16_t> out = Render(device, 25);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(out[2 * i], i % 10) << i;
  uint32_t play = 0, write = 0;
  b->GetPositions(&play, &write);
  // After 25 frames of a 10-frame loop the position is frame 5, reported in bytes as 20.
  EXPECT_EQ(play, 5u * 4);
  // Not looping: the rest of the last request is silence and the buffer no longer plays.
  b->SetPosition(0);
  b->Play(false);
  out = Render(device, 12);
  EXPECT_EQ(out[2 * 9], 9);
  EXPECT_EQ(out[2 * 10], 0);
  EXPECT_FALSE(b->IsPlaying());
}

TEST(AudioMixer, ResamplesOtherRatesAndPlaysMonoOnBothSides) {
  HeadlessAudioDevice device;
  // 22050 Hz mono: every source frame covers two output frames, the second one interpolated.
  auto b = device.Mixer().CreateBuffer(PcmFormat{1, 22050}, 8, false);
  std::vector<uint8_t> bytes = Bytes({0, 1000, 2000, 3000});
  b->Write(0, bytes.data(), 8);
  b->SetPan(-10000);  // no pan control: ignored
  b->Play(false);
  std::vector<int16_t> out = Render(device, 8);
  std::vector<int16_t> left;
  for (int i = 0; i < 8; ++i) {
    left.push_back(out[2 * i]);
    EXPECT_EQ(out[2 * i], out[2 * i + 1]);
  }
  // Odd outputs lie halfway between two source frames, such as 500 between 0 and 1000. The last
  // source frame has no successor, so its value is held and 3000 appears twice.
  EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));
}

TEST(AudioMixer, RingWritesWrapAndBadBuffersAreRefused) {
  HeadlessAudioDevice device;
  EXPECT_EQ(device.Mixer().CreateBuffer(PcmFormat{3, 44100}, 64, true), nullptr);
  // Three bytes do not make up a whole four-byte stereo frame.
  EXPECT_EQ(device.Mixer().CreateBuffer(PcmFormat{2, 44100}, 3, true), nullptr);
  auto b = device.Mixer().CreateBuffer(PcmFormat{1, 44100}, 8, true);
  std::vector<uint8_t> bytes = Bytes({1, 2, 3});
  // The write starts at byte 4 of 8, so its last two bytes wrap round to the start. Frame 1 is
  // never written and plays as 0, giving 3, 0, 1, 2.
  b->Write(4, bytes.data(), 6);  // frames 2, 3, then 0
  b->Play(false);
  std::vector<int16_t> out = Render(device, 4);
  EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6]}), (std::vector<int16_t>{3, 0, 1, 2}));
  // A lost buffer stops and plays nothing until it is restored.
  b->SetPosition(0);
  b->Play(false);
  device.Mixer().LoseAll();
  EXPECT_TRUE(b->IsLost());
  b->Play(false);
  EXPECT_FALSE(b->IsPlaying());
  b->Restore();
  b->Play(false);
  EXPECT_TRUE(b->IsPlaying());
}

TEST(AudioTimers, ManualTimersFireInDueOrderOnTheProcessClock) {
  platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  {
    // The inner block destroys the device while the manual clock is still installed. Only then is
    // the process clock put back.
    HeadlessAudioDevice device;
    std::vector<int> fired;
    int owner_a = 0, owner_b = 0;
    // The clock stands at 1000, so the timers fall due at 1500, 1200 and 1500. The two that share
    // a time fire in the order they were set.
    device.Timer().Set(500, &owner_a, [&] { fired.push_back(1); });
    device.Timer().Set(200, &owner_b, [&] { fired.push_back(2); });
    device.Timer().Set(500, &owner_b, [&] {
      fired.push_back(3);
      // Set again from inside a callback: due later, not in this pass.
      device.Timer().Set(500, &owner_b, [&] { fired.push_back(4); });
    });
    device.RunTimers();
    EXPECT_TRUE(fired.empty());
    clock.Advance(500);
    device.RunTimers();
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 3}));
    // Cancelling by owner also drops the timer set from inside the callback. It would have been
    // due at 2000, well before the clock reaches 2500.
    device.Timer().Cancel(&owner_b);
    clock.Advance(1000);
    device.RunTimers();
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 3}));
  }
  platform::SetClock(nullptr);
}

TEST(AudioTimers, ThreadTimerCancelWaitsForARunningCallback) {
  HeadlessAudioDevice device(true);
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  int owner = 0;
  std::function<void()> tick = [&] {
    inside = true;
    platform::SystemClock().Sleep(20);
    ++calls;
    // The callback arms itself again while it is still running, so Cancel has to stop this new
    // timer as well as wait for the current call.
    device.Timer().Set(1, &owner, tick);
    inside = false;
  };
  device.Timer().Set(1, &owner, tick);
  while (calls.load() < 2) platform::SystemClock().Sleep(1);
  device.Timer().Cancel(&owner);
  // The callback uses local variables by reference, so none may still be running once Cancel
  // returns. The 50 ms wait that follows gives a surviving 1 ms timer time to show itself in the
  // count.
  EXPECT_FALSE(inside.load());
  int after = calls.load();
  platform::SystemClock().Sleep(50);
  EXPECT_EQ(calls.load(), after);
}

}  // namespace
