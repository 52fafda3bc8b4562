/*
 * Shows the script variables in a filterable table and writes an edited value back. Clicking a row
 * calls Choose, which remembers the variable's name and kind and loads the edit box; OK or Enter
 * passes the box to Apply and, on success, chooses the variable again. Only the name and kind are
 * kept, so each change looks the variable up afresh. The chosen name is held in Shift-JIS, while
 * the edit box, filter and status are UTF-8.
 */
#include "debug/variable_viewer.h"

#include <imgui.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace debug {

namespace {

// The length is bounded because a name filling the whole array need have no terminator.
std::string NameOf(const char (&name)[script::kNameSize]) {
  return std::string(name, strnlen(name, script::kNameSize));
}

// Whether the UTF-8 `filter` occurs in the UTF-8 `text` (ASCII case ignored); an empty filter matches.
bool Matches(const std::string& text, const char* filter) {
  if (!*filter) return true;
  // Bytes of multi-byte UTF-8 characters lie outside A to Z, so folding leaves Japanese text
  // intact.
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  return lower(text).find(lower(filter)) != std::string::npos;
}

}  // namespace

// Integers are searched first, so a name in both tables gives the integer. When nothing matches,
// the earlier choice and the edit box stay as they were.
bool CViewerNumList::Choose(std::string_view name) {
  if (!variables_) return false;
  if (const script::IntVariable* v = variables_->FindInt(name)) {
    chosen_ = NameOf(v->name);
    chosen_is_string_ = false;
    std::snprintf(edit_, sizeof edit_, "%d", v->value);
    return true;
  }
  if (const script::StrVariable* v = variables_->FindStr(name)) {
    chosen_ = NameOf(v->name);
    chosen_is_string_ = true;
    std::snprintf(edit_, sizeof edit_, "%s", platform::SjisToUtf8(v->value).c_str());
    return true;
  }
  return false;
}

bool CViewerNumList::Apply(std::string_view text_sjis) {
  if (!variables_ || chosen_.empty()) return false;
  if (chosen_is_string_) return variables_->SetStr(chosen_, text_sjis) == 1;
  // strtoll needs a terminated string, which a string_view does not promise.
  std::string text(text_sjis);
  char* end = nullptr;
  // strtoll sets errno on overflow but never resets it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || !end || *end != '\0' || errno == ERANGE) return false;
  // Narrowing must not wrap: 3000000000 becomes 2147483647 here, and SetInt then clamps it to the
  // variable's own range.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return variables_->SetInt(chosen_, static_cast<int32_t>(value)) == 1;
}

void CViewerNumList::Draw() {
  if (!variables_) return;
  ImGui::TextUnformatted(u8"▽変数の変更　（動作上の問題が発生する可能性もあります）");
  ImGui::TextUnformatted(u8"変数名");
  ImGui::SameLine();
  ImGui::TextUnformatted(chosen_.empty() ? u8"-" : platform::SjisToUtf8(chosen_).c_str());
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  bool enter = ImGui::InputText(u8"##value", edit_, sizeof edit_, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  if (ImGui::Button(u8"OK") || enter) {
    // After a failure the typed text stays in the box to be corrected.
    status_ = Apply(platform::Utf8ToSjis(edit_)) ? "" : u8"変更できませんでした";
    if (status_.empty()) Choose(chosen_);  // shows the value as stored (clamped)
  }
  if (!status_.empty()) {
    ImGui::SameLine();
    ImGui::TextUnformatted(status_.c_str());
  }
  ImGui::SetNextItemWidth(200.0f);
  ImGui::InputTextWithHint(u8"##filter", u8"絞り込み", filter_, sizeof filter_);

  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY |
                                ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingStretchProp;
  // EndTable may be called only when BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable(u8"##variables", 4, flags)) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn(u8"変数名");
  ImGui::TableSetupColumn(u8"値");
  ImGui::TableSetupColumn(u8"最小");
  ImGui::TableSetupColumn(u8"最大");
  ImGui::TableHeadersRow();
  // Runs on through both loops, so rows have distinct ImGui IDs even when an integer and a string
  // share a name.
  int row = 0;
  for (const script::IntVariable& v : variables_->Ints()) {
    std::string name = platform::SjisToUtf8(NameOf(v.name));
    if (!Matches(name, filter_)) continue;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(row++);
    if (ImGui::Selectable(name.c_str(), !chosen_is_string_ && NameOf(v.name) == chosen_,
                          ImGuiSelectableFlags_SpanAllColumns))
      Choose(NameOf(v.name));
    ImGui::PopID();
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.value);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.minimum);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.maximum);
  }
  for (const script::StrVariable& v : variables_->Strs()) {
    std::string name = platform::SjisToUtf8(NameOf(v.name));
    if (!Matches(name, filter_)) continue;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(row++);
    if (ImGui::Selectable(name.c_str(), chosen_is_string_ && NameOf(v.name) == chosen_,
                          ImGuiSelectableFlags_SpanAllColumns))
      Choose(NameOf(v.name));
    ImGui::PopID();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(platform::SjisToUtf8(v.value).c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(u8"文字列");
    ImGui::TableNextColumn();
  }
  ImGui::EndTable();
}

}  // namespace debug
