#pragma once
// The sound viewer: the script sound channels with their files, loop and loop-position settings, and a
// place to try any sound of the sound archive on a channel of the viewer's own.
//
// SoundViewerModel lists and plays (Shift-JIS names, as the engine's text); SoundViewer is its panel in the
// debug window.

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_process.h"
#include "core/game_task.h"
#include "debug/debug_panel.h"
#include "debug/shown_watch.h"

class CGameFiles;
class CSoundChannels;
class CTaskList;

namespace debug {

class SoundViewerModel {
 public:
  static constexpr const char* kChannelLabel = "テストサウンド ";

  // `channels` (the script bank) and `files` (the sound archive's names) may be null; `files` is also where
  // the test channel loads from and `tasks` where its fades would run.
  SoundViewerModel(CSoundChannels* channels, CGameFiles* files, CTaskList* tasks);
  ~SoundViewerModel();
  SoundViewerModel(const SoundViewerModel&) = delete;
  SoundViewerModel& operator=(const SoundViewerModel&) = delete;

  // One line per script channel in use: "テストサウンド %02d", its file, "ループ:ON/OFF", "ループ位置:%d",
  // and "再生中" while it plays.
  void Refresh();
  void OnShow() { Refresh(); }
  // Once per frame with the viewer's visibility: refreshed when real-time updating is on and the viewer is
  // visible; returns whether it was.
  bool OnFrame(bool visible);
  bool Realtime() const { return realtime_; }
  void SetRealtime(bool on) { realtime_ = on; }

  const std::vector<std::string>& ChannelLines() const { return lines_; }
  // The file of script channel `line` ("" for none).
  std::string ChannelFile(int line) const;
  // The entries of the sound archive, in name order (empty when it is not open).
  std::vector<std::string> ArchiveSounds() const;

  // Plays a sound once on the viewer's channel: reset, load as a static sound, play. False (with the
  // channel reset) when the file cannot be read or decoded.
  bool Play(std::string_view name);
  // Stops and resets the viewer's channel.
  void Stop();
  CSoundProcess& Channel() { return channel_; }

 private:
  CSoundChannels* channels_;
  CGameFiles* files_;
  CSoundProcess channel_;
  bool realtime_ = false;
  std::vector<std::string> lines_;
  std::vector<std::string> files_of_lines_;
};

// The panel; as a task it is never scheduled.
class SoundViewer : public DebugPanel, public CGameTask {
 public:
  static constexpr const char* kReceiverName = "CViewerSound";
  static constexpr const char* kTaskName = "CViewerSound::【サウンドビュア】";

  SoundViewer(CSoundChannels* channels, CGameFiles* files, CTaskList* tasks);

  const char* Title() const override { return title_.c_str(); }
  void Draw() override;

  SoundViewerModel& Model() { return model_; }

 private:
  SoundViewerModel model_;
  std::string title_;
  char name_[260] = {};  // the name field (UTF-8)
  ImGuiTextFilter filter_;
  int selected_channel_ = -1;
  std::string result_;  // Shift-JIS
  ShownWatch shown_;
};

}  // namespace debug
