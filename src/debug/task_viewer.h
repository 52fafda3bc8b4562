#pragma once
// The task viewer: the running tasks with their priorities from the head of the task list, the
// modification dates of the five archives and whether the game reads its data from archives or folders.
//
// TaskViewerModel holds what the viewer shows (Shift-JIS, as the engine's text) and refreshes it on the
// refresh button, when the viewer is shown, and every frame while real-time refreshing is on; TaskViewer is
// its panel in the debug window.

#include <array>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/game_task.h"
#include "debug/debug_panel.h"
#include "debug/shown_watch.h"

class CGameFiles;
class CTaskList;

namespace debug {

class TaskViewerModel {
 public:
  static constexpr const char* kHeading = "【タスクリスト】";
  static constexpr const char* kDatesHeading = "ARCファイル更新日";
  static constexpr const char* kArchiveMode = "実行形式：アーカイブ";
  static constexpr const char* kFolderMode = "実行形式：ファイル";
  static constexpr std::array<const char*, kArchiveSlots> kSlotLabels = {"SCRIPT", "PICT", "SOUND", "DAT", "SYSTEM"};
  // A chain longer than this is cut (a damaged chain never makes the viewer loop).
  static constexpr size_t kMaxLines = 4096;

  // Either may be null (nothing to list, no dates).
  TaskViewerModel(const CTaskList* tasks, const CGameFiles* files) : tasks_(tasks), files_(files) {}

  // The task list from the head: the heading, then "%08X %s" (priority, name) per task; the five archive
  // dates; the mode line.
  void Refresh();
  // The viewer became visible: refreshed at once.
  void OnShow() { Refresh(); }
  // Once per frame while the viewer is visible: refreshed when real-time refreshing is on.
  void OnFrame() {
    if (realtime_) Refresh();
  }

  bool Realtime() const { return realtime_; }
  void SetRealtime(bool on) { realtime_ = on; }

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::array<std::string, kArchiveSlots>& Dates() const { return dates_; }
  const std::string& ModeLine() const { return mode_; }

 private:
  const CTaskList* tasks_;
  const CGameFiles* files_;
  bool realtime_ = false;
  std::vector<std::string> lines_;
  std::array<std::string, kArchiveSlots> dates_;
  std::string mode_;
};

// The panel; as a task it is never scheduled (its name is what the task list would show).
class TaskViewer : public DebugPanel, public CGameTask {
 public:
  static constexpr const char* kReceiverName = "CViewerTask";
  static constexpr const char* kTaskName = "CViewerTask::【タスクビュア】";

  TaskViewer(const CTaskList* tasks, const CGameFiles* files);

  const char* Title() const override { return title_.c_str(); }
  void Draw() override;

  TaskViewerModel& Model() { return model_; }

 private:
  TaskViewerModel model_;
  std::string title_;
  ShownWatch shown_;
};

}  // namespace debug
