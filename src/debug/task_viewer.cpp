/*
 * Fills the task viewer's text from the live task list and the game files, and draws it with
 * ImGui. Refresh rebuilds a snapshot of lines, dates and mode; Draw prints that snapshot, so the
 * screen is as old as the last refresh. The snapshot stays in Shift-JIS and is converted to UTF-8
 * as it is drawn.
 */
#include "debug/task_viewer.h"

#include <imgui.h>

#include <cstdio>

#include "core/task.h"
#include "platform/sjis.h"
#include "resources/game_files.h"

namespace debug {

void TaskViewerModel::Refresh() {
  lines_.clear();
  lines_.emplace_back(kHeading);
  if (tasks_) {
    // The heading already counts as one line, so the bound lets through 4096 tasks, 4097 lines in
    // all.
    for (const CTask* task = tasks_->Head(); task && lines_.size() <= kMaxLines; task = task->Next()) {
      char priority[16];
      std::snprintf(priority, sizeof priority, "%08X ", task->Priority());
      lines_.push_back(priority + task->Name());
    }
  }
  for (int slot = 0; slot < kArchiveSlots; ++slot) {
    std::string& date = dates_[static_cast<size_t>(slot)];
    // Cleared first, so without game files the dates are empty.
    date.clear();
    if (!files_) continue;
    char buffer[64];
    files_->FormatArchiveTime(slot, buffer, sizeof buffer);
    date = buffer;
  }
  mode_ = files_ && files_->ReadFromArchives() ? kArchiveMode : kFolderMode;
}

TaskViewer::TaskViewer(const CTaskList* tasks, const CGameFiles* files)
    : model_(tasks, files), title_(platform::SjisToUtf8("タスクビュア")) {
  SetReceiverName(kReceiverName);
  SetName(kTaskName);
}

void TaskViewer::Draw() {
  if (shown_.JustShown()) model_.OnShow();
  model_.OnFrame();

  if (ImGui::Button(platform::SjisToUtf8("表示更新").c_str())) model_.Refresh();
  ImGui::SameLine();
  bool realtime = model_.Realtime();
  if (ImGui::Checkbox(platform::SjisToUtf8("リアルタイム更新").c_str(), &realtime)) model_.SetRealtime(realtime);

  ImGui::TextUnformatted(platform::SjisToUtf8(model_.ModeLine()).c_str());
  ImGui::Separator();
  ImGui::TextUnformatted(platform::SjisToUtf8(TaskViewerModel::kDatesHeading).c_str());
  for (int slot = 0; slot < kArchiveSlots; ++slot) {
    ImGui::Text("%-7s %s", TaskViewerModel::kSlotLabels[static_cast<size_t>(slot)],
                platform::SjisToUtf8(model_.Dates()[static_cast<size_t>(slot)]).c_str());
  }
  ImGui::Separator();
  // EndChild is called whatever BeginChild returns, as ImGui requires; the result only tells
  // whether the lines need drawing.
  if (ImGui::BeginChild("tasks", ImVec2(0, 0), true)) {
    for (const std::string& line : model_.Lines()) ImGui::TextUnformatted(platform::SjisToUtf8(line).c_str());
  }
  ImGui::EndChild();
}

}  // namespace debug
