/*
 * Binds input slots to command codes from a text in which the line's position, not its label,
 * selects the slot. LoadKeyMap clears the map, walks the lines and resolves each name through
 * LookupCommand; a bad line costs only its own slot.
 */
#include "screens/key_map.h"

#include <string>

#include "resources/text_lines.h"

namespace {

struct CommandName {
  const char* name;
  int code;
};

// Names must be unique, since the first match wins, but two names may share a code, as the two for
// kCmdBacklog do. Digit width matters: one name ends in an ASCII 2, another in a full-width one.
constexpr CommandName kCommandNames[] = {
    {"決定", kCmdDecide},
    {"決定2", kCmdDecide2},
    {"取消", kCmdCancel},
    {"ウィンドウ消去", kCmdHideWindow},
    {"フロー", kCmdFlow},
    {"マップ", kCmdMap},
    {"オート", kCmdAuto},
    {"スキップ", kCmdSkip},
    {"スキップ２", kCmdSkipHold},
    {"セーブ", kCmdSave},
    {"ロード", kCmdLoad},
    {"クイックセーブ", kCmdQuickSave},
    {"クイックロード", kCmdQuickLoad},
    {"メニュー", kCmdMenu},
    {"メニューを閉じる", kCmdMenuClose},
    {"コンフィグ", kCmdConfig},
    {"履歴スクロール", kCmdBacklog},
    {"ログ", kCmdBacklog},
    {"履歴上へ", kCmdBacklogUp},
    {"履歴下へ", kCmdBacklogDown},
    {"タイトルへ戻る", kCmdTitle},
    {"ゲーム終了", kCmdQuit},
    {"パニックボタン", kCmdPanic},
    {"サーフェイスビュア", kCmdSurfaceViewer},
    {"サウンドビュア", kCmdSoundViewer},
    {"スクリプトビュア", kCmdScriptViewer},
    {"タスクビュア", kCmdTaskViewer},
    {"直前選択肢へ", kCmdLastChoice},
    {"画面変更", kCmdScreenMode},
    {"最小化", kCmdMinimise},
    {"ボイス再生", kCmdReplayVoice},
    {"好感度", kCmdAffection},
};

}  // namespace

int LookupCommand(std::string_view name) {
  for (const CommandName& c : kCommandNames)
    if (name == c.name) return c.code;
  return kCmdNone;
}

bool CKeyMap::LoadKeyMap(const char* data, size_t size, std::string* problems) {
  Clear();
  size_t pos = SkipLines(data, size, 1);
  std::string line;
  bool ok = true;
  // The result turns false even when the caller passes no string for the texts.
  auto report = [&](int slot, std::string text) {
    ok = false;
    if (!problems) return;
    if (!problems->empty()) *problems += "; ";
    *problems += std::to_string(slot + 2) + "行目: " + text;
  };
  for (int slot = 0; slot < kSlots && pos < size; ++slot) {
    pos += ReadLine(data + pos, size - pos, &line);
    if (line.find('\0') != std::string::npos) {
      report(slot, "NULバイトがあります");
      continue;
    }
    size_t name_start = FieldEnd(line, ',');
    // A line without a name leaves its slot at kCmdNone and is not a problem.
    if (name_start >= line.size()) continue;
    std::string_view name = std::string_view(line).substr(name_start);
    codes_[static_cast<size_t>(slot)] = LookupCommand(name);
    if (codes_[static_cast<size_t>(slot)] == kCmdNone)
      report(slot, "コマンド名がありません [" + std::string(name) + "]");
  }
  return ok;
}
