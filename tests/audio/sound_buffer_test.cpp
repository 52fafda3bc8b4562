// Static and streaming sound buffers on the headless device: creation results, play, pause, stop, the
// refill ring and the end of a stream, volume and mute, lost buffers; one run on a real timer thread.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/sound_buffer.h"
#include "audio_fixture.h"

namespace {

using audio_test::Ogg;
using audio_test::Ramp;
using audio_test::SoundTest;

class SoundBufferTest : public SoundTest {};

TEST_F(SoundBufferTest, StaticCreationResults) {
  CSoundBuffer b;
  std::vector<uint8_t> junk(400, 0x33);
  // Neither WAVE, MP3 nor Ogg: the MP3 opener's code (no frame sync), and the buffer stays empty.
  EXPECT_EQ(b.CreateStaticSoundBuffer(device_.get(), junk.data(), 400), 7);
  EXPECT_FALSE(b.HasBuffer());
  EXPECT_EQ(b.Play(0), 1);
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(1000));
  std::vector<uint8_t> no_fmt(wav);
  std::memcpy(&no_fmt[12], "junk", 4);
  EXPECT_EQ(b.CreateStaticSoundBuffer(device_.get(), no_fmt.data(), static_cast<uint32_t>(no_fmt.size())), 4);
  std::vector<uint8_t> no_data(wav);
  std::memcpy(&no_data[36], "junk", 4);
  EXPECT_EQ(b.CreateStaticSoundBuffer(device_.get(), no_data.data(), static_cast<uint32_t>(no_data.size())), 5);
  // Every format decodes to a static buffer: PCM as it is, IMA ADPCM, MP3 and Ogg through their decoders.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int channels, rate;
  } cases[] = {
      {"PCM", wav, 2, 44100},
      {"IMA ADPCM", audio_test::ImaWav(sndgen::SineTone(440, 500, 22050, 1, 0.5)), 1, 22050},
      {"MP3", audio_test::Mp3(sndgen::SineTone(440, 500, 44100, 2, 0.5)), 2, 44100},
      {"Ogg", Ogg(sndgen::SineTone(440, 500, 32000, 1, 0.5)), 1, 32000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.CreateStaticSoundBuffer(device_.get(), c.image.data(), static_cast<uint32_t>(c.image.size())), 0)
        << c.what;
    EXPECT_EQ(b.Kind(), CSoundBuffer::kStatic);
    EXPECT_EQ(b.DeviceBuffer()->Format().channels, c.channels) << c.what;
    EXPECT_EQ(b.BytesPerSecond(), static_cast<uint32_t>(c.rate * c.channels * 2)) << c.what;
  }
  // PCM keeps its samples exactly.
  ASSERT_EQ(b.CreateStaticSoundBuffer(device_.get(), wav.data(), static_cast<uint32_t>(wav.size())), 0);
  EXPECT_EQ(b.DeviceBuffer()->Size(), 4000u);
  EXPECT_EQ(b.Play(0), 0);
  Frame();
  EXPECT_EQ(Out()[0], -10000);
  EXPECT_EQ(Out()[2 * 999], static_cast<int16_t>(999 * 7 - 10000));
  EXPECT_EQ(Out()[2 * 1000], 0);
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(SoundBufferTest, PlayPauseResumeAndStop) {
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(44100));
  CSoundBuffer b;
  ASSERT_EQ(b.CreateStaticSoundBuffer(device_.get(), wav.data(), static_cast<uint32_t>(wav.size())), 0);
  EXPECT_EQ(b.Play(1), 0);
  EXPECT_EQ(b.Play(1), 2);  // already playing: not restarted
  Frame(3);
  EXPECT_EQ(b.Pause(), 0);
  EXPECT_EQ(b.Pause(), 1);
  uint32_t start = b.StartTime();
  Frame(3);  // 100 ms paused
  EXPECT_EQ(b.Play(1), 0);
  EXPECT_EQ(b.StartTime(), start + 100);
  ClearOut();
  Frame();
  // Resumed where it paused: 3 frames of 1470 samples in.
  EXPECT_EQ(Out()[0], static_cast<int16_t>((3 * 1470 * 7) % 20000 - 10000));
  b.Stop();
  EXPECT_FALSE(b.IsPlaying());
  EXPECT_EQ(b.Play(0), 0);
  ClearOut();
  Frame();
  EXPECT_EQ(Out()[0], -10000);  // from the start again
}

TEST_F(SoundBufferTest, VolumeRangeAndMute) {
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(100));
  CSoundBuffer b;
  ASSERT_EQ(b.CreateStaticSoundBuffer(device_.get(), wav.data(), static_cast<uint32_t>(wav.size())), 0);
  EXPECT_EQ(b.SetVolume(-1200), 0);
  EXPECT_EQ(b.SetVolume(1), 1);
  EXPECT_EQ(b.SetVolume(-10001), 1);
  EXPECT_EQ(b.Volume(), -1200);
  EXPECT_EQ(b.DeviceBuffer()->Volume(), -1200);
  b.SetMute(true);
  EXPECT_EQ(b.DeviceBuffer()->Volume(), -10000);
  EXPECT_EQ(b.SetVolume(-300), 0);
  EXPECT_EQ(b.DeviceBuffer()->Volume(), -10000);  // stored, not applied while muted
  b.SetMute(false);
  EXPECT_EQ(b.DeviceBuffer()->Volume(), -300);
}

TEST_F(SoundBufferTest, StreamRefillsTheRingAndEndsOnTheThirdSilentRefill) {
  // 2.5 s of a ramp, streamed through a one-second ring: the output is the whole sound, then silence.
  sndgen::Pcm ramp = Ramp(44100 * 5 / 2, 44100, 2);
  std::vector<uint8_t> ogg = Ogg(ramp, 1.0f);
  CSoundBuffer reference;
  ASSERT_EQ(reference.CreateStaticSoundBuffer(device_.get(), ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  std::vector<int16_t> decoded(reference.DeviceBuffer()->Size() / 2);
  {
    COggVorbis direct;
    ASSERT_EQ(direct.OpenStatic(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
    direct.Fill(reinterpret_cast<uint8_t*>(decoded.data()), static_cast<uint32_t>(decoded.size() * 2), 0);
  }
  CSoundManager manager;
  CSoundBuffer b;
  ASSERT_EQ(manager.CreateBuffer(&b, ogg.data(), static_cast<uint32_t>(ogg.size()), CSoundManager::kStreaming), 0);
  EXPECT_EQ(b.Kind(), CSoundBuffer::kStreaming);
  EXPECT_EQ(b.StreamBufferSize(), 176400u);
  EXPECT_EQ(b.Play(0), 0);
  Frame(30 * 4);
  ASSERT_GE(Out().size(), decoded.size());
  for (size_t i = 0; i < decoded.size(); ++i) ASSERT_EQ(Out()[i], decoded[i]) << "sample " << i;
  // Stopped by the refill thread about a second after the sound's end, rewound and pre-filled.
  EXPECT_FALSE(b.IsPlaying());
  for (size_t i = decoded.size(); i < Out().size(); ++i) ASSERT_EQ(Out()[i], 0) << i;
  ClearOut();
  EXPECT_EQ(b.Play(0), 0);
  Frame();
  for (size_t i = 0; i < 2940; ++i) ASSERT_EQ(Out()[i], decoded[i]) << i;
  EXPECT_EQ(CSoundManager::RemoveStream(&b), 1);
  EXPECT_EQ(CSoundManager::RemoveStream(&b), 0);
}

TEST_F(SoundBufferTest, LoopedStreamAndLoopPosition) {
  // A looping stream never stops; with a loop position it comes back to that point sample-exact.
  sndgen::Pcm ramp = Ramp(44100, 44100, 1);
  std::vector<uint8_t> ogg = Ogg(ramp, 1.0f);
  COggVorbis direct;
  ASSERT_EQ(direct.OpenStatic(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  std::vector<int16_t> decoded(44100);
  direct.Fill(reinterpret_cast<uint8_t*>(decoded.data()), 44100 * 2, 0);
  CSoundBuffer b;
  ASSERT_EQ(b.CreateStreamSoundBuffer(device_.get(), ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  b.SetLoopPosition(250);
  b.Play(0);
  Frame(30 * 3);
  EXPECT_TRUE(b.IsPlaying());
  // Mono plays on both sides; after 1 s the sound continues at 250 ms = sample 11025.
  const std::vector<int16_t>& out = Out();
  for (size_t f = 0; f < 44100; ++f) ASSERT_EQ(out[2 * f], decoded[f]) << f;
  for (size_t f = 0; f < 33075; ++f) ASSERT_EQ(out[2 * (44100 + f)], decoded[11025 + f]) << f;
  for (size_t f = 0; f < 1000; ++f) ASSERT_EQ(out[2 * (77175 + f)], decoded[11025 + f]) << f;
}

TEST_F(SoundBufferTest, LostBuffers) {
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(440, 3000, 44100, 2, 0.5));
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(1000));
  CSoundManager manager;
  CSoundBuffer stream, effect;
  ASSERT_EQ(manager.CreateBuffer(&stream, ogg.data(), static_cast<uint32_t>(ogg.size()), CSoundManager::kStreaming), 0);
  ASSERT_EQ(manager.CreateBuffer(&effect, wav.data(), static_cast<uint32_t>(wav.size()), CSoundManager::kStatic), 0);
  stream.SetPan(-2000);
  stream.Play(0);
  Frame(10);
  device_->Mixer().LoseAll();
  ClearOut();
  Frame();
  EXPECT_LT(audio_test::LevelDb(Out(), 0), -150) << "a lost device plays nothing";
  // Re-activation restores the listed (streaming) buffers: the music goes on from where its decoder was, on
  // a new ring, with its pan; an effect loaded from memory stays silent until it is loaded again.
  manager.OnMessage(nullptr, platform::WM_ACTIVATEAPP, 1, 0);
  ASSERT_TRUE(stream.HasBuffer());
  EXPECT_TRUE(stream.IsPlaying());
  EXPECT_EQ(stream.Pan(), -2000);
  ClearOut();
  Frame(30);
  EXPECT_GT(audio_test::LevelDb(Out(), 0), -12);
  EXPECT_EQ(effect.Restore(), 0);
  EXPECT_FALSE(effect.HasBuffer());
  EXPECT_EQ(effect.Play(0), 1);
}

TEST_F(SoundBufferTest, ManagerWithoutDeviceRunsSilent) {
  CSoundManager::Shutdown();
  EXPECT_EQ(CSoundManager::Initialize(nullptr), 2);
  CSoundManager manager;
  CSoundBuffer b;
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(100));
  EXPECT_EQ(manager.CreateBuffer(&b, wav.data(), static_cast<uint32_t>(wav.size()), CSoundManager::kStatic), 1);
  EXPECT_EQ(b.Play(0), 1);
  EXPECT_EQ(CSoundManager::Initialize(device_.get()), 0);
  EXPECT_EQ(CSoundManager::Initialize(device_.get()), 1);
}

// The refill on a real timer thread while the main thread plays, pauses, stops and releases: run under
// ThreadSanitizer this shows the threads share only what locks guard.
TEST(SoundBufferThreads, RefillThreadAgainstTheMainThread) {
  platform::HeadlessAudioDevice device(true);
  CSoundManager::Initialize(&device);
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(440, 3000, 44100, 2, 0.5), 0.1f);
  {
    CSoundManager manager;
    std::vector<std::unique_ptr<CSoundBuffer>> buffers;
    for (int i = 0; i < 4; ++i) {
      buffers.push_back(std::make_unique<CSoundBuffer>());
      ASSERT_EQ(manager.CreateBuffer(buffers.back().get(), ogg.data(), static_cast<uint32_t>(ogg.size()),
                                     CSoundManager::kStreaming),
                0);
      buffers.back()->Play(i % 2);
    }
    std::vector<int16_t> out(4410 * 2);
    for (int round = 0; round < 40; ++round) {
      device.Render(out.data(), 4410);  // the mixer, as the device callback would
      CSoundBuffer& b = *buffers[static_cast<size_t>(round) % buffers.size()];
      switch (round % 5) {
        case 0: b.Pause(); break;
        case 1: b.Play(1); break;
        case 2: b.Stop(); break;
        case 3:
          b.Play(0);
          b.SetVolume(-round * 10);
          break;
        case 4: b.ReadStream(); break;
      }
      platform::SystemClock().Sleep(25);
    }
    buffers[0]->Release();
    buffers.erase(buffers.begin() + 1);  // destroyed while its refill may be due
  }
  CSoundManager::Shutdown();
}

}  // namespace
