/*
 * Holds one loaded script with the start offset of each line and draws it as a selectable list.
 * ShowScript rebuilds text_, starts_ and selected_ together, so a line number is an index into
 * both vectors. Draw polls the read position, marks its line through ShowLine and passes button
 * presses to the public commands. Those reach the story, the data files and the clipboard through
 * the Host callbacks, and running and converting leave their outcome in status_. Script text and
 * file names stay Shift-JIS here and become UTF-8 only on their way to ImGui, the status line or
 * the clipboard.
 */
#include "debug/script_viewer.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sjis.h"
#include "resources/game_profile.h"

namespace debug {

// "ab\ncd" gives 0 and 3, "ab\n" gives only 0, and an empty text gives no lines at all.
std::vector<uint32_t> LineStarts(std::string_view text) {
  std::vector<uint32_t> starts;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    starts.push_back(static_cast<uint32_t>(start));
    start = i + 1;
  }
  if (start < text.size()) starts.push_back(static_cast<uint32_t>(start));
  return starts;
}

size_t LineOfOffset(const std::vector<uint32_t>& starts, uint32_t offset) {
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  return it == starts.begin() ? 0 : static_cast<size_t>(it - starts.begin()) - 1;
}

std::string_view LineText(std::string_view text, const std::vector<uint32_t>& starts, size_t line) {
  if (line >= starts.size()) return {};
  size_t begin = std::min<size_t>(starts[line], text.size());
  size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
  // The clamps keep the range valid even when the starts reach past the end of this text.
  end = std::max(begin, std::min(end, text.size()));
  if (end > begin && text[end - 1] == '\n') --end;
  // Only a real CR is taken off: an empty line or a last line without CR keeps every byte.
  if (end > begin && text[end - 1] == '\r') --end;
  return text.substr(begin, end - begin);
}

std::string ClipboardText(std::string_view file, int first_line, int last_line,
                          const std::vector<std::string_view>& lines, const std::tm& now) {
  char head[400];
  // The name is a view that need not end in NUL, hence the explicit length; the cap of 260 bytes
  // leaves room in head for the numbers and the line end.
  std::snprintf(head, sizeof head, "[ファイル名] %.*s : %d～%d 行目 [%04d/%02d/%02d %02d:%02d]\r\n",
                static_cast<int>(std::min<size_t>(file.size(), 260)), file.data(), first_line, last_line,
                now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min);
  std::string text = head;
  for (std::string_view line : lines) {
    // A line is added whole while the text is still below the limit, so the last one can
    // overshoot; the cut below takes the excess off.
    if (text.size() >= kClipboardLimit) break;
    text.append(line);
    text.append("\r\n");
  }
  if (text.size() > kClipboardLimit) {
    // Cut at the limit, but not between the two bytes of a character.
    size_t keep = 0;
    // Walks from the start because a trail byte can have the value of a lead byte, so the byte at
    // the limit does not tell whether it begins a character. If a pair starts at offset 1023, i +
    // step is 1025 and keep stays 1023.
    for (size_t i = 0; i < kClipboardLimit;) {
      size_t step = platform::IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
      if (i + step > kClipboardLimit) break;
      i += step;
      keep = i;
    }
    text.resize(keep);
  }
  return text;
}

bool IsDataFolderName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // Runs one step past the last byte so that the final component, which has no separator after it,
  // is checked too.
  for (size_t i = 0; i <= name.size(); ++i) {
    bool end = i == name.size();
    if (!end) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      // A trail byte can be 0x5C, the backslash, so a double-byte character is skipped whole and
      // does not split a component.
      if (platform::IsSjisLeadByte(c) && i + 1 < name.size()) {
        ++i;
        continue;
      }
      if (c != '/' && c != '\\') continue;
    }
    std::string_view part = name.substr(start, i - start);
    // Only a whole component counts: "a/../b" is refused, "a..b" is not.
    if (part == "..") return false;
    start = i + 1;
  }
  // "C:" and the like would leave the folder on the desktop the names were made for.
  return !(name.size() >= 2 && name[1] == ':');
}

CViewerScript::CViewerScript(Host host) : host_(std::move(host)) { UpdateTitle(); }

void CViewerScript::UpdateTitle() {
  // ImGui takes the window's identity from the part after ###, so its position and size survive a
  // change of file.
  title_ = platform::SjisToUtf8("現在読み込み中のファイル[" + file_ + "]") + "###CViewerScript";
}

void CViewerScript::ShowScript(const char* text, size_t size, std::string_view name) {
  // The text is copied, so the caller's buffer may go after the call; a null text counts as empty.
  text_.assign(text ? text : "", text ? size : 0);
  starts_ = LineStarts(text_);
  selected_.assign(starts_.size(), 0);
  caret_ = anchor_ = 0;
  file_ = std::string(name.substr(0, 259));
  UpdateTitle();
  if (!history_off_) {
    std::string rule(36, '=');
    history_.push_back(rule);
    history_.push_back(platform::SjisToUtf8("【Read】 " + file_ + " 読込"));
    history_.push_back(rule);
    // Each load adds three rows, so the limit of 3000 keeps the last 1000 loads.
    if (history_.size() > kHistoryLimit)
      history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(history_.size() - kHistoryLimit));
  }
  // Makes the next Draw take the position it reads as new, even when it equals the last one seen
  // in the previous script.
  last_position_ = UINT32_MAX;
  bool follow_off = follow_off_;
  follow_off_ = false;  // the new script always starts at its first line
  ShowLine(0);
  follow_off_ = follow_off;
}

void CViewerScript::ShowLine(uint32_t offset) {
  // Without lines selected_ is empty too, and marking a line in it would write out of bounds.
  if (follow_off_ || starts_.empty()) return;
  size_t line = LineOfOffset(starts_, offset);
  std::fill(selected_.begin(), selected_.end(), 0);
  selected_[line] = 1;
  caret_ = anchor_ = line;
  scroll_to_caret_ = true;
}

// Takes the two ends in either order. The anchor ends up on the smaller line and the caret on the
// larger, whichever was passed first.
void CViewerScript::Select(size_t first, size_t last) {
  if (starts_.empty()) return;
  if (first > last) std::swap(first, last);
  last = std::min(last, starts_.size() - 1);
  std::fill(selected_.begin(), selected_.end(), 0);
  for (size_t i = first; i <= last; ++i) selected_[i] = 1;
  caret_ = last;
  anchor_ = first;
}

std::string CViewerScript::LineLabel() const {
  char text[32];
  // Counts from 1, so 00000 stands for a script without lines.
  std::snprintf(text, sizeof text, "%05d", starts_.empty() ? 0 : static_cast<int>(caret_ + 1));
  return platform::SjisToUtf8("行番号[") + text + "]";
}

bool CViewerScript::CopySelection() {
  std::vector<std::string_view> lines;
  int first = -1, last = -1;
  for (size_t i = 0; i < selected_.size(); ++i) {
    if (!selected_[i]) continue;
    if (first < 0) first = static_cast<int>(i) + 1;
    last = static_cast<int>(i) + 1;
    // The views point into text_, which must not change before ClipboardText has copied them.
    lines.push_back(LineText(text_, starts_, i));
  }
  if (lines.empty()) return false;
  std::tm now{};
  if (host_.now) {
    now = host_.now();
  } else {
    std::time_t t = std::time(nullptr);
    localtime_r(&t, &now);
  }
  std::string text = ClipboardText(file_, first, last, lines, now);
  if (host_.clipboard) host_.clipboard(platform::SjisToUtf8(text));
  return true;
}

// A missing run callback counts as a refusal. Success clears the status line, so an old message
// does not outlive the problem it told of.
bool CViewerScript::Run(std::string_view file, uint32_t position) {
  if (host_.run && host_.run(file, position)) {
    status_.clear();
    return true;
  }
  status_ = platform::SjisToUtf8(std::string(file)) + u8" を実行できませんでした（ゲームの進行中だけ実行できます）";
  return false;
}

bool CViewerScript::RunMain() { return Run("main.txt", 0); }

bool CViewerScript::RunFile(std::string_view name) {
  if (!IsDataFolderName(name)) {
    status_ = u8"データフォルダの外のファイルは選べません";
    return false;
  }
  return Run(name, 0);
}

// Needs a named script on show. Without a confirm callback the jump goes ahead unasked.
bool CViewerScript::JumpToLine(size_t line) {
  if (line >= starts_.size() || file_.empty()) return false;
  if (host_.confirm && !host_.confirm("指定個所へ移動しますか？\r\n（※強制ジャンプなので処理に注意）", "TEST"))
    return false;
  // The start of the line is a byte offset into the script, the same unit as the read position
  // that ShowLine gets.
  return Run(file_, starts_[line]);
}

// Each failed check returns before the next step, so the target is written only after both names
// have passed and the source has been read. The bytes are scrambled in place in memory, and their
// number does not change.
std::string CViewerScript::Convert(std::string_view source, std::string_view target) {
  if (source.empty() || target.empty()) return status_ = u8"ファイル名を入力してください";
  if (!IsDataFolderName(source) || !IsDataFolderName(target))
    return status_ = u8"データフォルダの外のファイルは選べません";
  if (source == target) return status_ = u8"変換元と変換後が同じ名前です";
  std::vector<uint8_t> bytes;
  if (!host_.read_source || !host_.read_source(source, &bytes))
    return status_ = platform::SjisToUtf8(std::string(source)) + u8" を読み込めませんでした";
  ScrambleData(bytes.data(), bytes.size(), host_.lib_key);
  if (!host_.write_target || !host_.write_target(target, bytes))
    return status_ = platform::SjisToUtf8(std::string(target)) + u8" を書き込めませんでした";
  return status_ = platform::SjisToUtf8(std::string(source)) + u8" → " + platform::SjisToUtf8(std::string(target)) +
                   u8" (" + std::to_string(bytes.size()) + u8" バイト)";
}

void CViewerScript::Draw() {
  // Follow the read position of the story.
  uint32_t position = 0;
  // Reacts only to a changed position, so a line the user clicks stays marked while the story
  // waits at one place.
  if (host_.read_position && host_.read_position(&position) && position != last_position_) {
    last_position_ = position;
    ShowLine(position);
  }
  ImGui::Checkbox(u8"実行履歴を使用しない", &history_off_);
  ImGui::SameLine();
  ImGui::Checkbox(u8"スクリプト実行位置の追尾をしない", &follow_off_);
  if (ImGui::Button(u8"履歴クリア")) ClearHistory();
  ImGui::SameLine();
  if (ImGui::Button(u8"選択スクリプトのコピー")) CopySelection();
  ImGui::SameLine();
  // Only sets the panel's flag; the debug window draws it in this frame or the next, depending on
  // the panel order.
  if (ImGui::Button(u8"変数リストを表示する") && host_.variables) host_.variables->Show(true);
  if (ImGui::Button(u8"最初から実行（main.txt）")) RunMain();
  ImGui::SameLine();
  ImGui::SetNextItemWidth(180.0f);
  ImGui::InputText(u8"##run-file", run_name_, sizeof run_name_);
  ImGui::SameLine();
  // ImGui edits UTF-8, while file names are handled as Shift-JIS.
  if (ImGui::Button(u8"ﾌｧｲﾙから実行") && run_name_[0] != '\0') RunFile(platform::Utf8ToSjis(run_name_));
  ImGui::SameLine();
  if (ImGui::Button(u8"コンバート")) tools_open_ = !tools_open_;
  if (tools_open_) DrawTools();
  // DrawTools prints the status itself, so it is shown here only while the tools are closed.
  if (!tools_open_ && !status_.empty()) ImGui::TextUnformatted(status_.c_str());

  // The history (1115) and the JumpR stack (1120) side by side.
  float half = ImGui::GetContentRegionAvail().x * 0.5f;
  ImGui::BeginDisabled(history_off_);
  if (ImGui::BeginListBox(u8"##history", ImVec2(half - 4.0f, 75.0f))) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(history_.size()));
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
        ImGui::TextUnformatted(history_[static_cast<size_t>(i)].c_str());
    ImGui::EndListBox();
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::BeginListBox(u8"##jumpr", ImVec2(half - 4.0f, 75.0f))) {
    ImGui::TextUnformatted(u8"▽JumpRスタック");
    ImGui::TextUnformatted(u8"Jump元->Jump先ファイル：ラベル");
    const script::CallStack* stack = host_.call_stack ? host_.call_stack() : nullptr;
    if (stack) {
      // Goes from the newest entry to the oldest: with depth 3 the rows are 2, 1 and 0.
      for (int32_t i = stack->depth - 1; i >= 0; --i) {
        const size_t at = static_cast<size_t>(i);
        // The length is bounded by the array, as a name that fills it would have no NUL.
        std::string name(stack->names[at], strnlen(stack->names[at], sizeof stack->names[at]));
        std::string line = platform::SjisToUtf8(name) + " : " + std::to_string(stack->positions[at]);
        // starts_ belongs to the script on show, so only positions in that file can be turned into
        // line numbers.
        if (name == file_ && !starts_.empty())
          line += u8" (" + std::to_string(LineOfOffset(starts_, stack->positions[at]) + 1) + u8" 行目)";
        ImGui::TextUnformatted(line.c_str());
      }
    }
    ImGui::EndListBox();
  }
  ImGui::TextUnformatted(LineLabel().c_str());
  DrawLines();
}

void CViewerScript::DrawTools() {
  ImGui::Separator();
  ImGui::TextUnformatted(u8"コンバートするデータの選択（データフォルダからの名前）");
  ImGui::SetNextItemWidth(260.0f);
  ImGui::InputText(u8"##convert-source", source_name_, sizeof source_name_);
  ImGui::TextUnformatted(u8"コンバート後データ名の入力");
  ImGui::SetNextItemWidth(260.0f);
  ImGui::InputText(u8"##convert-target", target_name_, sizeof target_name_);
  ImGui::SameLine();
  if (ImGui::Button(u8"実行##convert")) Convert(platform::Utf8ToSjis(source_name_), platform::Utf8ToSjis(target_name_));
  if (!status_.empty()) ImGui::TextUnformatted(status_.c_str());
  ImGui::Separator();
}

void CViewerScript::DrawLines() {
  if (!ImGui::BeginChild(u8"##lines", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar)) {
    // ImGui requires EndChild even when BeginChild returns false.
    ImGui::EndChild();
    return;
  }
  const float row = ImGui::GetTextLineHeightWithSpacing();
  if (scroll_to_caret_) {
    float y = static_cast<float>(caret_) * row;
    float top = ImGui::GetScrollY(), height = ImGui::GetWindowHeight();
    if (y < top || y + row > top + height) ImGui::SetScrollY(std::max(0.0f, y - height * 0.5f));
    scroll_to_caret_ = false;
  }
  ImGuiListClipper clipper;
  // All rows share one height, so only the visible ones need to be built, and the caret's place
  // above is a plain product.
  clipper.Begin(static_cast<int>(starts_.size()), row);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const size_t line = static_cast<size_t>(i);
      char number[16];
      std::snprintf(number, sizeof number, "%5d ", i + 1);
      std::string label = number + platform::SjisToUtf8(LineText(text_, starts_, line));
      label += "##l" + std::to_string(i);
      ImGui::PushID(i);
      // Kept in a local because a click below can move caret_, and the colour must be popped
      // exactly when it was pushed.
      bool current = line == caret_;
      if (current) ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0.20f, 0.45f, 0.80f, 1.0f));
      if (ImGui::Selectable(label.c_str(), selected_[line] != 0, ImGuiSelectableFlags_AllowDoubleClick)) {
        const ImGuiIO& io = ImGui::GetIO();
        if (io.KeyShift) {
          size_t anchor = anchor_;
          Select(anchor, line);
          // Select has moved the anchor to the smaller line, so it is put back: after a click on
          // 10, a shift click on 5 selects 5 to 10, and one on 12 then selects 10 to 12.
          anchor_ = anchor;
          caret_ = line;
        } else if (io.KeyCtrl) {
          selected_[line] = selected_[line] ? 0 : 1;
          caret_ = anchor_ = line;
        } else {
          std::fill(selected_.begin(), selected_.end(), 0);
          selected_[line] = 1;
          caret_ = anchor_ = line;
        }
        if (ImGui::IsMouseDoubleClicked(0)) JumpToLine(line);
      }
      if (current) ImGui::PopStyleColor();
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
}

}  // namespace debug
