#include "screens/command_dispatcher.h"

namespace {

enum Condition : unsigned {
  kAlways = 0,
  kNeedsGameMain = 1,      // acts only while the game main task runs
  kNeedsNoButtonHit = 2,   // acts only when the mouse is over no system button
};

struct CommandEntry {
  unsigned condition;
  void (*perform)(CCommandTargets&, int code);
};

#define FERRO_TARGET(method) [](CCommandTargets& t, int) { t.method(); }
constexpr auto kNothing = [](CCommandTargets&, int) {};

// Code -> condition and target. Codes 14, 15, 19 and 22 name commands that do nothing here.
const CommandEntry kCommands[kCommandCount] = {
    /* 0 */ {kAlways, kNothing},
    /* 1 決定 */ {kNeedsNoButtonHit, FERRO_TARGET(Advance)},
    /* 2 決定2 */ {kNeedsNoButtonHit, FERRO_TARGET(Advance)},
    /* 3 取消 */ {kAlways, FERRO_TARGET(Cancel)},
    /* 4 ウィンドウ消去 */ {kNeedsGameMain, FERRO_TARGET(ToggleWindow)},
    /* 5 フロー */ {kNeedsGameMain, FERRO_TARGET(OpenFlow)},
    /* 6 マップ */ {kNeedsGameMain, FERRO_TARGET(RunMap)},
    /* 7 オート */ {kNeedsGameMain, FERRO_TARGET(ToggleAuto)},
    /* 8 スキップ */ {kNeedsGameMain, FERRO_TARGET(ToggleSkip)},
    /* 9 スキップ２ (release, hold-to-skip off) */ {kAlways, FERRO_TARGET(ToggleSkip)},
    /* 10 セーブ */ {kNeedsGameMain, FERRO_TARGET(OpenSave)},
    /* 11 ロード */ {kNeedsGameMain, FERRO_TARGET(OpenLoad)},
    /* 12 クイックセーブ */ {kNeedsGameMain, FERRO_TARGET(QuickSave)},
    /* 13 クイックロード */ {kNeedsGameMain, FERRO_TARGET(QuickLoad)},
    /* 14 メニュー */ {kAlways, kNothing},
    /* 15 メニューを閉じる */ {kAlways, kNothing},
    /* 16 コンフィグ */ {kNeedsGameMain, FERRO_TARGET(OpenConfig)},
    /* 17 履歴スクロール, ログ */ {kNeedsGameMain, FERRO_TARGET(OpenBacklog)},
    /* 18 履歴上へ */ {kNeedsGameMain, FERRO_TARGET(OpenBacklog)},
    /* 19 履歴下へ */ {kAlways, kNothing},
    /* 20 タイトルへ戻る */ {kAlways, FERRO_TARGET(AskReturnToTitle)},
    /* 21 ゲーム終了 */ {kAlways, FERRO_TARGET(AskQuit)},
    /* 22 パニックボタン */ {kAlways, kNothing},
    /* 23 サーフェイスビュア */ {kAlways, [](CCommandTargets& t, int code) { t.ToggleViewer(code); }},
    /* 24 サウンドビュア */ {kAlways, [](CCommandTargets& t, int code) { t.ToggleViewer(code); }},
    /* 25 スクリプトビュア */ {kAlways, [](CCommandTargets& t, int code) { t.ToggleViewer(code); }},
    /* 26 タスクビュア */ {kAlways, [](CCommandTargets& t, int code) { t.ToggleViewer(code); }},
    /* 27 直前選択肢へ */ {kAlways, FERRO_TARGET(BackToLastChoice)},
    /* 28 画面変更 */ {kAlways, FERRO_TARGET(ToggleScreenMode)},
    /* 29 最小化 */ {kAlways, FERRO_TARGET(Minimise)},
    /* 30 ボイス再生 */ {kAlways, FERRO_TARGET(ReplayVoices)},
    /* 31 好感度 */ {kNeedsGameMain, FERRO_TARGET(OpenAffection)},
};
#undef FERRO_TARGET

}  // namespace

int CCommandDispatcher::Dispatch(int code, int down) {
  if (code <= kCmdNone || code >= kCommandCount || !targets_) return 0;
  CCommandTargets& t = *targets_;
  if (t.IsYesNoOpen()) return 1;
  bool game_main = t.IsGameMainRunning();
  if (code == kCmdSkipHold && game_main) {
    if (t.HoldToSkipSetting()) {
      t.SetSkip(down != 0);
      return 1;
    }
    if (down) return 1;
    t.ToggleSkip();
    return 1;
  }
  if (down) return 1;
  if (t.PlayMode() == kPlayModeDemo) {
    if (t.IsDemoSectionActive()) t.DemoEnd();
    else t.LeaveDemo();
    return 1;
  }
  const CommandEntry& entry = kCommands[code];
  if ((entry.condition & kNeedsGameMain) && !game_main) return 1;
  if ((entry.condition & kNeedsNoButtonHit) && t.HitTestAtMouse() != -1) return 1;
  entry.perform(t, code);
  return 1;
}
