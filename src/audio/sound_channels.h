#pragma once
// The two banks of 20 sound channels: the script bank (0-1 music, 2-4 effects, 5-19 voices, one per
// speaking character) that scripts address by number and saves keep, and the system bank of the screens.
// The game main object owns one CSoundChannels; the player's sound settings and the panic mode come in
// from outside, and every settings change reaches the channels through ApplySoundSettings.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "audio/sound_process.h"

enum SoundKind { kSoundMusic = 0, kSoundVoice = 1, kSoundEffect = 2 };

// The sound part of the player's settings (volume settings 0..9, mute switches 0/1).
struct SoundSettings {
  static constexpr int kCharacters = 15;
  int master = 9, bgm = 5, voice = 9, se = 8;
  int master_mute = 0, bgm_mute = 0, voice_mute = 0, se_mute = 0;
  int lower_bgm = 1;  // lower the music while a voice plays
  std::array<int, kCharacters> character_level{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  std::array<int, kCharacters> character_mute{};
};

// The saved state of one script channel: 64 bytes, little-endian, as save files hold it.
struct SoundChannelRecord {
  char name[32];
  int32_t playing;
  int32_t paused;
  int32_t loop;
  int32_t mute;
  int32_t fading_out;
  int32_t loop_position;
  int32_t volume;
  int32_t pan;
};
static_assert(sizeof(SoundChannelRecord) == 64, "the record is stored as it is");

// Attenuation of a volume setting 0..9 (any other value: full).
int32_t LevelOfSetting(int setting);
// Attenuation of the master setting: (m - 9) x 10000 / 9.
int32_t MasterLevelOfSetting(int setting);

class CSoundChannels {
 public:
  static constexpr int kChannels = 20;
  static constexpr int kFirstVoice = 5;
  static constexpr size_t kMaxName = 31;

  CSoundChannels(CGameFiles* files, CTaskList* tasks);

  static SoundKind KindOf(int channel) {
    return channel < 2 ? kSoundMusic : channel < kFirstVoice ? kSoundEffect : kSoundVoice;
  }
  CSoundProcess& Script(int channel) { return script_[static_cast<size_t>(channel)]; }
  CSoundProcess& System(int channel) { return system_[static_cast<size_t>(channel)]; }
  SoundChannelRecord& Record(int channel) { return records_[static_cast<size_t>(channel)]; }
  const std::array<SoundChannelRecord, kChannels>& Records() const { return records_; }

  // Number of script channels in use := count (at most 20); the music channels' records loop.
  void InitChannels(int count);
  int ChannelCount() const { return channel_count_; }

  SoundSettings& Settings() { return settings_; }
  void SetPanicMode(bool on) { panic_ = on; }
  // The music and effects moved this many per cent of the way towards silence (0: not at all) while the
  // self-voicing speech plays; taken in by the next ApplySoundSettings.
  void SetSpeechDucking(int percent) { speech_ducking_ = percent; }
  bool BgmLowered() const { return bgm_lowered_; }
  void SetBgmLowered(bool on) { bgm_lowered_ = on; }
  // Receives the volume of the movie player (system channels 0 and 1 set it).
  void SetMovieVolumeSink(std::function<void(int32_t)> sink) { movie_volume_ = std::move(sink); }

  void ApplySoundSettings();
  // Play mode 1 (from the gallery) and 5 (demo) keep system channel 1 playing.
  void StopAllChannels(int play_mode);
  void StopVoices();
  // voice_names[k]: the voice of character k on the current backlog page ("" for none).
  void ReplayVoices(const std::array<std::string, SoundSettings::kCharacters>& voice_names);
  int IsVoicePlaying();
  // The music lowering: set when a voice started (Lower), released once no voice plays any more. Call once
  // per frame.
  void FrameUpdate();
  // After a channel was played: marks the music lowered when the setting asks for it and the channel plays.
  void LowerMusicFor(int channel);

  void SystemPlay(int channel, std::string_view name, int loop, uint32_t fade_ms);
  void SystemStop(int channel, uint32_t fade_ms);
  int SystemIsPlaying(int channel) { return ValidChannel(channel) ? System(channel).IsPlaying() : 0; }

  // Rebuilds the script bank from saved records; false (nothing changed) unless there are exactly 20.
  bool RestoreFromSave(const SoundChannelRecord* records, int count);

  static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannels; }

 private:
  void ApplyKindSettings(CSoundProcess& channel, SoundKind kind, int character, bool lowering);

  std::array<CSoundProcess, kChannels> script_;
  std::array<CSoundProcess, kChannels> system_;
  std::array<SoundChannelRecord, kChannels> records_{};
  int channel_count_ = kChannels;
  SoundSettings settings_;
  bool panic_ = false;
  bool bgm_lowered_ = false;
  int speech_ducking_ = 0;
  std::function<void(int32_t)> movie_volume_;
};
