/*
 * Checks how key and gamepad bindings are read from text and how command codes are then carried
 * out. LookupCommand turns a name into a code, LoadKeyMap stores such codes by line position or by
 * pad button, and CodeOf hands them back, with 0 for nothing bound. The dispatcher tests use no
 * key map: they pass codes straight to CCommandDispatcher with 1 for a press and 0 for a release.
 * Small fakes for the story and the further targets append to a shared Log, so a test compares
 * effects and their order as plain strings.
 */
#include "screens/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"
#include "screens/command_dispatcher.h"

namespace {

TEST(KeyMap, EveryCommandNameAndNothingElse) {
  const char* names[] = {"決定",
                         "決定2",
                         "取消",
                         "ウィンドウ消去",
                         "フロー",
                         "マップ",
                         "オート",
                         "スキップ",
                         "スキップ２",
                         "セーブ",
                         "ロード",
                         "クイックセーブ",
                         "クイックロード",
                         "メニュー",
                         "メニューを閉じる",
                         "コンフィグ",
                         "履歴スクロール",
                         "履歴上へ",
                         "履歴下へ",
                         "タイトルへ戻る",
                         "ゲーム終了",
                         "パニックボタン",
                         "サーフェイスビュア",
                         "サウンドビュア",
                         "スクリプトビュア",
                         "タスクビュア",
                         "直前選択肢へ",
                         "画面変更",
                         "最小化",
                         "ボイス再生",
                         "好感度"};
  const int codes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  // The two arrays are paired by position, so a name added to one needs its code at the same place
  // in the other: 画面変更 stands 28th and must give 28.
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(LookupCommand(names[i]), codes[i]) << codes[i];
  EXPECT_EQ(LookupCommand("ログ"), kCmdBacklog);
  // The match is exact: blanks are not trimmed, a prefix is not enough, and スキップ with an ASCII 2
  // is not the name with the full-width ２.
  for (const char* other : {"", "決定 ", " 決定", "決", "決定3", "スキップ2"})
    EXPECT_EQ(LookupCommand(other), 0) << other;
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
  // The line's position picks the slot, not the word before the comma: left is slot 2 here but
  // slot 0 in the short file of the next test.
  EXPECT_EQ(codes, (std::vector<int>{kCmdBacklogUp, 0, kCmdDecide, 0, kCmdDecide, 0, kCmdSkipHold, 0}));
  // Slot 35 is the last of the 36 and has no line here; 36 and -1 lie outside the slots and also
  // answer 0.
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
  // A second load into the same map starts afresh: slot 1 held オート from the long file and must be
  // 0 now.
  map.LoadKeyMap(short_file.data(), short_file.size());
  EXPECT_EQ(map.CodeOf(0), kCmdSave);
  EXPECT_EQ(map.CodeOf(1), 0);
}

TEST(KeyMap, LinesItCannotUseAreNamed) {
  // A NUL byte inside a name, a name that does not exist, a trailing blank: each line is named with its
  // number, and its slot carries nothing.
  static const char kFile[] = "heading\r\nleft,決定\r\nright,取\0消\r\nenter,決定 \r\nspace,謎\r\nctrl,\r\n";
  // The explicit length keeps the NUL inside the name, where a plain C string would end, and drops
  // only the literal's own terminator.
  std::string file(kFile, sizeof kFile - 1);
  CKeyMap map;
  std::string problems;
  EXPECT_FALSE(map.LoadKeyMap(file.data(), file.size(), &problems));
  EXPECT_EQ(map.CodeOf(0), kCmdDecide);
  EXPECT_EQ(map.CodeOf(1), 0);
  EXPECT_EQ(problems,
            "3行目: NULバイトがあります; 4行目: コマンド名がありません [決定 ]; 5行目: コマンド名がありません [謎]");
  std::string clean = "heading\r\nleft,決定\r\n";
  EXPECT_TRUE(map.LoadKeyMap(clean.data(), clean.size(), &problems));
}

TEST(KeyMap, GamepadButtonsAreBoundByNameAfterTheSlotLinesOverTheirDefaults) {
  std::string file = "heading\r\n";
  for (int i = 0; i < CKeyMap::kSlots; ++i) file += "k,\r\n";
  file +=
      "PAD_X,オート\r\n"
      "pad_b,\r\n"  // unbound; any case
      "PAD_START,セーブ\r\n"
      "PAD_Z,決定\r\n"         // no such button
      "PAD_BACK,戻る\r\n"      // no such command
      "PAD_Y\r\n"              // no command at all: unbound
      "free text,決定\r\n"     // not a pad line: ignored, as lines after the slots always were
      "PAD_LEFTTRIGGER,ログ";  // an unterminated last line
  CKeyMap map;
  std::string problems;
  EXPECT_FALSE(map.LoadKeyMap(file.data(), file.size(), &problems));
  auto code = [&map](const char* name) {
    // Goes from button name to virtual key to pad slot to code, so the checks do not depend on the
    // order of the pad slots.
    return map.CodeOf(CKeyMap::PadSlotOfKey(platform::VirtualKeyFromName(name)));
  };
  EXPECT_EQ(code("PAD_A"), kCmdDecide);  // defaults where the file says nothing
  EXPECT_EQ(code("PAD_LEFTSHOULDER"), kCmdBacklog);
  EXPECT_EQ(code("PAD_RIGHTSHOULDER"), kCmdSkipHold);
  EXPECT_EQ(code("PAD_X"), kCmdAuto);
  // An empty command is not the same as no line: it takes away the default, which for this button
  // is kCmdCancel, as the file of slot lines shows further down.
  EXPECT_EQ(code("PAD_B"), 0);
  EXPECT_EQ(code("PAD_START"), kCmdSave);
  EXPECT_EQ(code("PAD_BACK"), 0);
  EXPECT_EQ(code("PAD_Y"), 0);
  EXPECT_EQ(code("PAD_LEFTTRIGGER"), kCmdBacklog);
  EXPECT_EQ(code("PAD_RIGHTSTICK"), 0);
  EXPECT_EQ(problems, "41行目: パッドのボタン名がありません [PAD_Z]; 42行目: コマンド名がありません [戻る]");
  // The slot lines are untouched by the pad's, and the pad's slots lie apart from theirs.
  EXPECT_EQ(map.CodeOf(4), 0);
  // The index right after the key slots stays empty although PAD_A is bound, so pad codes must be
  // reached through PadSlotOfKey and not by counting on from kSlots.
  EXPECT_EQ(map.CodeOf(CKeyMap::kSlots), 0);
  EXPECT_EQ(CKeyMap::PadSlotOfKey(platform::VK_RETURN), -1);
  EXPECT_EQ(CKeyMap::PadSlotOfKey(platform::VK_GAMEPAD_A), CKeyMap::kFirstPadSlot);

  // A file of the slot lines only: every pad button on its default; no file read yet: nothing.
  std::string slots_only = "heading\r\nleft,決定\r\n";
  EXPECT_TRUE(map.LoadKeyMap(slots_only.data(), slots_only.size(), &problems));
  EXPECT_EQ(code("PAD_B"), kCmdCancel);
  EXPECT_EQ(code("PAD_Y"), kCmdHideWindow);
  EXPECT_EQ(code("PAD_START"), kCmdConfig);
  // The defaults come with a load, so clearing removes them too instead of restoring them.
  map.Clear();
  EXPECT_EQ(code("PAD_A"), 0);
}

// The story, the screens around it and one more target, each writing what reached it into one log.
struct Log {
  std::vector<std::string> lines;
};

class Story : public CStoryLink {
 public:
  explicit Story(Log* log) : log_(log) {}
  bool IsGameMainRunning() const override { return game_main; }
  bool IsWheelEnabled() const override { return false; }
  bool IsChoiceShown() const override { return false; }
  int PlayMode() const override { return mode; }
  bool HoldToSkipSetting() const override { return hold; }
  bool IsDemoSectionActive() const override { return demo_section; }
  // Writes only while the hold setting is on, so a call made with the setting off leaves no trace
  // in the log.
  void SkipHold(int down) override {
    if (hold) log_->lines.push_back(down ? "skip on" : "skip off");
  }
  void EndDemoByCommand() override { log_->lines.push_back(demo_section ? "demo end" : "leave"); }
  // The codes without a case return false, which lets a test tell a command the story carried out
  // from one that had no effect.
  bool PerformCommand(int code) override {
    switch (code) {
      case kCmdDecide: log_->lines.push_back("advance"); return true;
      case kCmdSave: log_->lines.push_back("save"); return true;
      case kCmdSkipHold: log_->lines.push_back("toggle skip"); return true;
      default: return false;
    }
  }
  void PrepareAtStartup() override {}
  bool StartGame(std::string_view) override { return true; }
  void StopAutoModes() override {}
  void OnDeactivated() override {}
  void ReturnToTitle() override {}
  void AtExit() override {}
  void Release() override {}
  bool game_main = true, hold = false, demo_section = false;
  int mode = 0;

 private:
  Log* log_;
};

class Screens : public CStoryScreens {
 public:
  bool OpenScreen(StoryScreen, CGameTask*) override { return false; }
  void CloseStoryScreens() override {}
  bool IsYesNoOpen() const override { return yes_no; }
  bool AskYesNo(int) override { return false; }
  int YesNoAnswer() const override { return 0; }
  int HitTestAtMouse() const override { return button; }
  bool IsButtonGroupVisible(int) const override { return true; }
  void ShowButtonGroup(int, bool) override {}
  void ShowSystemButtons(bool) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void ShowModes(bool, bool) override {}
  bool yes_no = false;
  // -1 means the mouse is on no system button.
  int button = -1;
};

class Targets : public CCommandTargets {
 public:
  Targets(Log* log, std::string name, std::vector<int> codes)
      : log_(log), name_(std::move(name)), codes_(std::move(codes)) {}
  // Returns true only for a listed code. That answer ends the search, so a target registered later
  // does not see the command.
  bool Perform(int code) override {
    for (int c : codes_)
      if (c == code) {
        log_->lines.push_back(name_ + " " + std::to_string(code));
        return true;
      }
    return false;
  }

 private:
  Log* log_;
  std::string name_;
  std::vector<int> codes_;
};

// The order of the members matters: the story keeps the address of the log, and the dispatcher is
// given the addresses of the story and the screens.
struct Fixture {
  Log log;
  Story story{&log};
  Screens screens;
  CCommandDispatcher d{&story, &screens};
};

TEST(Dispatcher, CommandsActOnReleaseUnderTheirConditions) {
  Fixture f;
  Targets app(&f.log, "app", {kCmdScreenMode, kCmdTaskViewer});
  f.d.AddTargets(&app);
  f.d.Dispatch(kCmdDecide, 1);
  f.d.Dispatch(kCmdDecide, 0);
  f.screens.button = 3;  // the mouse rests on a system button
  f.d.Dispatch(kCmdDecide, 0);
  f.story.game_main = false;
  f.d.Dispatch(kCmdSave, 0);        // needs the game main task
  f.d.Dispatch(kCmdScreenMode, 0);  // does not
  f.d.Dispatch(kCmdTaskViewer, 0);
  EXPECT_EQ(f.d.Dispatch(0, 0), 0);
  EXPECT_EQ(f.d.Dispatch(kCommandCount, 0), 0);
  // Three of the seven calls leave a line. The press, the release over the button, the save
  // without the game main task and the two codes out of range add nothing.
  EXPECT_EQ(f.log.lines, (std::vector<std::string>{"advance", "app 28", "app 26"}));
}

TEST(Dispatcher, NothingActsWhileTheYesNoDialogIsOpen) {
  Fixture f;
  Targets app(&f.log, "app", {kCmdScreenMode, kCmdQuit, kCmdMinimise});
  f.d.AddTargets(&app);
  f.screens.yes_no = true;
  // With the hold setting on, a skip press that slipped through would show up in the log.
  f.story.hold = true;
  for (int code = 1; code < kCommandCount; ++code) {
    f.d.Dispatch(code, 1);
    f.d.Dispatch(code, 0);
    EXPECT_EQ(f.d.LastResult(), DispatchResult::kHeld) << code;
  }
  EXPECT_TRUE(f.log.lines.empty());
}

TEST(Dispatcher, HoldToSkipAndToggle) {
  Fixture f;
  f.story.hold = true;
  f.d.Dispatch(kCmdSkipHold, 1);
  f.d.Dispatch(kCmdSkipHold, 0);
  // With the setting off the press does nothing and the release arrives as an ordinary command
  // through PerformCommand.
  f.story.hold = false;
  f.d.Dispatch(kCmdSkipHold, 1);
  f.d.Dispatch(kCmdSkipHold, 0);
  EXPECT_EQ(f.log.lines, (std::vector<std::string>{"skip on", "skip off", "toggle skip"}));
}

TEST(Dispatcher, InTheDemoAReleaseEndsItWhateverTheCommand) {
  Fixture f;
  f.story.mode = 5;
  f.d.Dispatch(kCmdSave, 1);
  EXPECT_TRUE(f.log.lines.empty());
  // No "save" may appear: the release goes to EndDemoByCommand instead, which writes "leave"
  // because demo_section is still false.
  f.d.Dispatch(kCmdSave, 0);
  f.story.demo_section = true;
  f.d.Dispatch(kCmdDecide, 0);
  EXPECT_EQ(f.log.lines, (std::vector<std::string>{"leave", "demo end"}));
}

TEST(Dispatcher, TargetsChainAndNeverTakeACommandFromTheOnesBefore) {
  Fixture f;
  Targets app(&f.log, "app", {kCmdScreenMode, kCmdMinimise});
  Targets later(&f.log, "later", {kCmdScreenMode, kCmdQuit, kCmdDecide});
  f.d.AddTargets(&app);
  f.d.AddTargets(&later);
  f.d.AddTargets(&app);  // once only
  for (int code : {kCmdScreenMode, kCmdMinimise, kCmdQuit, kCmdDecide}) f.d.Dispatch(code, 0);
  // Both targets list the screen mode but the one added first gets it, and the story takes
  // kCmdDecide before the later target is asked.
  EXPECT_EQ(f.log.lines, (std::vector<std::string>{"app 28", "app 29", "later 21", "advance"}));
  EXPECT_EQ(f.d.LastResult(), DispatchResult::kStory);
  f.d.RemoveTargets(&later);
  f.d.Dispatch(kCmdQuit, 0);
  // Nobody left takes kCmdQuit, which gives kNoTarget, while kCmdMenu, refused by the story, gives
  // kNoEffect.
  EXPECT_EQ(f.d.LastResult(), DispatchResult::kNoTarget);
  f.d.Dispatch(kCmdMenu, 0);
  EXPECT_EQ(f.d.LastResult(), DispatchResult::kNoEffect);
}

}  // namespace
