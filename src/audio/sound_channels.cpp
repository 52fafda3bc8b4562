/*
 * Turns the player's sound settings into mutes and levels for two banks of channels, and starts,
 * stops and restores their sounds. Changed settings, panic mode, ducking and music lowering are
 * only stored until ApplySoundSettings walks both banks. A playing voice can mark the music as
 * lowered through LowerMusicFor, and FrameUpdate takes that back once no voice counts as playing.
 * RestoreFromSave rebuilds the script bank from its records.
 */
#include "audio/sound_channels.h"

#include <algorithm>
#include <cstring>

namespace {
// Attenuation for settings 0 to 9, from silence to full volume, in uneven steps: 5000 at the quiet
// end, 250 at the loud end.
constexpr int32_t kLevels[10] = {-10000, -5000, -4000, -3000, -2000, -1250, -750, -500, -250, 0};
}  // namespace

int32_t LevelOfSetting(int setting) { return setting >= 0 && setting <= 9 ? kLevels[setting] : 0; }
// Linear, unlike the table: 9 gives 0, 5 gives -4444 and 0 gives -10000. Multiplying first keeps
// the fraction that integer division would lose. Nothing is clamped, so the setting has to be 0 to
// 9.
int32_t MasterLevelOfSetting(int setting) { return (setting - 9) * 10000 / 9; }

CSoundChannels::CSoundChannels(CGameFiles* files, CTaskList* tasks) {
  for (CSoundProcess& c : script_) c.Bind(files, tasks);
  for (CSoundProcess& c : system_) c.Bind(files, tasks);
  InitChannels(kChannels);
}

void CSoundChannels::InitChannels(int count) {
  // A count of 25 becomes 20 and -3 becomes 0. It limits the script channels that
  // ApplySoundSettings reaches; the system bank is walked in full.
  channel_count_ = std::clamp(count, 0, kChannels);
  for (int c = 0; c < channel_count_; ++c)
    if (KindOf(c) == kSoundMusic) Record(c).loop = 1;
}

// Steps 1-5 of the settings for one channel of a kind (character k for a voice).
void CSoundChannels::ApplyKindSettings(CSoundProcess& channel, SoundKind kind, int character, bool lowering) {
  const SoundSettings& s = settings_;
  channel.SetSettingsMute(s.master_mute != 0);
  channel.SetMasterLevel(MasterLevelOfSetting(s.master));
  int level = 10;
  bool mute = false;
  switch (kind) {
    case kSoundMusic: level = s.bgm, mute = s.bgm_mute != 0; break;
    case kSoundEffect: level = s.se, mute = s.se_mute != 0; break;
    case kSoundVoice:
      if (s.voice_mute) {
        level = s.voice;
        mute = true;
      } else {
        // The index is used for voices only; music and effect channels of the script bank pass a
        // negative character.
        size_t k = static_cast<size_t>(character);
        // The voice setting scales the character's own: 6 with a voice setting of 5 gives 30 / 9 =
        // 3, which the table turns into -3000.
        level = s.character_level[k] * s.voice / 9;
        mute = s.character_mute[k] != 0;
      }
      break;
  }
  int32_t category = LevelOfSetting(level);
  // Goes 5 per cent of the remaining way to silence: -1250 becomes -1687. Ducking then works on
  // that result, so 50 per cent more gives -5843.
  if (lowering && bgm_lowered_) category = std::clamp(category + (-10000 - category) * 5 / 100, -10000, 0);
  if (kind != kSoundVoice && speech_ducking_ > 0)
    category = std::clamp(category + (-10000 - category) * speech_ducking_ / 100, -10000, 0);
  // Comes after the switch so that panic mode overrides the mute chosen there.
  if (panic_) mute = true;
  channel.SetChannelMute(mute);
  channel.SetCategoryLevel(category);
}

void CSoundChannels::ApplySoundSettings() {
  for (int c = 0; c < channel_count_; ++c) {
    SoundKind kind = KindOf(c);
    ApplyKindSettings(Script(c), kind, c - kFirstVoice, kind == kSoundMusic);
  }
  for (int c = 0; c < kChannels; ++c) {
    CSoundProcess& channel = System(c);
    if (c < 2) {
      ApplyKindSettings(channel, kSoundMusic, 0, false);
      // Called for channel 0 and then for channel 1, so the volume of channel 1 is the last one
      // the sink receives.
      if (movie_volume_) movie_volume_(channel.EffectiveVolume());
    } else if (c < kFirstVoice) {
      ApplyKindSettings(channel, kSoundEffect, 0, false);
    } else {
      size_t k = static_cast<size_t>(c - kFirstVoice);
      channel.SetChannelMute(settings_.character_mute[k] != 0);
      channel.SetCategoryLevel(LevelOfSetting(settings_.character_level[k]));
    }
  }
}

void CSoundChannels::StopAllChannels(int play_mode) {
  for (CSoundProcess& c : script_) c.Reset();
  for (int c = 0; c < kChannels; ++c) {
    if (c == 1 && (play_mode == 1 || play_mode == 5)) continue;
    System(c).Reset();
  }
}

void CSoundChannels::StopVoices() {
  for (int c = kFirstVoice; c < kChannels; ++c) Script(c).Reset();
}

void CSoundChannels::ReplayVoices(const std::array<std::string, SoundSettings::kCharacters>& voice_names) {
  for (int k = 0; k < SoundSettings::kCharacters; ++k) {
    const std::string& name = voice_names[static_cast<size_t>(k)];
    // A character without a voice on the page is skipped, and its channel keeps what it holds.
    if (name.empty()) continue;
    CSoundProcess& channel = Script(kFirstVoice + k);
    channel.LoadStream(name);
    channel.PlayAgain();
  }
}

// Looping voices do not count: one that never ends would keep the music lowered for good.
int CSoundChannels::IsVoicePlaying() {
  for (int c = kFirstVoice; c < kChannels; ++c)
    if (Script(c).IsPlaying() && !Script(c).IsLooping()) return 1;
  return 0;
}

void CSoundChannels::LowerMusicFor(int channel) {
  // Only sets the mark; the music gets quieter at the next ApplySoundSettings.
  if (settings_.lower_bgm && ValidChannel(channel) && Script(channel).IsPlaying()) bgm_lowered_ = true;
}

void CSoundChannels::FrameUpdate() {
  if (bgm_lowered_ && !IsVoicePlaying()) {
    // Cleared before the settings are applied, which would otherwise lower the music again.
    bgm_lowered_ = false;
    ApplySoundSettings();
  }
}

void CSoundChannels::SystemPlay(int channel, std::string_view name, int loop, uint32_t fade_ms) {
  if (!ValidChannel(channel)) return;
  CSoundProcess& c = System(channel);
  c.LoadStream(name);
  // Levels and fade are set before Play, so the sound does not start at an old volume.
  ApplySoundSettings();
  if (fade_ms) c.FadeIn(fade_ms, true);
  c.Play(loop);
}

void CSoundChannels::SystemStop(int channel, uint32_t fade_ms) {
  if (!ValidChannel(channel)) return;
  if (fade_ms)
    System(channel).FadeOutAndStop(fade_ms, true);
  else
    System(channel).Reset();
}

bool CSoundChannels::RestoreFromSave(const SoundChannelRecord* records, int count) {
  if (count != kChannels || !records) return false;
  for (int c = 0; c < kChannels; ++c) {
    SoundChannelRecord& r = Record(c);
    r = records[c];
    // A saved name may fill all 32 bytes; the forced terminator limits it to 31 characters before
    // it is read as a string.
    r.name[sizeof r.name - 1] = '\0';
    CSoundProcess& channel = Script(c);
    // Comes before the test for an empty name, so a channel without a saved sound falls silent
    // too.
    channel.StopChannel();
    if (r.name[0] == '\0') continue;
    channel.LoadStream(r.name);
    ApplySoundSettings();
    channel.SetLoop(r.loop);
    channel.SetChannelMute(r.mute != 0);
    channel.SetScriptVolume(r.volume);
    channel.SetPan(r.pan);
    // Only looping sounds resume. Others are loaded with their volume and pan but not started.
    if (r.loop == 1) {
      channel.SetLoopPosition(r.loop_position != 0, r.loop_position);
      if (r.playing == 1) channel.PlayAgain();
      if (r.paused == 1) channel.TogglePause();
      if (r.fading_out == 1) {
        // A sound that was fading out when saved goes straight to the end of its fade, at silence.
        channel.SetFadeLevel(platform::kSilentVolume);
        channel.FadeOut(0, false);
      }
    }
  }
  ApplySoundSettings();
  return true;
}
