/*
 * Carries out the sound commands on the script channels and writes the resulting state to the
 * channel's record. A command first resolves its channel number and gives up when it is invalid,
 * then changes the CSoundProcess and the SoundChannelRecord, which must stay in step. SoundPlay
 * goes through the same Load as SoundLoad, and SoundRun later starts the channel with the loop
 * flag SoundLoop left in the record. SysSoundPlay stands apart: it uses a system channel and keeps
 * no record.
 */
#include "story/commands/sound_commands.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/log.h"

namespace {

// Compares whole words without regard to ASCII case; other bytes must match exactly. An empty
// argument matches no keyword, so it falls to the default branch of the command that asks.
bool Is(std::string_view a, const char* keyword) {
  size_t n = std::strlen(keyword);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = keyword[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

class SoundCommands {
 public:
  SoundCommands(CSoundChannels& channels, const script::VariableTable& variables, SoundCommandHooks hooks)
      : channels_(channels), variables_(variables), hooks_(std::move(hooks)) {}

  int32_t Value(std::string_view arg) const { return script::ArgValue(arg, variables_); }
  // Without a hook nothing counts as skipped.
  bool Skipping() const { return hooks_.is_skipping && hooks_.is_skipping(); }

  // The channel of argument 0, or -1.
  int Channel(const script::TagArguments& a) const {
    int32_t c = Value(a[0]);
    return CSoundChannels::ValidChannel(c) ? c : -1;
  }

  void Init(const script::TagArguments& a) {
    // Channel and record are emptied together, so the record does not describe a sound that is
    // gone.
    auto empty = [&](int c) {
      channels_.Script(c).Unload();
      channels_.Record(c) = SoundChannelRecord{};
    };
    if (Is(a[0], "ALL")) {
      for (int c = 0; c < channels_.ChannelCount(); ++c) empty(c);
    } else if (int c = Channel(a); c >= 0) {
      empty(c);
    }
  }

  // SoundLoad's work, shared by SoundPlay; false when the name does not fit the record (the channel is
  // then reset and silent).
  bool Load(int c, std::string_view file) {
    CSoundProcess& channel = channels_.Script(c);
    // Reset comes before the length check, so a refused name still silences what the channel was
    // playing.
    channel.Reset();
    if (file.size() > CSoundChannels::kMaxName) {
      EngineLog().Write("サウンドファイル名が長すぎます: " + std::string(file));
      return false;
    }
    // Music is loaded for streaming, voices and effects as static sounds.
    bool music = CSoundChannels::KindOf(c) == kSoundMusic;
    channel.Load(file, music ? CSoundProcess::kLoadStreaming : CSoundProcess::kLoadStatic);
    channels_.ApplySoundSettings();
    SoundChannelRecord& r = channels_.Record(c);
    // The whole field is cleared first, because a shorter name would otherwise keep the tail of
    // the previous one. The copy relies on the length check above.
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, file.data(), file.size());
    RecordVoice(c, file);
    return true;
  }

  void LoadCommand(const script::TagArguments& a) {
    if (int c = Channel(a); c >= 0) Load(c, a[1]);
  }

  // The hook gets the voice's number counted from the first voice channel, so channel kFirstVoice
  // + 2 is reported as 2.
  void RecordVoice(int c, std::string_view file) {
    if (CSoundChannels::KindOf(c) == kSoundVoice && hooks_.record_voice)
      hooks_.record_voice(c - CSoundChannels::kFirstVoice, file);
  }

  // Voices and effects stay silent while skipping; music always plays.
  bool Silenced(int c) const { return CSoundChannels::KindOf(c) != kSoundMusic && Skipping(); }

  void Play(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0 || !Load(c, a[1])) return;
    CSoundProcess& channel = channels_.Script(c);
    SoundChannelRecord& r = channels_.Record(c);
    // The fade is set up before the channel starts. Without "ON" the fade level goes back to 0, so
    // a fade left from earlier does not carry over to the new sound.
    if (Is(a[2], "ON")) {
      channel.FadeIn(static_cast<uint32_t>(Value(a[3])), true);
    } else {
      channel.SetFadeLevel(0);
      r.fading_out = 0;
    }
    // Set even when the channel is silenced by skip mode: the record tells what the script asked
    // for, not what is heard.
    r.playing = 1;
    if (!Silenced(c)) channel.PlayAgain();
    RecordVoice(c, a[1]);
    channels_.LowerMusicFor(c);
    channels_.ApplySoundSettings();
  }

  // There is no channel argument, so the file is argument 0 and the fade arguments follow
  // directly. Skip mode is not asked.
  void SysPlay(const script::TagArguments& a) {
    CSoundProcess& channel = channels_.System(1);
    channel.Reset();
    channel.LoadStream(a[0]);
    channels_.ApplySoundSettings();
    if (Is(a[1], "ON"))
      channel.FadeIn(static_cast<uint32_t>(Value(a[2])), true);
    else
      channel.SetFadeLevel(0);
    channel.PlayAgain();
  }

  void Run(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    CSoundProcess& channel = channels_.Script(c);
    SoundChannelRecord& r = channels_.Record(c);
    bool fade = Is(a[2], "ON");
    uint32_t ms = static_cast<uint32_t>(Value(a[3]));
    // Done before the action word is looked at, so a "Pause" without a fade also ends a running
    // fade.
    if (!fade) {
      channel.SetFadeLevel(0);
      r.fading_out = 0;
    }
    std::string_view what = a[1];
    if (Is(what, "Play")) {
      if (fade) {
        channel.FadeIn(ms, true);
        r.fading_out = 0;
        if (channel.IsPaused())
          channel.TogglePause();
        else
          channel.Play(r.loop);
      } else if (channel.IsPaused()) {
        channel.TogglePause();
      } else {
        if (!Silenced(c)) channel.Play(r.loop);
        channels_.LowerMusicFor(c);
        channels_.ApplySoundSettings();
      }
      r.playing = 1;
      r.paused = 0;
    } else if (Is(what, "Pause")) {
      // The record is set from the state before the toggle: for a playing channel IsPaused is
      // false, so it gets playing 0 and paused 1, and then the toggle pauses it. Toggling first
      // would record the opposite.
      if (channel.IsPaused()) {
        r.playing = 1;
        r.paused = 0;
      } else {
        r.playing = 0;
        r.paused = 1;
      }
      channel.TogglePause();
    } else if (Is(what, "Stop")) {
      // With a fade the record says stopped at once although the sound is still fading; fading_out
      // marks that time.
      if (fade) {
        channel.FadeOutAndStop(ms, true);
        r.fading_out = 1;
      } else {
        channel.StopChannel();
      }
      r.playing = 0;
      r.paused = 0;
    }
  }

  void Loop(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    // Any word but "OFF" turns looping on, a missing one included.
    int loop = Is(a[1], "OFF") ? 0 : 1;
    channels_.Script(c).SetLoop(loop);
    channels_.Record(c).loop = loop;
  }

  void Dir(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    // "Left" gives -10000, "Right" 10000, and any other word the centre, 0.
    int32_t pan = Is(a[1], "Left") ? -10000 : Is(a[1], "Right") ? 10000 : 0;
    channels_.Script(c).SetPan(pan);
    channels_.Record(c).pan = pan;
  }

  void Mute(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    bool on = Is(a[1], "ON");
    channels_.Script(c).SetChannelMute(on);
    channels_.Record(c).mute = on ? 1 : 0;
  }

  void Volume(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    int32_t volume = Value(a[1]);
    if (a[2].empty())
      channels_.Script(c).SetScriptVolume(volume);
    else
      channels_.Script(c).ChangeVolume(volume, static_cast<uint32_t>(Value(a[2])));
    // The record takes the target volume at once, even when the channel moves to it over time.
    channels_.Record(c).volume = volume;
  }

  void LoopPos(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    int32_t ms = Value(a[1]);
    // Position 0 switches the loop position off: 1500 passes (true, 1500), 0 passes (false, 0).
    channels_.Script(c).SetLoopPosition(ms != 0, ms);
    channels_.Record(c).loop_position = ms;
  }

  // Any word but "In" fades out. Unlike the faded "Stop" of SoundRun, this does not stop the
  // channel or touch the record's playing flag.
  void Fade(const script::TagArguments& a) {
    int c = Channel(a);
    if (c < 0) return;
    uint32_t ms = static_cast<uint32_t>(Value(a[2]));
    if (Is(a[1], "In")) {
      channels_.Script(c).FadeIn(ms, false);
      channels_.Record(c).fading_out = 0;
    } else {
      channels_.Script(c).FadeOut(ms, false);
      channels_.Record(c).fading_out = 1;
    }
  }

 private:
  CSoundChannels& channels_;
  const script::VariableTable& variables_;
  SoundCommandHooks hooks_;
};

}  // namespace

void RegisterSoundCommands(script::CommandTable& table, CSoundChannels& channels,
                           const script::VariableTable& variables, SoundCommandHooks hooks) {
  auto commands = std::make_shared<SoundCommands>(channels, variables, std::move(hooks));
  using Member = void (SoundCommands::*)(const script::TagArguments&);
  // Wraps a member function so that it returns kStepContinue, which lets the commands return
  // nothing. The captured shared pointer keeps the object alive for the table.
  auto bind = [&](const char* name, Member member) {
    table.Register(name, [commands, member](const script::TagArguments& a) {
      ((*commands).*member)(a);
      return static_cast<int>(script::kStepContinue);
    });
  };
  bind("SoundInit", &SoundCommands::Init);
  bind("SoundLoad", &SoundCommands::LoadCommand);
  bind("SoundPlay", &SoundCommands::Play);
  bind("SysSoundPlay", &SoundCommands::SysPlay);
  bind("SoundRun", &SoundCommands::Run);
  bind("SoundLoop", &SoundCommands::Loop);
  bind("SoundDir", &SoundCommands::Dir);
  bind("SoundMute", &SoundCommands::Mute);
  bind("SoundVolume", &SoundCommands::Volume);
  bind("SoundLoopPos", &SoundCommands::LoopPos);
  bind("SoundFade", &SoundCommands::Fade);
}
