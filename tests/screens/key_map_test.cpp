#include "screens/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/command_dispatcher.h"

namespace {

TEST(KeyMap, EveryCommandNameAndNothingElse) {
  const char* names[] = {"決定",       "決定2",          "取消",           "ウィンドウ消去", "フロー",
                         "マップ",     "オート",         "スキップ",       "スキップ２",     "セーブ",
                         "ロード",     "クイックセーブ", "クイックロード", "メニュー",       "メニューを閉じる",
                         "コンフィグ", "履歴スクロール", "履歴上へ",       "履歴下へ",       "タイトルへ戻る",
                         "ゲーム終了", "パニックボタン", "サーフェイスビュア", "サウンドビュア", "スクリプトビュア",
                         "タスクビュア", "直前選択肢へ", "画面変更",       "最小化",         "ボイス再生",
                         "好感度"};
  const int codes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(LookupCommand(names[i]), codes[i]) << codes[i];
  EXPECT_EQ(LookupCommand("ログ"), kCmdBacklog);
  for (const char* other : {"", "決定 ", " 決定", "決", "決定3", "スキップ2"}) EXPECT_EQ(LookupCommand(other), 0) << other;
}

TEST(KeyMap, LinesBindSlotsFromTheSecondLine) {
  std::string file =
      "slot,command\r\n"
      "wheel,履歴上へ\r\n"
      "unused,\r\n"
      "left,決定\r\n"
      "right,取消 \r\n"  // a trailing blank: unknown name
      "enter,決定\r\n"
      "space,ウィンドウ消去,extra\r\n"  // the rest of the line is the name: unknown
      "ctrl,スキップ２\r\n";
  CKeyMap map;
  map.LoadKeyMap(file.data(), file.size());
  std::vector<int> codes;
  for (int s = 0; s < 8; ++s) codes.push_back(map.CodeOf(s));
  EXPECT_EQ(codes, (std::vector<int>{kCmdBacklogUp, 0, kCmdDecide, 0, kCmdDecide, 0, kCmdSkipHold, 0}));
  EXPECT_EQ(map.CodeOf(35), 0);
  EXPECT_EQ(map.CodeOf(36), 0);
  EXPECT_EQ(map.CodeOf(-1), 0);
}

TEST(KeyMap, MoreThanThirtySixLinesAndAnUnterminatedLastLine) {
  std::string file = "heading\r\n";
  for (int i = 0; i < 40; ++i) file += "k,オート\r\n";
  file += "k,セーブ";
  CKeyMap map;
  map.LoadKeyMap(file.data(), file.size());
  EXPECT_EQ(map.CodeOf(35), kCmdAuto);
  std::string short_file = "heading\r\nleft,セーブ";
  map.LoadKeyMap(short_file.data(), short_file.size());
  EXPECT_EQ(map.CodeOf(0), kCmdSave);
  EXPECT_EQ(map.CodeOf(1), 0);
}

class Targets : public CCommandTargets {
 public:
  bool IsYesNoOpen() override { return yes_no; }
  bool IsGameMainRunning() override { return game_main; }
  bool HoldToSkipSetting() override { return hold; }
  int PlayMode() override { return mode; }
  bool IsDemoSectionActive() override { return demo_section; }
  int HitTestAtMouse() override { return button; }
  void SetSkip(bool on) override { log.push_back(on ? "skip on" : "skip off"); }
  void ToggleSkip() override { log.push_back("toggle skip"); }
  void DemoEnd() override { log.push_back("demo end"); }
  void LeaveDemo() override { log.push_back("leave"); }
  void Advance() override { log.push_back("advance"); }
  void OpenSave() override { log.push_back("save"); }
  void ToggleScreenMode() override { log.push_back("screen"); }
  void ToggleViewer(int code) override { log.push_back("viewer " + std::to_string(code)); }
  bool yes_no = false, game_main = true, hold = false, demo_section = false;
  int mode = 0, button = -1;
  std::vector<std::string> log;
};

TEST(Dispatcher, CommandsActOnReleaseUnderTheirConditions) {
  Targets t;
  CCommandDispatcher d(&t);
  d.Dispatch(kCmdDecide, 1);
  d.Dispatch(kCmdDecide, 0);
  t.button = 3;  // the mouse rests on a system button
  d.Dispatch(kCmdDecide, 0);
  t.game_main = false;
  d.Dispatch(kCmdSave, 0);          // needs the game main task
  d.Dispatch(kCmdScreenMode, 0);    // does not
  d.Dispatch(kCmdTaskViewer, 0);
  EXPECT_EQ(d.Dispatch(0, 0), 0);
  EXPECT_EQ(d.Dispatch(32, 0), 0);
  EXPECT_EQ(t.log, (std::vector<std::string>{"advance", "screen", "viewer 26"}));
}

TEST(Dispatcher, NothingActsWhileTheYesNoDialogIsOpen) {
  Targets t;
  t.yes_no = true;
  t.hold = true;
  CCommandDispatcher d(&t);
  for (int code = 1; code < kCommandCount; ++code) {
    d.Dispatch(code, 1);
    d.Dispatch(code, 0);
  }
  EXPECT_TRUE(t.log.empty());
}

TEST(Dispatcher, HoldToSkipAndToggle) {
  Targets t;
  CCommandDispatcher d(&t);
  t.hold = true;
  d.Dispatch(kCmdSkipHold, 1);
  d.Dispatch(kCmdSkipHold, 0);
  t.hold = false;
  d.Dispatch(kCmdSkipHold, 1);
  d.Dispatch(kCmdSkipHold, 0);
  EXPECT_EQ(t.log, (std::vector<std::string>{"skip on", "skip off", "toggle skip"}));
}

TEST(Dispatcher, InTheDemoAReleaseEndsItWhateverTheCommand) {
  Targets t;
  t.mode = CCommandDispatcher::kPlayModeDemo;
  CCommandDispatcher d(&t);
  d.Dispatch(kCmdSave, 1);
  EXPECT_TRUE(t.log.empty());
  d.Dispatch(kCmdSave, 0);
  t.demo_section = true;
  d.Dispatch(kCmdDecide, 0);
  EXPECT_EQ(t.log, (std::vector<std::string>{"leave", "demo end"}));
}

}  // namespace
