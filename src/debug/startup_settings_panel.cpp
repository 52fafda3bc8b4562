/*
 * Edits a working copy of the startup settings and writes it back only on "OK". Draw() reloads the
 * record each time the panel appears, the check boxes then change the copy, and Confirm() puts the
 * copy into the settings object and saves it. Closing the panel without "OK" therefore drops the
 * edits at the next showing.
 */
#include "debug/startup_settings_panel.h"

#include <imgui.h>

#include <cstdio>

#include "platform/sjis.h"

namespace debug {

namespace {
constexpr const char* kCaption = "【スクリプトを実行する際の設定を行って下さい】";
}

StartupSettingsPanel::StartupSettingsPanel(CStartupSettings* settings,
                                           std::function<bool(std::string_view, std::string_view)> ask)
    : settings_(settings), ask_(std::move(ask)), title_(platform::SjisToUtf8(kCaption) + "###settings") {
  TakeRecord();
}

void StartupSettingsPanel::TakeRecord() {
  edited_ = settings_->GetFlags();
  std::string path;
  // Only the return value matters here: the text field is filled from CustomPath() even when the
  // custom path is switched off.
  custom_path_ = settings_->GetCustomDataPath(&path) == 1;
  std::snprintf(path_, sizeof path_, "%s", platform::SjisToUtf8(settings_->CustomPath()).c_str());
}

void StartupSettingsPanel::SetEditedPath(bool enabled, std::string_view path_sjis) {
  custom_path_ = enabled;
  std::snprintf(path_, sizeof path_, "%s", platform::SjisToUtf8(path_sjis).c_str());
}

bool StartupSettingsPanel::Confirm() {
  CStartupSettings::Flags flags = edited_;
  // "Yes" means the settings are not offered again. Without an ask_ callback the flag becomes
  // false, so they are offered.
  flags.do_not_show = ask_ && ask_("次回からは設定画面を表示しない", kCaption);
  edited_.do_not_show = flags.do_not_show;
  settings_->SetFlags(flags);
  // The path is handed over even when its box is unchecked, with 0 as the switch.
  settings_->SetCustomDataPath(custom_path_ ? 1 : 0, platform::Utf8ToSjis(path_));
  bool ok = settings_->Save();
  status_ =
      ok ? platform::SjisToUtf8("保存しました（次回の起動から有効）") : platform::SjisToUtf8("保存できませんでした");
  return ok;
}

void StartupSettingsPanel::Draw() {
  // Each showing starts from the record as it is on disk.
  if (!shown_ || ImGui::IsWindowAppearing()) {
    settings_->Load();
    TakeRecord();
    status_.clear();
  }
  shown_ = true;
  auto text = [](const char* sjis) { ImGui::TextUnformatted(platform::SjisToUtf8(sjis).c_str()); };
  auto box = [](const char* sjis, bool* value) { ImGui::Checkbox(platform::SjisToUtf8(sjis).c_str(), value); };
  box("デバッグウィンドウを表示する", &edited_.debug_window);
  box("データをフォルダから読み込む", &edited_.folder_mode);
  ImGui::Indent();
  text("チェックがない場合アーカイブデータから読み込みます");
  ImGui::Unindent();
  box("ゲームデータのパスを設定する", &custom_path_);
  // The path stays readable while its box is off, but can't be edited.
  ImGui::BeginDisabled(!custom_path_);
  ImGui::SetNextItemWidth(360.0f);
  ImGui::InputText("##path", path_, sizeof path_);
  ImGui::EndDisabled();
  box("エラーをダイアログで表示する", &edited_.error_dialogs);
  ImGui::Indent();
  text("タイトルバーには「最後に発生したエラー」が表示されます");
  text("（エラーログは「GameErrorLog.txt」として作成されます）");
  ImGui::Unindent();
  box("データリセット", &edited_.data_reset);
  ImGui::Indent();
  text("スクリプトを更新した後はシステムデータをリセットしてください");
  text("（既読フラグやセーブデータと内容がずれることがあります）");
  ImGui::Unindent();
  if (ImGui::Button("OK")) Confirm();
  if (!status_.empty()) {
    ImGui::SameLine();
    ImGui::TextUnformatted(status_.c_str());
  }
}

}  // namespace debug
