// The sound commands of the scripts, registered into a command table and run on the script bank.

#include <gtest/gtest.h>

#include <fstream>

#include "audio/audio_fixture.h"
#include "audio/sound_channels.h"
#include "resources/game_files.h"
#include "script/command_table.h"
#include "script/script_text.h"
#include "script/variables.h"
#include "story/commands/sound_commands.h"
#include "support/temp_dir.h"

namespace {

// Runs tags as a script would, through a command table bound to the sound channels. The tests
// compare two views of a channel: the live one from Ch() and the record from Rec(), which keeps
// what the script asked for and may differ from what is heard.
class SoundCommandsTest : public audio_test::SoundTest {
 protected:
  SoundCommandsTest() {
    files_.SetDataFolder(dir_.path());
    files_.SetReadFromArchives(0);
    channels_ = std::make_unique<CSoundChannels>(&files_, &tasks_);
    // The initial value 3 lets a tag write ch where a channel number is expected.
    variables_.LoadDeclarations("kind,name,initial,minimum,maximum\nINT,ch,3,0,100\n\n");
    SoundCommandHooks hooks;
    // The hook reads skipping_ at each call, so a test can switch skipping on after the commands
    // are registered.
    hooks.is_skipping = [this] { return skipping_; };
    hooks.record_voice = [this](int k, std::string_view name) { voices_.emplace_back(k, std::string(name)); };
    RegisterSoundCommands(table_, *channels_, variables_, hooks);
    Write("bgm.ogg", audio_test::Ogg(sndgen::SineTone(440, 3000, 44100, 2, 0.4), 0.2f));
    Write("se.wav", audio_test::Wav(audio_test::Ramp(22050)));
    Write("voice.ogg", audio_test::Ogg(sndgen::SineTone(600, 500, 22050, 1, 0.4), 0.2f));
  }
  // The channels were given pointers to files_ and tasks_, so they are released while both still
  // exist.
  ~SoundCommandsTest() override { channels_.reset(); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_.File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  int Run(const std::string& tag) {
    script::TagArguments args;
    script::ParseTag(tag, &args);
    return table_.Execute(args);
  }
  // Fades and timed volume changes advance only here, so a test sees their starting values until
  // it runs frames.
  void GameFrame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      tasks_.RunAll(0);
      tasks_.Sweep();
      Frame();
    }
  }
  CSoundProcess& Ch(int c) { return channels_->Script(c); }
  SoundChannelRecord& Rec(int c) { return channels_->Record(c); }

  testing_support::TempDir dir_;
  CGameFiles files_;
  CTaskList tasks_;
  script::VariableTable variables_;
  script::CommandTable table_;
  std::unique_ptr<CSoundChannels> channels_;
  bool skipping_ = false;
  std::vector<std::pair<int, std::string>> voices_;
};

TEST_F(SoundCommandsTest, EveryCommandIsRegisteredAndContinues) {
  for (const char* name : {"SoundInit", "SoundLoad", "SoundPlay", "SysSoundPlay", "SoundRun", "SoundLoop", "SoundDir",
                           "SoundMute", "SoundVolume", "SoundLoopPos", "SoundFade"}) {
    EXPECT_TRUE(table_.IsRegistered(name)) << name;
    // No file named x exists here, yet each command returns kStepContinue, so the script goes on
    // after a command that finds nothing to play.
    EXPECT_EQ(Run(std::string("<") + name + " 99,x>"), script::kStepContinue) << name;
  }
}

TEST_F(SoundCommandsTest, PlayLoadsByKindAndPlaysOnce) {
  Run("<SoundPlay ch,se.wav>");  // a variable names channel 3
  EXPECT_EQ(Ch(3).Buffer().Kind(), CSoundBuffer::kStatic);
  EXPECT_TRUE(Ch(3).IsPlaying());
  EXPECT_STREQ(Rec(3).name, "se.wav");
  EXPECT_EQ(Rec(3).playing, 1);
  GameFrame(16);  // half a second: the effect has played out, once
  EXPECT_FALSE(Ch(3).IsPlaying());
  Run("<SoundPlay 0,bgm.ogg,ON,1000>");
  EXPECT_EQ(Ch(0).Buffer().Kind(), CSoundBuffer::kStreaming);
  // A fade level runs from -10000, silent, to 0, so a fade-in starts at the bottom.
  EXPECT_EQ(Ch(0).FadeLevel(), -10000);
  EXPECT_TRUE(Ch(0).IsFading());
  // A name that does not fit the record is refused: the channel stays silent and the record unchanged.
  Run("<SoundPlay 2,a_sound_name_that_is_much_too_long.ogg>");
  // The name has 38 characters. It is refused whole; a shortened copy in the record would name a
  // different file.
  EXPECT_FALSE(Ch(2).HasBuffer());
  EXPECT_STREQ(Rec(2).name, "");
}

TEST_F(SoundCommandsTest, RunStopThenPlayResumesAndMusicLoopsByDefault) {
  Run("<SoundLoad 0,bgm.ogg>");
  Run("<SoundRun 0,Play>");
  EXPECT_TRUE(Ch(0).IsPlaying());
  EXPECT_EQ(Ch(0).Buffer().GetLoop(), 1);  // the music record loops from the start
  GameFrame(9);
  Run("<SoundRun 0,Stop>");
  EXPECT_FALSE(Ch(0).IsPlaying());
  EXPECT_EQ(Rec(0).playing, 0);
  uint32_t at = 0;
  Ch(0).Buffer().DeviceBuffer()->GetPositions(&at, nullptr);
  Run("<SoundRun 0,Play>");
  uint32_t resumed = 0;
  Ch(0).Buffer().DeviceBuffer()->GetPositions(&resumed, nullptr);
  EXPECT_EQ(resumed, at);
  // Equal positions alone would also fit a sound that starts over each time; a position other than
  // 0 shows that it really resumed.
  EXPECT_NE(at, 0u);
  // Pause toggles.
  Run("<SoundRun 0,Pause>");
  EXPECT_EQ(Rec(0).paused, 1);
  EXPECT_FALSE(Ch(0).IsPlaying());
  Run("<SoundRun 0,Pause>");
  EXPECT_EQ(Rec(0).paused, 0);
  EXPECT_TRUE(Ch(0).IsPlaying());
  // Stop with a fade: silent and stopped at its end.
  Run("<SoundRun 0,Stop,ON,300>");
  // A stop with a fade only marks the record at first; the channel stops once the frames have
  // carried the fade to its end.
  EXPECT_EQ(Rec(0).fading_out, 1);
  GameFrame(10);
  EXPECT_FALSE(Ch(0).IsPlaying());
}

TEST_F(SoundCommandsTest, SkippingSilencesVoicesAndEffectsButNotMusic) {
  skipping_ = true;
  Run("<SoundPlay 6,voice.ogg>");
  Run("<SoundPlay 2,se.wav>");
  Run("<SoundPlay 1,bgm.ogg>");
  EXPECT_TRUE(Ch(6).HasBuffer());
  EXPECT_FALSE(Ch(6).IsPlaying());
  // The voice is loaded and its record says playing although nothing sounds: skipping holds back
  // the output, not the bookkeeping.
  EXPECT_EQ(Rec(6).playing, 1);
  EXPECT_FALSE(Ch(2).IsPlaying());
  EXPECT_TRUE(Ch(1).IsPlaying());
  ASSERT_FALSE(voices_.empty());
  // The voice is reported even while skipping, and under number 1, not under its channel number 6.
  EXPECT_EQ(voices_.front(), (std::pair<int, std::string>{1, "voice.ogg"}));
}

TEST_F(SoundCommandsTest, SettersKeepTheRecord) {
  Run("<SoundLoad 4,se.wav>");
  Run("<SoundDir 4,Left>");
  Run("<SoundMute 4,ON>");
  Run("<SoundLoop 4,OFF>");
  Run("<SoundLoopPos 4,1500>");
  Run("<SoundVolume 4,-2500>");
  // Each setter must reach the record, and the checks on Ch(4) show that volume, mute and pan
  // reached the live channel as well. Left is stored as -10000 and Middle as 0.
  EXPECT_EQ(Rec(4).pan, -10000);
  EXPECT_EQ(Rec(4).mute, 1);
  EXPECT_EQ(Rec(4).loop, 0);
  EXPECT_EQ(Rec(4).loop_position, 1500);
  EXPECT_EQ(Rec(4).volume, -2500);
  EXPECT_EQ(Ch(4).ScriptVolume(), -2500);
  EXPECT_TRUE(Ch(4).ChannelMute());
  EXPECT_EQ(Ch(4).Buffer().Pan(), -10000);
  Run("<SoundDir 4,Middle>");
  EXPECT_EQ(Rec(4).pan, 0);
  // A timed volume change moves over frames and lands on the target.
  Run("<SoundVolume 4,0,200>");
  // No frame has run since the command, so the old volume still holds; eight frames then cover the
  // change of 200.
  EXPECT_EQ(Ch(4).ScriptVolume(), -2500);
  GameFrame(8);
  EXPECT_EQ(Ch(4).ScriptVolume(), 0);
  // Fade out leaves the channel playing and silent; fade in brings it back.
  Run("<SoundRun 4,Play>");
  Run("<SoundFade 4,Out,100>");
  GameFrame(5);
  EXPECT_EQ(Ch(4).FadeLevel(), -10000);
  // The mark outlasts the fade itself: it stays 1 while the channel plays on silently, and the
  // fade-in clears it.
  EXPECT_EQ(Rec(4).fading_out, 1);
  Run("<SoundFade 4,In,100>");
  GameFrame(5);
  EXPECT_EQ(Ch(4).FadeLevel(), 0);
  EXPECT_EQ(Rec(4).fading_out, 0);
}

TEST_F(SoundCommandsTest, InitEmptiesOneOrAllChannels) {
  Run("<SoundPlay 2,se.wav>");
  Run("<SoundPlay 5,voice.ogg>");
  Run("<SoundInit 2>");
  EXPECT_FALSE(Ch(2).HasBuffer());
  EXPECT_STREQ(Rec(2).name, "");
  EXPECT_TRUE(Ch(5).HasBuffer());
  Run("<SoundInit ALL>");
  EXPECT_FALSE(Ch(5).HasBuffer());
  EXPECT_EQ(Rec(5).playing, 0);
  Run("<SysSoundPlay bgm.ogg,ON,500>");
  // SysSoundPlay takes no channel number; its sound goes to a system channel, apart from the
  // script channels that were just emptied.
  EXPECT_TRUE(channels_->System(1).IsPlaying());
  EXPECT_EQ(channels_->System(1).FadeLevel(), -10000);
}

}  // namespace
