/*
 * Lists the script sound channels as text lines and test-plays a sound on a separate channel that
 * the model owns. The panel's Draw() drives everything: it has the model rebuild its lines when
 * the panel appears, on each frame while real-time updating is on, and when that box is toggled.
 * Clicks in either list only fill the name field, and the play button hands that field to the
 * model. Text stays Shift-JIS in the model and is converted to UTF-8 where ImGui shows or edits
 * it.
 */
#include "debug/sound_viewer.h"

#include <imgui.h>

#include <cstdio>

#include "audio/sound_channels.h"
#include "platform/sjis.h"
#include "resources/game_files.h"

namespace debug {

SoundViewerModel::SoundViewerModel(CSoundChannels* channels, CGameFiles* files, CTaskList* tasks)
    : channels_(channels), files_(files) {
  channel_.Bind(files, tasks);
}

SoundViewerModel::~SoundViewerModel() { channel_.Reset(); }

void SoundViewerModel::Refresh() {
  // Both vectors are cleared and filled together, so index i in one describes the same channel as
  // index i in the other; ChannelFile() depends on that.
  lines_.clear();
  files_of_lines_.clear();
  if (!channels_) return;
  for (int c = 0; c < channels_->ChannelCount(); ++c) {
    CSoundProcess& channel = channels_->Script(c);
    const SoundChannelRecord& record = channels_->Record(c);
    char line[128];
    // A line longer than 127 bytes is cut here, while files_of_lines_ keeps the whole file name
    // for the name field.
    std::snprintf(line, sizeof line, "%s%02d %s ループ:%s ループ位置:%d%s", kChannelLabel, c,
                  channel.FileName().empty() ? "-" : channel.FileName().c_str(), record.loop ? "ON" : "OFF",
                  record.loop_position, channel.IsPlaying() ? " 再生中" : "");
    lines_.emplace_back(line);
    files_of_lines_.push_back(channel.FileName());
  }
}

bool SoundViewerModel::OnFrame(bool visible) {
  const bool live = realtime_ && visible;
  if (live) Refresh();
  return live;
}

// The file comes from the last Refresh(), not from the channel as it is now, so it matches the
// line the user clicked.
std::string SoundViewerModel::ChannelFile(int line) const {
  return line >= 0 && line < static_cast<int>(files_of_lines_.size()) ? files_of_lines_[static_cast<size_t>(line)]
                                                                      : std::string();
}

std::vector<std::string> SoundViewerModel::ArchiveSounds() const {
  std::vector<std::string> names;
  if (!files_) return names;
  const CArchive& archive = files_->Archive(kSlotSounds);
  if (!archive.IsOpened()) return names;
  for (const auto& [normalised, position] : archive.SortedIndex()) {
    const CArchive::Entry& entry = archive.Entries()[position];
    // Entries with no stored data are left out, since there is nothing in them to play.
    if (entry.stored_size != 0) names.push_back(entry.name);
  }
  return names;
}

// The channel is reset before the name is checked, so even an empty name ends the sound played
// before it.
bool SoundViewerModel::Play(std::string_view name) {
  channel_.Reset();
  if (name.empty()) return false;
  channel_.Load(name, CSoundProcess::kLoadStatic);
  if (!channel_.HasBuffer()) return false;
  channel_.Play(0);
  return true;
}

void SoundViewerModel::Stop() {
  channel_.StopChannel();
  channel_.Reset();
}

// ---- The panel ----

SoundViewer::SoundViewer(CSoundChannels* channels, CGameFiles* files, CTaskList* tasks)
    : model_(channels, files, tasks), title_(platform::SjisToUtf8("サウンドビュア")) {
  SetReceiverName(kReceiverName);
  SetName(kTaskName);
}

void SoundViewer::Draw() {
  if (shown_.JustShown()) model_.OnShow();
  model_.OnFrame(true);

  bool realtime = model_.Realtime();
  if (ImGui::Checkbox(platform::SjisToUtf8("リアルタイム再生状態更新").c_str(), &realtime)) {
    model_.SetRealtime(realtime);
    // Refreshed on either change of the box, so switching updating off leaves the list as it
    // stands at that moment.
    model_.Refresh();
  }
  const float list_height = 8 * ImGui::GetTextLineHeightWithSpacing();
  if (ImGui::BeginListBox("##channels", ImVec2(-1, list_height))) {
    const std::vector<std::string>& lines = model_.ChannelLines();
    for (size_t i = 0; i < lines.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(platform::SjisToUtf8(lines[i]).c_str(), selected_channel_ == static_cast<int>(i))) {
        selected_channel_ = static_cast<int>(i);
        const std::string file = platform::SjisToUtf8(model_.ChannelFile(selected_channel_));
        std::snprintf(name_, sizeof name_, "%s", file.c_str());
      }
      ImGui::PopID();
    }
    ImGui::EndListBox();
  }

  // The sound archive's entries, narrowed by a filter; a click puts the name into the name field.
  const std::vector<std::string> sounds = model_.ArchiveSounds();
  if (!sounds.empty()) {
    filter_.Draw("snd.arc", 200);
    if (ImGui::BeginListBox("##sounds", ImVec2(-1, 6 * ImGui::GetTextLineHeightWithSpacing()))) {
      for (const std::string& sound : sounds) {
        const std::string utf8 = platform::SjisToUtf8(sound);
        if (!filter_.PassFilter(utf8.c_str())) continue;
        // The highlight compares with the name field instead of a stored index, so a name typed by
        // hand lights up its entry too.
        if (ImGui::Selectable(utf8.c_str(), utf8 == name_)) std::snprintf(name_, sizeof name_, "%s", utf8.c_str());
      }
      ImGui::EndListBox();
    }
  }
  ImGui::InputText(platform::SjisToUtf8("ファイル名").c_str(), name_, sizeof name_);
  if (ImGui::Button(platform::SjisToUtf8("テスト再生").c_str())) {
    // The field holds UTF-8, but the model takes Shift-JIS; result_ is built in Shift-JIS as well
    // and converted when drawn.
    const std::string name = platform::Utf8ToSjis(name_);
    result_ = model_.Play(name) ? "再生中：" + name : "再生できません：" + name;
  }
  ImGui::SameLine();
  if (ImGui::Button(platform::SjisToUtf8("停止").c_str())) {
    model_.Stop();
    result_.clear();
  }
  if (!result_.empty()) ImGui::TextUnformatted(platform::SjisToUtf8(result_).c_str());
}

}  // namespace debug
