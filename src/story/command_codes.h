#pragma once
// The command codes that keys, mouse buttons and system buttons carry (the key map gives one per input
// slot); the story performs most of them.

// Command codes (1..32; 0 = nothing).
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
  kCmdSelfVoicing = 32,    // "読み上げ": the self-voicing setting on or off
  kCommandCount = 33,
};
