/*
 * Layers levels, mutes, fades and timed volume changes on one sound buffer. The level setters
 * store a clamped factor and Recompute sends the product of all four to the buffer. A fade or
 * volume change stores its start level, start time and duration and puts the task in the list;
 * Step then moves the level by elapsed time and takes the task out when nothing is running.
 * Playback, pan and fade calls do nothing without a buffer, so Load comes first.
 */
#include "audio/sound_process.h"

#include <algorithm>

#include "core/log.h"
#include "platform/clock.h"
#include "resources/game_files.h"

namespace {
constexpr int32_t kSilent = platform::kSilentVolume;
int32_t ClampLevel(int32_t v) { return std::clamp(v, kSilent, 0); }
}  // namespace

// Master, fade and script become whole percentages, while category keeps its full resolution.
// Master -4444 gives 56 and category -1250 gives 8750; with the other two at 0 the result is 56 *
// 8750 / 100 - 10000 = -5100. A factor of -10000 makes the product 0 and the result -10000.
int32_t CombineVolumes(int32_t master, int32_t category, int32_t fade, int32_t script) {
  int32_t m = master * 100 / 10000 + 100;
  int32_t b = category + 10000;
  int32_t f = fade * 100 / 10000 + 100;
  int32_t s = script * 100 / 10000 + 100;
  return ((((m * b) / 100) * f) / 100 * s) / 100 - 10000;
}

CSoundProcess::CSoundProcess() : CTask("CSoundProcess") { SetHandler(0, &CSoundProcess::OnFrame); }

// The list must not keep a pointer to a destroyed channel.
CSoundProcess::~CSoundProcess() {
  if (tasks_ && tasks_->Contains(this)) tasks_->Unlink(this);
}

int32_t CSoundProcess::EffectiveVolume() const {
  return CombineVolumes(master_level_, category_level_, fade_level_, script_volume_);
}

// Leaves out fade and script volume, so it is the level the player's settings alone would give.
int32_t CSoundProcess::SettingsVolume() const {
  return (master_level_ * 100 / 10000 + 100) * (category_level_ + 10000) / 100 - 10000;
}

// The buffer refuses a value outside -10000..0 and keeps the previous one.
void CSoundProcess::Recompute() { buffer_.SetVolume(EffectiveVolume()); }

void CSoundProcess::Register() {
  std::string name = "CSoundProcess::【♪】" + file_name_;
  SetName(name.c_str());
  if (tasks_ && !tasks_->Contains(this)) tasks_->Insert(this, kFadePriority);
}

// The task leaves the list once nothing runs any more (a fade and a volume change may overlap).
void CSoundProcess::Leave() {
  // Callers clear their own flag before calling; with it still set the task would stay in the
  // list.
  if (IsFading()) return;
  if (tasks_ && tasks_->Contains(this)) tasks_->Unlink(this);
}

// When the file cannot be loaded, the old sound and its name stay as they were. After a successful
// read the fade state starts afresh, but master, category, script volume and mutes carry over to
// the new sound.
void CSoundProcess::Load(std::string_view name, int flags) {
  CFileBuffer file;
  if (!files_ || !files_->LoadFile(name, kSlotSounds, &file)) return;
  if (buffer_.HasBuffer()) {
    StopChannel();
    buffer_.Release();
  }
  if (file.size <= UINT32_MAX) {
    CSoundManager manager;
    manager.CreateBuffer(&buffer_, file.data, static_cast<uint32_t>(file.size), flags);
  }
  file_name_ = std::string(name);
  fade_level_ = fade_start_level_ = 0;
  fading_in_ = fading_out_ = false;
  Recompute();
}

void CSoundProcess::Play(int loop) {
  if (!buffer_.HasBuffer()) return;
  // With a loop position the buffer itself is played unlooped and told where to loop; loop_ still
  // records the requested mode for PlayAgain.
  if (loop_position_enabled_) {
    buffer_.Play(0);
    buffer_.SetLoopPosition(loop_position_);
  } else {
    buffer_.Play(loop);
  }
  playing_ = true;
  loop_ = loop;
  RefreshMute();
}

void CSoundProcess::StopChannel() {
  if (!buffer_.HasBuffer()) return;
  buffer_.Pause();
  playing_ = false;
  // There is no Recompute here, so the device volume does not jump up after a fade to silence.
  fade_level_ = 0;
}

void CSoundProcess::TogglePause() {
  if (!buffer_.HasBuffer()) return;
  if (!buffer_.IsPaused()) {
    buffer_.Pause();
    playing_ = false;
  } else {
    // Uses the buffer's own loop mode, since Play may have given it a different value from loop_.
    buffer_.Play(buffer_.GetLoop());
    playing_ = true;
  }
}

void CSoundProcess::Unload() {
  if (!buffer_.HasBuffer()) return;
  buffer_.Pause();
  playing_ = false;
  fade_level_ = 0;
  buffer_.Release();
}

// Returns the channel to its defaults but keeps the file source and task list from Bind. The
// levels drop to 0, which is full volume, so the settings have to be applied again before the next
// sound.
void CSoundProcess::Reset() {
  settings_mute_ = channel_mute_ = false;
  RefreshMute();
  master_level_ = category_level_ = fade_level_ = script_volume_ = 0;
  fade_start_level_ = 0;
  pan_ = 0;
  if (buffer_.HasBuffer()) buffer_.SetPan(0);
  fading_in_ = fading_out_ = stop_after_fade_ = false;
  volume_change_active_ = false;
  playing_ = false;
  loop_ = 0;
  loop_position_enabled_ = false;
  loop_position_ = 0;
  file_name_.clear();
  Recompute();
  Unload();
  // Works only after the fade and volume change flags are cleared above.
  Leave();
}

// Without a buffer the value is dropped, not remembered, so set the pan after loading.
void CSoundProcess::SetPan(int32_t pan) {
  if (!buffer_.HasBuffer()) return;
  pan_ = std::clamp(pan, -10000, 10000);
  buffer_.SetPan(pan_);
}

void CSoundProcess::SetSettingsMute(bool mute) {
  settings_mute_ = mute;
  RefreshMute();
}

void CSoundProcess::SetChannelMute(bool mute) {
  channel_mute_ = mute;
  RefreshMute();
}

void CSoundProcess::SetMasterLevel(int32_t level) {
  master_level_ = ClampLevel(level);
  Recompute();
}

void CSoundProcess::SetCategoryLevel(int32_t level) {
  category_level_ = ClampLevel(level);
  Recompute();
}

void CSoundProcess::SetScriptVolume(int32_t volume) {
  script_volume_ = ClampLevel(volume);
  Recompute();
}

// Cancels a running fade. The level reaches the device at the next Recompute, not here.
void CSoundProcess::SetFadeLevel(int32_t level) {
  fade_level_ = fade_start_level_ = ClampLevel(level);
  fading_in_ = fading_out_ = false;
}

void CSoundProcess::FadeIn(uint32_t ms, bool from_silence) {
  if (!buffer_.HasBuffer()) return;
  if (from_silence) {
    fade_level_ = kSilent;
    fading_in_ = fading_out_ = false;
    // Silences the device at once instead of waiting for the first Step.
    buffer_.SetVolume(kSilent);
  }
  // Without from_silence the fade starts at the level reached so far, so an interrupted fade-out
  // turns round without a jump.
  fade_start_level_ = fade_level_;
  fade_start_time_ = platform::GetTickCount();
  fade_duration_ = ms;
  fading_in_ = true;
  fading_out_ = false;
  Register();
}

void CSoundProcess::FadeOut(uint32_t ms, bool from_settings) {
  if (!buffer_.HasBuffer()) return;
  if (from_settings) {
    fade_level_ = ClampLevel(SettingsVolume());
    fading_in_ = fading_out_ = false;
    buffer_.SetVolume(fade_level_);
  }
  fade_start_level_ = fade_level_;
  fade_start_time_ = platform::GetTickCount();
  fade_duration_ = ms;
  fading_in_ = false;
  fading_out_ = true;
  stop_after_fade_ = false;
  Register();
}

void CSoundProcess::FadeOutAndStop(uint32_t ms, bool from_settings) {
  FadeOut(ms, from_settings);
  // Has to follow FadeOut, which clears the flag.
  if (buffer_.HasBuffer()) stop_after_fade_ = true;
}

// Moves the script factor only, so it can run alongside a fade. A second call starts from the
// value reached so far.
void CSoundProcess::ChangeVolume(int32_t target, uint32_t ms) {
  if (!buffer_.HasBuffer()) return;
  volume_change_start_ = script_volume_;
  volume_change_target_ = ClampLevel(target);
  volume_change_start_time_ = platform::GetTickCount();
  volume_change_duration_ = ms;
  volume_change_active_ = true;
  Register();
}

bool CSoundProcess::Step() {
  uint32_t now = platform::GetTickCount();
  auto percent = [](uint32_t elapsed, uint32_t duration) -> int64_t {
    // The product is 64-bit so that long fades do not overflow. Progress moves in whole percent.
    return duration ? static_cast<int64_t>(static_cast<uint64_t>(elapsed) * 100 / duration) : 0;
  };
  if (fading_in_) {
    // Unsigned subtraction stays correct when the tick counter wraps. A duration of 0 goes
    // straight to the end branch.
    uint32_t elapsed = now - fade_start_time_;
    if (elapsed < fade_duration_) {
      // From -8000, 250 ms into 1000 ms is 25%, giving -8000 + 2000 = -6000.
      fade_level_ =
          static_cast<int32_t>(fade_start_level_ - fade_start_level_ * percent(elapsed, fade_duration_) / 100);
    } else {
      fading_in_ = false;
      fade_level_ = 0;
      Leave();
    }
    Recompute();
  }
  if (fading_out_) {
    uint32_t elapsed = now - fade_start_time_;
    if (elapsed < fade_duration_) {
      fade_level_ = static_cast<int32_t>(fade_start_level_ +
                                         (kSilent - fade_start_level_) * percent(elapsed, fade_duration_) / 100);
    } else {
      fading_out_ = false;
      fade_level_ = kSilent;
      Leave();
      if (stop_after_fade_) {
        stop_after_fade_ = false;
        StopChannel();
        // Returns before Recompute, because StopChannel has set the fade level back to 0 and the
        // volume would rise again.
        return buffer_.HasBuffer();
      }
    }
    Recompute();
  }
  if (volume_change_active_) {
    uint32_t elapsed = now - volume_change_start_time_;
    if (elapsed < volume_change_duration_) {
      // From -1000 to -3000, 300 ms into 1200 ms is 25%, giving -1500.
      script_volume_ = static_cast<int32_t>(volume_change_start_ + (volume_change_target_ - volume_change_start_) *
                                                                       percent(elapsed, volume_change_duration_) / 100);
    } else {
      volume_change_active_ = false;
      script_volume_ = volume_change_target_;
      Leave();
    }
    Recompute();
  }
  return buffer_.HasBuffer();
}
