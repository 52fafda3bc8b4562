#pragma once
// A sound channel: one sound buffer plus what the game layers on it: loading from the sound archive, loop
// and loop position, pan, mute, four volume factors combined into the device volume, and fades and timed
// volume changes that advance once per frame while the channel's task is in the task list.

#include <cstdint>
#include <string>

#include "audio/sound_buffer.h"
#include "core/task.h"

class CGameFiles;

class CSoundProcess : public CTask {
 public:
  static constexpr uint32_t kFadePriority = 0x90000000u;
  enum LoadFlags { kLoadStatic = 1, kLoadStreaming = 2 };

  CSoundProcess();
  ~CSoundProcess() override;

  // Where files come from and which task list runs fades (either may be null: no loading, or fades that
  // advance only through Step).
  void Bind(CGameFiles* files, CTaskList* tasks) {
    files_ = files;
    tasks_ = tasks;
  }

  void Load(std::string_view name, int flags);
  void LoadStream(std::string_view name) { Load(name, kLoadStreaming); }
  void Play(int loop);
  void PlayAgain() { Play(loop_); }
  void StopChannel();
  void TogglePause();
  void Unload();
  void Reset();

  int IsPlaying() const { return buffer_.IsPlaying(); }
  int IsPaused() const { return buffer_.IsPaused(); }
  int IsLooping() const { return loop_position_enabled_ ? 1 : buffer_.GetLoop(); }
  bool HasBuffer() const { return buffer_.HasBuffer(); }
  void SetLoop(int loop) { loop_ = loop ? 1 : 0; }
  void SetLoopPosition(bool enabled, int32_t ms) {
    loop_position_enabled_ = enabled;
    loop_position_ = ms;
  }
  void SetPan(int32_t pan);
  void SetSettingsMute(bool mute);
  void SetChannelMute(bool mute);
  void SetMasterLevel(int32_t level);
  void SetCategoryLevel(int32_t level);
  void SetScriptVolume(int32_t volume);
  void SetFadeLevel(int32_t level);
  void FadeIn(uint32_t ms, bool from_silence);
  void FadeOut(uint32_t ms, bool from_settings);
  void FadeOutAndStop(uint32_t ms, bool from_settings);
  void ChangeVolume(int32_t target, uint32_t ms);
  int32_t EffectiveVolume() const;
  int32_t SettingsVolume() const;

  // One frame of fades and volume changes; whether the channel still has a device buffer.
  bool Step();
  void OnFrame() { Step(); }

  const std::string& FileName() const { return file_name_; }
  int32_t MasterLevel() const { return master_level_; }
  int32_t CategoryLevel() const { return category_level_; }
  int32_t ScriptVolume() const { return script_volume_; }
  int32_t FadeLevel() const { return fade_level_; }
  int32_t PanValue() const { return pan_; }
  bool SettingsMute() const { return settings_mute_; }
  bool ChannelMute() const { return channel_mute_; }
  bool IsFading() const { return fading_in_ || fading_out_ || volume_change_active_; }
  bool IsFadingOut() const { return fading_out_; }
  int Loop() const { return loop_; }
  CSoundBuffer& Buffer() { return buffer_; }

 private:
  void Recompute();
  void RefreshMute() { buffer_.SetMute(settings_mute_ || channel_mute_); }
  void Register();
  void Leave();

  CGameFiles* files_ = nullptr;
  CTaskList* tasks_ = nullptr;
  CSoundBuffer buffer_;
  std::string file_name_;
  int32_t master_level_ = 0;
  int32_t category_level_ = 0;
  bool settings_mute_ = false;
  bool channel_mute_ = false;
  int32_t pan_ = 0;
  int32_t script_volume_ = 0;
  bool playing_ = false;
  bool loop_position_enabled_ = false;
  int32_t loop_position_ = 0;
  int loop_ = 0;
  uint32_t fade_start_time_ = 0;
  uint32_t fade_duration_ = 0;
  bool fading_in_ = false;
  bool fading_out_ = false;
  bool stop_after_fade_ = false;
  int32_t fade_level_ = 0;
  int32_t fade_start_level_ = 0;
  int32_t volume_change_start_ = 0;
  int32_t volume_change_target_ = 0;
  bool volume_change_active_ = false;
  uint32_t volume_change_start_time_ = 0;
  uint32_t volume_change_duration_ = 0;
};

// The device volume of the four attenuations (hundredths of a decibel), as integer percentages multiplied
// in a fixed order; each division truncates towards zero.
int32_t CombineVolumes(int32_t master, int32_t category, int32_t fade, int32_t script);
