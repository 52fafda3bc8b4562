// Sound channels and their banks: the device volume of the four factors, the settings, fades and timed
// volume changes frame by frame (heard through the headless device), loops, voices and saved records.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "audio/sound_channels.h"
#include "audio_fixture.h"
#include "core/task.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"

namespace {

using audio_test::LevelDb;
using audio_test::Ogg;
using audio_test::SoundTest;

TEST(SoundVolumes, DeviceVolumeFormulaAndLevelTables) {
  struct Case {
    int32_t master, category, fade, script, expected;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {-10000, 0, 0, 0, -10000},
      {0, -10000, 0, 0, -10000},
      {0, -5000, 0, 0, -5000},
      {-5000, -5000, 0, 0, -7500},       // 50 % of 5000 linear steps
      {-1111, -250, -3333, -50, -4187},  // 89 % x 97.5 % x 67 % x 100 %, truncated at each step
      {0, 0, -10000, 0, -10000},
      {-9999, -1, -9999, -9999, -10000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombineVolumes(c.master, c.category, c.fade, c.script), c.expected)
        << c.master << " " << c.category << " " << c.fade << " " << c.script;
  const int32_t levels[] = {-10000, -5000, -4000, -3000, -2000, -1250, -750, -500, -250, 0, 0, 0};
  for (int s = 0; s <= 11; ++s) EXPECT_EQ(LevelOfSetting(s == 11 ? -1 : s), levels[s]) << s;
  EXPECT_EQ(MasterLevelOfSetting(9), 0);
  EXPECT_EQ(MasterLevelOfSetting(0), -10000);
  EXPECT_EQ(MasterLevelOfSetting(5), -4444);
}

class ChannelsTest : public SoundTest {
 protected:
  ChannelsTest() {
    files_.SetDataFolder(dir_.path());
    files_.SetReadFromArchives(0);
    channels_ = std::make_unique<CSoundChannels>(&files_, &tasks_);
    // A full-scale-ish steady tone for measuring levels, and a ramp for positions.
    Write("tone.ogg", Ogg(sndgen::SineTone(1000, 4000, 44100, 2, 0.5), 0.6f));
    Write("tone.wav", audio_test::Wav(sndgen::SineTone(1000, 2000, 44100, 2, 0.5)));
    Write("ramp.wav", audio_test::Wav(audio_test::Ramp(44100)));
  }
  ~ChannelsTest() override { channels_.reset(); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_.File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A frame of the game: the fading channels' tasks run, then the device plays the frame.
  void GameFrame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      tasks_.RunAll(0);
      tasks_.Sweep();
      Frame();
    }
  }
  // The level of the last frame's output, one side, in dB.
  double LastFrameDb(int side) const { return LevelDb(Out(), side, Out().size() / 2 - kFrameSamples); }

  testing_support::TempDir dir_;
  CGameFiles files_;
  CTaskList tasks_;
  std::unique_ptr<CSoundChannels> channels_;
};

TEST_F(ChannelsTest, VolumeAndPanChangesAreHeardInDecibels) {
  CSoundProcess& c = channels_->Script(2);
  c.Load("tone.wav", CSoundProcess::kLoadStatic);
  ASSERT_TRUE(c.HasBuffer());
  c.Play(1);
  GameFrame();
  const double full = LastFrameDb(0);
  EXPECT_NEAR(full, 20 * std::log10(0.5) - 3.01, 0.05);  // a sine of amplitude 0.5
  c.SetScriptVolume(-2000);
  GameFrame();
  EXPECT_NEAR(LastFrameDb(0) - full, -20, 0.05);  // S = 80 %: device volume -2000 = -20 dB
  c.SetScriptVolume(0);
  c.SetCategoryLevel(-1250);
  c.SetPan(-10000);
  GameFrame();
  EXPECT_NEAR(LastFrameDb(0) - full, -12.5, 0.05);
  EXPECT_LT(LastFrameDb(1), -150);  // the far side is silent
  c.SetPan(3000);
  GameFrame();
  EXPECT_NEAR(LastFrameDb(0) - full, -42.5, 0.05);
  EXPECT_NEAR(LastFrameDb(1) - full, -12.5, 0.05);
}

TEST_F(ChannelsTest, FadeInOverFramesFollowsTheLinearAttenuation) {
  CSoundProcess& c = channels_->Script(0);
  c.LoadStream("tone.ogg");
  c.FadeIn(1000, true);
  c.Play(1);
  EXPECT_TRUE(tasks_.Contains(&c));
  EXPECT_EQ(c.Name(), "CSoundProcess::【♪】tone.ogg");
  std::vector<int32_t> levels;
  for (int i = 0; i < 33; ++i) {
    GameFrame();
    levels.push_back(c.FadeLevel());
  }
  // Each frame the fade level is start - start x pct / 100 with pct of the elapsed time.
  EXPECT_EQ(levels[0], -10000);  // elapsed 0 at the first step
  EXPECT_EQ(levels[15], -5000);  // 500 ms: 50 %
  EXPECT_EQ(levels[29], -400);   // 966 ms: 96 % (whole percents)
  EXPECT_EQ(levels[30], 0);
  EXPECT_FALSE(tasks_.Contains(&c));
  // What is heard rises with the fade: silent, then -50 dB at half time, then full.
  double at_half = LevelDb(Out(), 0, 15 * kFrameSamples, kFrameSamples);
  double at_end = LastFrameDb(0);
  EXPECT_NEAR(at_half - at_end, -50.0, 0.05);
  EXPECT_LT(LevelDb(Out(), 0, 0, kFrameSamples), -150);
}

TEST_F(ChannelsTest, FadeOutAndStopThenTimedVolumeChange) {
  CSoundProcess& c = channels_->Script(2);
  c.Load("tone.wav", CSoundProcess::kLoadStatic);
  c.Play(1);
  c.FadeOutAndStop(0, true);  // time 0 completes on the next frame
  GameFrame();
  EXPECT_FALSE(c.IsPlaying());
  EXPECT_EQ(c.FadeLevel(), 0);
  GameFrame();
  EXPECT_LT(LastFrameDb(0), -150);  // silence after stop
  // A timed change moves linearly from the current script volume and lands on the target exactly.
  c.PlayAgain();
  c.SetScriptVolume(-1000);
  c.ChangeVolume(-3000, 300);
  std::vector<int32_t> seen;
  for (int i = 0; i < 11; ++i) {
    GameFrame();
    seen.push_back(c.ScriptVolume());
  }
  EXPECT_EQ(seen[0], -1000);
  EXPECT_EQ(seen[3], -1000 - 2000 * 33 / 100);
  EXPECT_EQ(seen[9], -3000);
  EXPECT_FALSE(tasks_.Contains(&c));
}

TEST_F(ChannelsTest, LoopReturnsSampleExactAndStopKeepsThePosition) {
  CSoundProcess& c = channels_->Script(3);
  c.Load("ramp.wav", CSoundProcess::kLoadStatic);
  c.SetLoop(1);
  c.PlayAgain();
  GameFrame(31);  // 45570 frames: one lap of 44100 and 1470 more
  const std::vector<int16_t>& out = Out();
  EXPECT_EQ(out[2 * 44099], static_cast<int16_t>((44099 * 7) % 20000 - 10000));
  EXPECT_EQ(out[2 * 44100], -10000);
  EXPECT_EQ(out[2 * 44101], static_cast<int16_t>(7 - 10000));
  // StopChannel only pauses; playing again resumes there.
  c.StopChannel();
  ClearOut();
  c.TogglePause();
  GameFrame();
  EXPECT_EQ(Out()[0], static_cast<int16_t>((1470 * 7) % 20000 - 10000));
}

TEST_F(ChannelsTest, SettingsReachEveryBankByKind) {
  SoundSettings& s = channels_->Settings();
  s.master = 9;
  s.bgm = 5;
  s.se = 8;
  s.voice = 6;
  s.character_level[1] = 3;
  s.character_mute[2] = 1;
  int32_t movie = 1;
  channels_->SetMovieVolumeSink([&](int32_t v) { movie = v; });
  channels_->ApplySoundSettings();
  EXPECT_EQ(channels_->Script(0).CategoryLevel(), -1250);
  EXPECT_EQ(channels_->Script(3).CategoryLevel(), -250);
  EXPECT_EQ(channels_->Script(6).CategoryLevel(), LevelOfSetting(3 * 6 / 9));
  EXPECT_TRUE(channels_->Script(7).ChannelMute());
  EXPECT_EQ(channels_->System(1).CategoryLevel(), -1250);
  EXPECT_EQ(channels_->System(6).CategoryLevel(), LevelOfSetting(3));  // voice level not applied there
  EXPECT_EQ(movie, channels_->System(1).EffectiveVolume());
  s.voice_mute = 1;
  channels_->SetPanicMode(false);
  channels_->ApplySoundSettings();
  EXPECT_TRUE(channels_->Script(5).ChannelMute());
  EXPECT_EQ(channels_->Script(5).CategoryLevel(), LevelOfSetting(6));
  channels_->SetPanicMode(true);
  channels_->ApplySoundSettings();
  EXPECT_TRUE(channels_->Script(0).ChannelMute());
  // Master 0 silences everything.
  s.master = 0;
  channels_->SetPanicMode(false);
  channels_->ApplySoundSettings();
  EXPECT_EQ(channels_->Script(0).EffectiveVolume(), -10000);
}

TEST_F(ChannelsTest, VoicesLowerTheMusicUntilTheyEnd) {
  channels_->Settings().bgm = 9;
  channels_->ApplySoundSettings();
  CSoundProcess& voice = channels_->Script(5);
  voice.Load("tone.wav", CSoundProcess::kLoadStatic);
  voice.PlayAgain();
  channels_->LowerMusicFor(5);
  ASSERT_TRUE(channels_->BgmLowered());
  channels_->ApplySoundSettings();
  EXPECT_EQ(channels_->Script(0).CategoryLevel(), -500);
  EXPECT_EQ(channels_->IsVoicePlaying(), 1);
  channels_->FrameUpdate();
  EXPECT_TRUE(channels_->BgmLowered());
  GameFrame(61);  // the 2 s voice ends
  channels_->FrameUpdate();
  EXPECT_FALSE(channels_->BgmLowered());
  EXPECT_EQ(channels_->Script(0).CategoryLevel(), 0);
}

TEST_F(ChannelsTest, SavedRecordsRestoreLoopingChannelsOnly) {
  std::array<SoundChannelRecord, 20> records{};
  std::strcpy(records[0].name, "tone.ogg");
  records[0].loop = 1;
  records[0].playing = 1;
  records[0].volume = -500;
  records[0].pan = 2000;
  std::strcpy(records[3].name, "tone.wav");
  records[3].playing = 1;  // not looping: loaded but silent
  EXPECT_FALSE(channels_->RestoreFromSave(records.data(), 21));
  ASSERT_TRUE(channels_->RestoreFromSave(records.data(), 20));
  EXPECT_TRUE(channels_->Script(0).IsPlaying());
  EXPECT_EQ(channels_->Script(0).ScriptVolume(), -500);
  EXPECT_EQ(channels_->Script(0).Buffer().Pan(), 2000);
  EXPECT_EQ(channels_->Script(0).Buffer().Kind(), CSoundBuffer::kStreaming);
  EXPECT_TRUE(channels_->Script(3).HasBuffer());
  EXPECT_FALSE(channels_->Script(3).IsPlaying());
  EXPECT_EQ(channels_->Script(3).Buffer().Kind(), CSoundBuffer::kStreaming);
}

TEST_F(ChannelsTest, SystemChannelsAndStopAll) {
  channels_->SystemPlay(1, "tone.ogg", 1, 1000);
  EXPECT_EQ(channels_->SystemIsPlaying(1), 1);
  EXPECT_EQ(channels_->System(1).FadeLevel(), -10000);
  channels_->SystemPlay(25, "tone.ogg", 1, 0);  // out of range: nothing
  channels_->Script(2).Load("tone.wav", CSoundProcess::kLoadStatic);
  channels_->Script(2).PlayAgain();
  channels_->StopAllChannels(5);  // demo: the system music goes on
  EXPECT_EQ(channels_->SystemIsPlaying(1), 1);
  EXPECT_FALSE(channels_->Script(2).HasBuffer());
  channels_->SystemStop(1, 500);
  GameFrame(16);
  EXPECT_EQ(channels_->SystemIsPlaying(1), 0);
  channels_->StopAllChannels(0);
  EXPECT_FALSE(channels_->System(1).HasBuffer());
  // A missing file leaves a silent channel.
  channels_->Script(0).LoadStream("missing.ogg");
  EXPECT_FALSE(channels_->Script(0).HasBuffer());
  channels_->Script(0).PlayAgain();
  EXPECT_EQ(channels_->Script(0).IsPlaying(), 0);
}

}  // namespace
