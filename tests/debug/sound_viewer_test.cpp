// The sound viewer: the script channels' lines, the sound archive's names, and the test play and stop on
// the viewer's own channel, heard through the headless sound device.

#include "debug/sound_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "audio/audio_fixture.h"
#include "audio/sound_channels.h"
#include "core/task.h"
#include "resources/archive_writer.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"

namespace {

using debug::SoundViewerModel;

class SoundViewerTest : public audio_test::SoundTest {
 protected:
  SoundViewerTest() {
    files_.SetDataFolder(dir_.path());
    files_.SetReadFromArchives(0);
    tone_ = audio_test::Wav(sndgen::SineTone(1000, 1000, 44100, 2, 0.5));
    std::ofstream out(dir_.File("tone.wav"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(tone_.data()), static_cast<std::streamsize>(tone_.size()));
  }

  // The level of the last frame mixed, left side, in dB.
  double LastFrameDb() const { return audio_test::LevelDb(Out(), 0, Out().size() / 2 - kFrameSamples); }

  testing_support::TempDir dir_;
  CGameFiles files_;
  CTaskList tasks_;
  std::vector<uint8_t> tone_;
};

TEST_F(SoundViewerTest, TestPlayAndStopReachTheDevice) {
  SoundViewerModel model(nullptr, &files_, &tasks_);
  ASSERT_TRUE(model.Play("tone.wav"));
  EXPECT_TRUE(model.Channel().IsPlaying());
  EXPECT_EQ(model.Channel().Loop(), 0);
  Frame(3);
  EXPECT_GT(LastFrameDb(), -12.0);  // the tone at its full level

  model.Stop();
  EXPECT_FALSE(model.Channel().IsPlaying());
  EXPECT_FALSE(model.Channel().HasBuffer());
  Frame(2);
  EXPECT_LT(LastFrameDb(), -100.0);

  // Plays once: after its second the channel is silent again without a stop.
  ASSERT_TRUE(model.Play("tone.wav"));
  Frame(40);
  EXPECT_LT(LastFrameDb(), -100.0);

  // A sound that cannot be read leaves the channel empty and says so.
  EXPECT_FALSE(model.Play("missing.wav"));
  EXPECT_FALSE(model.Play(""));
  EXPECT_FALSE(model.Channel().HasBuffer());
}

TEST_F(SoundViewerTest, SoundsOfTheArchiveAreListedAndPlayed) {
  CArchiveWriter writer("brask", false);
  std::string error;
  ASSERT_TRUE(writer.Add("voice_02.wav", tone_, &error)) << error;
  ASSERT_TRUE(writer.Add("BGM01.wav", tone_, &error)) << error;
  ASSERT_TRUE(writer.WriteFile(dir_.File("snd.arc"), &error)) << error;
  SoundViewerModel model(nullptr, &files_, &tasks_);
  EXPECT_TRUE(model.ArchiveSounds().empty());  // not opened yet
  files_.OpenArchive(kSlotSounds, dir_.File("snd.arc"), "brask");
  files_.SetReadFromArchives(1);
  EXPECT_EQ(model.ArchiveSounds(), (std::vector<std::string>{"BGM01.wav", "voice_02.wav"}));
  ASSERT_TRUE(model.Play("bgm01.wav"));
  Frame(3);
  EXPECT_GT(LastFrameDb(), -12.0);
}

TEST_F(SoundViewerTest, ChannelLinesShowFilesLoopsAndPlaying) {
  CSoundChannels channels(&files_, &tasks_);
  channels.InitChannels(CSoundChannels::kChannels);
  channels.Script(3).Load("tone.wav", CSoundProcess::kLoadStatic);
  channels.Script(3).Play(0);
  channels.Record(3).loop = 1;
  channels.Record(3).loop_position = 1500;

  SoundViewerModel model(&channels, &files_, &tasks_);
  model.OnShow();
  const std::vector<std::string>& lines = model.ChannelLines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "テストサウンド 00 - ループ:ON ループ位置:0");  // music channels loop from the start
  EXPECT_EQ(lines[3], "テストサウンド 03 tone.wav ループ:ON ループ位置:1500 再生中");
  EXPECT_EQ(lines[4], "テストサウンド 04 - ループ:OFF ループ位置:0");
  EXPECT_EQ(model.ChannelFile(3), "tone.wav");
  EXPECT_EQ(model.ChannelFile(4), "");
  EXPECT_EQ(model.ChannelFile(25), "");

  // The playing mark follows the channel only while real-time updating is on and the viewer is shown.
  channels.Script(3).StopChannel();
  struct Case {
    bool realtime, visible, updated;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    channels.Script(3).Play(0);
    model.OnShow();
    model.SetRealtime(c.realtime);
    channels.Script(3).StopChannel();
    EXPECT_EQ(model.OnFrame(c.visible), c.updated);
    EXPECT_EQ(model.ChannelLines()[3].find("再生中") == std::string::npos, c.updated) << c.realtime << c.visible;
  }
}

}  // namespace
