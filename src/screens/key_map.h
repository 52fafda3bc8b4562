#pragma once
// The key map: which command each of the 36 input slots carries, read from the layout file "system2.lib".
//
// Layout text: line 1 is a heading; line 2 + s binds input slot s. On a line, field 0 is a free label and
// everything after the first "," is the command name, compared as a whole (a trailing blank makes it an
// unknown name). Unknown names and slots without a line carry command 0, which does nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Command codes (1..31; 0 = nothing).
enum CommandCode : int {
  kCmdNone = 0,
  kCmdDecide = 1,          // "決定"
  kCmdDecide2 = 2,         // "決定2"
  kCmdCancel = 3,          // "取消"
  kCmdHideWindow = 4,      // "ウィンドウ消去"
  kCmdFlow = 5,            // "フロー"
  kCmdMap = 6,             // "マップ"
  kCmdAuto = 7,            // "オート"
  kCmdSkip = 8,            // "スキップ"
  kCmdSkipHold = 9,        // "スキップ２"
  kCmdSave = 10,           // "セーブ"
  kCmdLoad = 11,           // "ロード"
  kCmdQuickSave = 12,      // "クイックセーブ"
  kCmdQuickLoad = 13,      // "クイックロード"
  kCmdMenu = 14,           // "メニュー"
  kCmdMenuClose = 15,      // "メニューを閉じる"
  kCmdConfig = 16,         // "コンフィグ"
  kCmdBacklog = 17,        // "履歴スクロール", "ログ"
  kCmdBacklogUp = 18,      // "履歴上へ"
  kCmdBacklogDown = 19,    // "履歴下へ"
  kCmdTitle = 20,          // "タイトルへ戻る"
  kCmdQuit = 21,           // "ゲーム終了"
  kCmdPanic = 22,          // "パニックボタン"
  kCmdSurfaceViewer = 23,  // "サーフェイスビュア"
  kCmdSoundViewer = 24,    // "サウンドビュア"
  kCmdScriptViewer = 25,   // "スクリプトビュア"
  kCmdTaskViewer = 26,     // "タスクビュア"
  kCmdLastChoice = 27,     // "直前選択肢へ"
  kCmdScreenMode = 28,     // "画面変更"
  kCmdMinimise = 29,       // "最小化"
  kCmdReplayVoice = 30,    // "ボイス再生"
  kCmdAffection = 31,      // "好感度"
  kCommandCount = 32,
};

// Code of a command name (whole-string comparison), 0 for any other name.
int LookupCommand(std::string_view name);

class CKeyMap {
 public:
  static constexpr int kSlots = 36;

  // Parses a key map file (already unscrambled); every slot without a line carries 0.
  void LoadKeyMap(const char* data, size_t size);
  void Clear() { codes_.fill(kCmdNone); }
  int CodeOf(int slot) const { return slot >= 0 && slot < kSlots ? codes_[static_cast<size_t>(slot)] : kCmdNone; }

 private:
  std::array<int, kSlots> codes_{};
};
