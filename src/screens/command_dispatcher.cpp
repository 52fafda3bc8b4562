#include "screens/command_dispatcher.h"

#include <algorithm>
#include <string>

#include "core/constants.h"
#include "core/log.h"

namespace {

enum Condition : unsigned {
  kAlways = 0,
  kNeedsGameMain = 1,     // acts only while the game main task runs
  kNeedsNoButtonHit = 2,  // acts only when the mouse is over no system button
  kNothing = 4,           // names a command that does nothing here
};

// Conditions by code.
constexpr unsigned kConditions[kCommandCount] = {
    /* 0 */ kNothing,
    /* 1 決定 */ kNeedsNoButtonHit,
    /* 2 決定2 */ kNeedsNoButtonHit,
    /* 3 取消 */ kAlways,
    /* 4 ウィンドウ消去 */ kNeedsGameMain,
    /* 5 フロー */ kNeedsGameMain,
    /* 6 マップ */ kNeedsGameMain,
    /* 7 オート */ kNeedsGameMain,
    /* 8 スキップ */ kNeedsGameMain,
    /* 9 スキップ２ (a release with hold-to-skip off) */ kAlways,
    /* 10 セーブ */ kNeedsGameMain,
    /* 11 ロード */ kNeedsGameMain,
    /* 12 クイックセーブ */ kNeedsGameMain,
    /* 13 クイックロード */ kNeedsGameMain,
    /* 14 メニュー */ kNothing,
    /* 15 メニューを閉じる */ kNothing,
    /* 16 コンフィグ */ kNeedsGameMain,
    /* 17 履歴スクロール, ログ */ kNeedsGameMain,
    /* 18 履歴上へ */ kNeedsGameMain,
    /* 19 履歴下へ */ kNothing,
    /* 20 タイトルへ戻る */ kAlways,
    /* 21 ゲーム終了 */ kAlways,
    /* 22 パニックボタン */ kNothing,
    /* 23 サーフェイスビュア */ kAlways,
    /* 24 サウンドビュア */ kAlways,
    /* 25 スクリプトビュア */ kAlways,
    /* 26 タスクビュア */ kAlways,
    /* 27 直前選択肢へ */ kAlways,
    /* 28 画面変更 */ kAlways,
    /* 29 最小化 */ kAlways,
    /* 30 ボイス再生 */ kAlways,
    /* 31 好感度 */ kNeedsGameMain,
    /* 32 読み上げ */ kAlways,
};

}  // namespace

void CCommandDispatcher::AddTargets(CCommandTargets* targets) {
  if (targets && std::find(chain_.begin(), chain_.end(), targets) == chain_.end()) chain_.push_back(targets);
}

void CCommandDispatcher::RemoveTargets(CCommandTargets* targets) {
  chain_.erase(std::remove(chain_.begin(), chain_.end(), targets), chain_.end());
}

int CCommandDispatcher::Dispatch(int code, int down) {
  last_ = Run(code, down);
  return last_ == DispatchResult::kNoCommand ? 0 : 1;
}

DispatchResult CCommandDispatcher::Run(int code, int down) {
  if (code <= kCmdNone || code >= kCommandCount) return DispatchResult::kNoCommand;
  if (screens_ && screens_->IsYesNoOpen()) return DispatchResult::kHeld;
  bool game_main = story_ && story_->IsGameMainRunning();
  if (code == kCmdSkipHold && game_main && (story_->HoldToSkipSetting() || down)) {
    story_->SkipHold(down);
    return DispatchResult::kStory;
  }
  if (down) return DispatchResult::kHeld;
  if (story_ && story_->PlayMode() == kPlayDemo) {
    story_->EndDemoByCommand();
    return DispatchResult::kDemoEnded;
  }
  unsigned condition = kConditions[code];
  if (condition & kNothing) return DispatchResult::kNoEffect;
  if ((condition & kNeedsGameMain) && !game_main) return DispatchResult::kHeld;
  if ((condition & kNeedsNoButtonHit) && screens_ && screens_->HitTestAtMouse() != -1) return DispatchResult::kHeld;
  if (story_ && story_->PerformCommand(code)) return DispatchResult::kStory;
  for (CCommandTargets* targets : chain_)
    if (targets->Perform(code)) return DispatchResult::kTarget;
  unsigned long long bit = 1ull << code;
  if (!(unhandled_logged_ & bit)) {
    unhandled_logged_ |= bit;
    EngineLog().Write("command " + std::to_string(code) + " has no target in this game");
  }
  return DispatchResult::kNoTarget;
}
