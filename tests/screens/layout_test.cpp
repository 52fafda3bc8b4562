/*
 * Checks the part list reader, which turns comma-separated text into rectangles with four looks
 * each, and the system button manager, which loads a button set and turns mouse and key input into
 * commands. Part list tests hand text straight to the reader and compare the count, the fields and
 * the reported problems. Button tests build their text with SetBuilder, while the fixture plays
 * the game's side through host callbacks that read its flags and record dispatched codes. Such a
 * test calls Make first, then loads a set, then moves the mouse, sends messages and runs frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mouse.h"
#include "graphics/surface.h"
#include "platform/messages.h"
#include "screens/layout_parts.h"
#include "screens/system_buttons.h"
#include "story/command_codes.h"
#include "support/fresh_process.h"

namespace {

using testing_support::FreshProcess;
using namespace platform;

// Each string gets its own CR LF, the last one too, so the n-th string given is line n in a
// problem report.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

// ---- Part lists ----

TEST(PartList, ReadsTheRectangleAndTheFourLooksOfEveryPart) {
  std::string file = Lines({"title,5", "label,value,x,y,w,h,sx0,sy0,sx1,sy1,sx2,sy2,sx3,sy3",
                            "start,7,392,420,240,48,0,0,240,0,480,0,720,0",
                            "load,0,392,476,240,48,0,48,240,48,480,48,720,48", "beyond,0,1,1,1,1,1,1,1,1,1,1,1,1"});
  // Parts are numbered from 1, so an array for n parts needs n + 1 elements.
  LayoutPart parts[3];
  std::vector<LayoutProblem> problems;
  // The limit of 2 ends the reading before the "beyond" line, which is neither stored nor
  // reported.
  EXPECT_EQ(ReadPartList(file.data(), file.size(), parts, 2, &problems), 2);
  EXPECT_TRUE(problems.empty()) << DescribeProblems(problems);
  EXPECT_EQ(parts[1].value, 7);
  for (int look = 0; look < 4; ++look) {
    const LayoutLook& l = parts[2].looks[look];
    EXPECT_EQ(l.source_x, 240 * look);
    EXPECT_EQ(l.source_y, 48);
    EXPECT_EQ(l.x, 392);
    EXPECT_EQ(l.y, 476);
    EXPECT_EQ(l.width, 240);
    EXPECT_EQ(l.height, 48);
  }
  // The inclusive hit rule, on both far edges.
  EXPECT_TRUE(PartContains(parts[1], 392, 420));
  // 392 + 240 = 632 and 420 + 48 = 468 still count, so a part 240 wide answers to 241 columns.
  EXPECT_TRUE(PartContains(parts[1], 632, 468));
  EXPECT_FALSE(PartContains(parts[1], 633, 468));
  EXPECT_FALSE(PartContains(parts[1], 391, 420));
}

TEST(PartList, OneLookListsServeAllFourLooksFromLookZero) {
  std::string file = Lines({"h,1", "x", "slot,0,10,20,30,40,50,60"});
  LayoutPart parts[2];
  // The single source pair 50,60 must appear in all four looks, so that code may index a look
  // without knowing which form the list had.
  EXPECT_EQ(ReadPartList(file.data(), file.size(), parts, 1, nullptr, PartLineForm::kOneLook), 1);
  for (const LayoutLook& l : parts[1].looks) {
    EXPECT_EQ(l.source_x, 50);
    EXPECT_EQ(l.source_y, 60);
    EXPECT_EQ(l.width, 30);
  }
}

TEST(PartList, DamagedLinesAreReportedWithTheirNumbersAndTheRestStillServes) {
  // Being kept and being reported are separate: a line with too many fields or a bad number is
  // reported, yet its part still counts.
  struct Case {
    const char* line;
    bool kept;
    const char* problem;  // part of the report, "" for none
  } cases[] = {
      {"ok,0,10,10,20,20,0,0,0,0,0,0,0,0", true, ""},
      {"short,0,10,10,20,20,0,0", false, "項目が足りません"},
      {"", false, "項目が足りません"},
      {"long,0,10,10,20,20,0,0,0,0,0,0,0,0,99", true, "項目が多すぎます"},
      {"word,0,10,ten,20,20,0,0,0,0,0,0,0,0", true, "数ではありません"},
      {"negative,0,10,10,-5,20,0,0,0,0,0,0,0,0", true, "負です"},
  };
  for (const Case& c : cases) {
    std::string file =
        Lines({"h,1", "x", "first,0,0,0,8,8,0,0,0,0,0,0,0,0", c.line, "last,0,100,100,8,8,0,0,0,0,0,0,0,0"});
    LayoutPart parts[4];
    std::vector<LayoutProblem> problems;
    int read = ReadPartList(file.data(), file.size(), parts, 3, &problems);
    // The result counts the good parts, not the last slot used: with the middle line dropped it is
    // 2, although slot 3 is filled.
    EXPECT_EQ(read, c.kept ? 3 : 2) << c.line;
    EXPECT_TRUE(PartContains(parts[3], 104, 104)) << c.line;  // the line after a damaged one keeps its place
    if (*c.problem) {
      ASSERT_FALSE(problems.empty()) << c.line;
      EXPECT_EQ(problems[0].line, 4) << c.line;
      EXPECT_NE(problems[0].text.find(c.problem), std::string::npos) << c.line;
    } else {
      EXPECT_TRUE(problems.empty()) << c.line;
    }
    if (!c.kept) {
      // Under the inclusive rule a zero-sized rectangle at the origin would contain (0, 0), so
      // this point shows that zero size is ruled out separately.
      EXPECT_FALSE(PartContains(parts[2], 0, 0)) << "a dropped part is never hit";
    }
  }
}

TEST(PartList, AMissingFileLeavesEveryPartZeroSizedAndUnselectable) {
  LayoutPart parts[6];
  // The array starts full of non-zero bytes, so the zero widths below can only come from the
  // reader clearing the parts.
  std::memset(parts, 0x7F, sizeof parts);
  EXPECT_EQ(ReadPartList(nullptr, 0, parts, 5), 0);
  for (int p = 1; p <= 5; ++p) {
    EXPECT_EQ(parts[p].looks[0].width, 0);
    EXPECT_FALSE(PartContains(parts[p], 0, 0));
  }
}

TEST(PartList, TwoByteLabelsAreNeverSplitAtTheirTrailByte) {
  // "ー" is 0x81 0x5B and "ｰ" never occurs; "表" ends in 0x5C; neither holds a comma byte, but a label of
  // characters with trail bytes in the ASCII range must still give 14 fields.
  std::string file = Lines({"h,1", "x", "表示ー,0,1,2,3,4,5,6,7,8,9,10,11,12"});
  LayoutPart parts[2];
  std::vector<LayoutProblem> problems;
  EXPECT_EQ(ReadPartList(file.data(), file.size(), parts, 1, &problems), 1);
  EXPECT_TRUE(problems.empty());
  // 12 is the last of the 14 fields: label, value, four for the rectangle and four source pairs. A
  // label broken in two would shift every number by one.
  EXPECT_EQ(parts[1].looks[3].source_y, 12);
}

// ---- Button sets ----

// A bar (button 0, absolute, decoration) with clickable children, as the game's bar has it.
struct SetBuilder {
  // The image number in a look line is an index into this list, so the looks written by Add, all
  // with number 0, use the first entry.
  std::vector<std::string> images{"sysbtn.bmp"};
  std::string buttons;
  int count = 0;
  // Adds a button whose looks lie side by side in the picture (look l at source x 10·l).
  int Add(const char* name, bool clickable, const std::string& parent, int x, int y, int w = 10, int h = 10,
          const char* extra = "", const char* hidden = "") {
    buttons +=
        std::string("b,") + (clickable ? "○" : "×") + "," + name + "," + extra + "," + parent + "," + hidden + "\r\n";
    // Five look lines and the "b" line make six lines per button, which the line number checked in
    // the damaged set test depends on.
    for (int l = 0; l < 5; ++l)
      buttons += "l,0," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(10 * l) + ",0," +
                 std::to_string(w) + "," + std::to_string(h) + "\r\n";
    // The returned number is the button's index in the manager, and written as text it is what a
    // child gives as its parent.
    return count++;
  }
  std::string Text(bool end_markers = true) const {
    std::string text = "ボタン定義\r\n見出し\r\n";
    for (const std::string& i : images) text += "img," + i + "\r\n";
    text += "□画像定義終了\r\n";
    for (int i = 0; i < 9; ++i) text += "列\r\n";
    text += buttons;
    if (end_markers) text += "□定義終了\r\n";
    return text;
  }
};

class SystemButtons : public FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    // The red value tells which look was drawn: 40 * (l + 1) gives 40 for look 0, 80 for look 1
    // and 200 for look 4.
    host.load_picture = [this](std::string_view, CDirectDrawSurface* s) {
      ++pictures_loaded;
      // Create returns 0 on success, so any other result is passed on as a picture that did not
      // load.
      if (s->Create(60, 10)) return false;
      // Look l of every button is a column of its own shade, fully opaque.
      for (int l = 0; l < 6; ++l) s->Fill(10 * l, 0, 10, 10, 40 * (l + 1), 0, 0);
      for (int y = 0; y < 10; ++y) std::memset(s->AlphaRow(y), 255, 60);
      return true;
    };
    // These callbacks read the fixture's fields when they are called, so a test can change a flag
    // after Make and the manager sees it.
    host.yes_no_open = [this] { return dialog; };
    host.choice_shown = [this] { return choice; };
    host.skip_refused = [this] { return unread; };
    host.backlog_empty = [this] { return backlog_empty; };
    host.dispatch = [this](int code) { dispatched.push_back(code); };
  }
  // A failed gtest ASSERT returns from the function it stands in, here Load, and the calling test
  // goes on.
  void Load(const SetBuilder& b) {
    std::string text = b.Text();
    std::vector<LayoutProblem> problems;
    ASSERT_EQ(manager->LoadButtonSet(text.data(), text.size(), &problems), 1) << DescribeProblems(problems);
  }
  // Writes the position directly, without a move message; the next hit test reads it from there.
  void MouseAt(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
  }
  void Message(uint32_t m, platform::WPARAM w = 0) { manager->OnMessage(nullptr, m, w, 0); }
  // One frame of the game: the click phase, then the drawing.
  void Frame() {
    manager->Frame();
    manager->Draw();
  }
  // The frame between the two messages lets the press take effect before the release arrives; the
  // command goes out in the second frame.
  void Click(int x, int y) {
    MouseAt(x, y);
    Message(WM_LBUTTONDOWN);
    Frame();
    Message(WM_LBUTTONUP);
    Frame();
  }

  CSystemButtonManager::Host host;
  // Null until Make runs, and Make needs the callbacks that SetUp stored in host.
  std::unique_ptr<CSystemButtonManager> manager;
  bool dialog = false, choice = false, unread = false, backlog_empty = false;
  int pictures_loaded = 0;
  std::vector<int> dispatched;

  void Make() { manager = std::make_unique<CSystemButtonManager>(host); }
};

TEST_F(SystemButtons, HoverAndPressGiveTheLooksOfEveryButtonAndAReleaseOnItDispatchesItsCommand) {
  Make();
  SetBuilder b;
  b.Add("バー", false, "絶対", 100, 500, 300, 20);
  const char* names[] = {"セーブ",   "ロード", "クイックセーブ", "クイックロード", "オート",
                         "スキップ", "ログ",   "コンフィグ",     "ウィンドウ消去", "タイトルへ戻る"};
  const int codes[] = {kCmdSave, kCmdLoad,    kCmdQuickSave, kCmdQuickLoad,  kCmdAuto,
                       kCmdSkip, kCmdBacklog, kCmdConfig,    kCmdHideWindow, kCmdTitle};
  // Child n lies 12 * (n - 1) right of and 2 below the bar at (100, 500): button 3 starts at (124,
  // 502) and is probed at (129, 507). The gaps of two pixels keep each probe on one button.
  for (int i = 0; i < 10; ++i) b.Add(names[i], true, "0", 12 * i, 2);
  Load(b);
  ASSERT_EQ(manager->ButtonCount(), 11);
  EXPECT_EQ(pictures_loaded, 1);
  for (int i = 1; i <= 10; ++i) {
    if (i == 9) continue;  // button 9 is never drawn nor hit (below)
    int x = 100 + 12 * (i - 1) + 5, y = 507;
    MouseAt(0, 0);
    Frame();
    EXPECT_EQ(manager->LookOf(i), 0) << names[i - 1];
    EXPECT_EQ(manager->LookOf(0), 3) << "decoration";
    MouseAt(x, y);
    Frame();
    EXPECT_EQ(manager->HitTestAtMouse(), i);
    EXPECT_EQ(manager->LookOf(i), 1) << names[i - 1];
    Message(WM_LBUTTONDOWN);
    // The two phases run separately here because look 2 has to hold both after the click phase and
    // after the drawing.
    manager->Frame();
    EXPECT_EQ(manager->LookOf(i), 2) << names[i - 1];  // just pressed
    manager->Draw();
    EXPECT_EQ(manager->LookOf(i), 2) << names[i - 1];  // held
    dispatched.clear();
    Message(WM_LBUTTONUP);
    Frame();
    ASSERT_EQ(dispatched.size(), 1u) << names[i - 1];
    EXPECT_EQ(dispatched[0], codes[i - 1]);
    EXPECT_EQ(manager->LookOf(i), 1) << "released: back to mouse over";
  }
}

TEST_F(SystemButtons, PressingOnOneButtonAndReleasingOnAnotherDispatchesNothing) {
  Make();
  SetBuilder b;
  b.Add("セーブ", true, "絶対", 0, 0);
  b.Add("ロード", true, "絶対", 20, 0);
  b.Add("知らない名前", true, "絶対", 40, 0);
  Load(b);
  MouseAt(5, 5);
  Message(WM_LBUTTONDOWN);
  Frame();
  MouseAt(25, 5);
  Message(WM_LBUTTONUP);
  Frame();
  EXPECT_TRUE(dispatched.empty());
  // A name that is not a command gives code 0: the dispatcher is asked and does nothing with it.
  Click(45, 5);
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0], kCmdNone);
  // Enter acts as the left button on the button under the mouse.
  dispatched.clear();
  MouseAt(25, 5);
  Message(WM_KEYDOWN, VK_RETURN);
  Frame();
  Message(WM_KEYUP, VK_RETURN);
  Frame();
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0], kCmdLoad);
  // While the Yes/No dialog is open nothing is under the mouse and nothing is clicked.
  dialog = true;
  dispatched.clear();
  Click(5, 5);
  EXPECT_EQ(manager->HitTestAtMouse(), -1);
  // The mouse is still over button 0, which would show look 1 if the dialog were closed.
  EXPECT_EQ(manager->LookOf(0), 0);
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(SystemButtons, AutoSkipAndBacklogShowTheirModes) {
  Make();
  SetBuilder b;
  int automatic = b.Add("オート", true, "絶対", 0, 0);
  int skip = b.Add("スキップ", true, "絶対", 20, 0);
  int log = b.Add("バックログ", true, "絶対", 40, 0);
  Load(b);
  // Away from the buttons, so that hovering cannot mix with the looks the modes give.
  MouseAt(500, 500);
  struct Case {
    bool auto_on, skip_on, choice, unread, empty;
    int auto_look, skip_look, log_look;
  } cases[] = {
      {false, false, false, false, false, 0, 0, 0},
      {true, false, false, false, false, 2, 0, 0},
      {false, true, false, false, false, 0, 2, 0},
      {true, true, true, false, false, 3, 3, 0},    // a choice on screen disables both
      {false, false, false, true, false, 0, 3, 0},  // unread text with skip-unread off
      {false, true, false, true, false, 0, 3, 0},
      {false, false, false, false, true, 0, 0, 3},  // empty backlog
  };
  for (const Case& c : cases) {
    // No frame runs between setting the modes and asking, so LookOf must follow the current state.
    // Where a mode is both latched and refused, look 3 wins over look 2.
    manager->SetAutoLatched(c.auto_on);
    manager->SetSkipLatched(c.skip_on);
    choice = c.choice;
    unread = c.unread;
    backlog_empty = c.empty;
    EXPECT_EQ(manager->LookOf(automatic), c.auto_look);
    EXPECT_EQ(manager->LookOf(skip), c.skip_look);
    EXPECT_EQ(manager->LookOf(log), c.log_look);
  }
  // A disabled skip button still carries its command: the dispatcher decides whether skipping may start.
  unread = true;
  Click(25, 5);
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0], kCmdSkip);
}

TEST_F(SystemButtons, ButtonNineItsChildrenAndButtonTwentyAreLeftAloneAndGroupsHideTheirChildren) {
  Make();
  SetBuilder b;
  // Buttons 0 to 9 and 20 are top-level, eleven in all, so 20 lies beyond the ten groups there can
  // be.
  for (int i = 0; i < 9; ++i) b.Add("セーブ", true, "絶対", 20 * i, 0);
  b.Add("ロード", true, "絶対", 0, 100);  // 9
  b.Add("ロード", true, "9", 0, 0);       // 10: child of 9, at (0, 100)
  for (int i = 11; i < 20; ++i) b.Add("セーブ", true, "0", 0, 40);
  b.Add("コンフィグ", true, "絶対", 200, 200);  // 20
  Load(b);
  CDirectDrawSurface target;
  ASSERT_EQ(target.Create(400, 300), 0);
  manager->Attach(&target);
  // Button 10 has offset (0, 0) from its parent, so this one point lies on both 9 and 10.
  MouseAt(5, 105);
  EXPECT_EQ(manager->HitTestAtMouse(), -1) << "9 and its children are never hit";
  EXPECT_EQ(manager->LookOf(9), -1);
  EXPECT_EQ(manager->LookOf(10), -1);
  EXPECT_EQ(manager->LookOf(20), -1);
  MouseAt(205, 205);
  EXPECT_EQ(manager->HitTestAtMouse(), 20) << "20 is not drawn but still hit";
  // Off every button, so whatever is drawn uses look 0 and leaves red 40.
  MouseAt(390, 290);
  Frame();
  // Red is the third byte of a pixel.
  auto red = [&](int x, int y) { return target.PixelRow(y)[x * target.BytesPerPixel() + 2]; };
  EXPECT_EQ(red(5, 105), 0);
  EXPECT_EQ(red(205, 205), 0);
  EXPECT_EQ(red(5, 5), 40) << "button 0 in look 0";
  EXPECT_EQ(red(5, 45), 40) << "a child at its parent's place plus its own";
  // Group 0 hides button 0 and its children; other groups stay.
  manager->SetGroupVisible(0, false);
  EXPECT_FALSE(manager->IsGroupVisible(0));
  EXPECT_EQ(manager->LookOf(11), -1);
  EXPECT_EQ(manager->LookOf(1), 0);
  MouseAt(5, 45);
  EXPECT_EQ(manager->HitTestAtMouse(), -1);
  // Groups that do not exist: setting does nothing, asking says hidden.
  manager->SetGroupVisible(10, true);
  EXPECT_FALSE(manager->IsGroupVisible(10));
  EXPECT_FALSE(manager->IsGroupVisible(-1));
  // The target is local to this test while the manager lives on in the fixture, so it must be let
  // go before the test returns. Detaching drops the button set as well.
  manager->Detach();
  EXPECT_EQ(manager->ButtonCount(), 0);
}

TEST_F(SystemButtons, TheOverlayLookIsDrawnOnTheHoveredButton) {
  Make();
  SetBuilder b;
  b.Add("セーブ", true, "絶対", 0, 0);
  Load(b);
  CDirectDrawSurface target;
  ASSERT_EQ(target.Create(50, 50), 0);
  manager->Attach(&target);
  MouseAt(5, 5);
  Frame();
  // Look 1 alone would leave 80 here; look 4 is fully opaque and must therefore be drawn after it.
  EXPECT_EQ(target.PixelRow(5)[5 * target.BytesPerPixel() + 2], 200) << "look 4 over look 1";
  manager->Detach();
}

TEST_F(SystemButtons, DraggingMovesTheButtonAndItsChildrenFollow) {
  Make();
  SetBuilder b;
  // The "○" in the extra field is what makes the bar draggable.
  b.Add("バー", true, "絶対", 100, 100, 50, 20, "○");
  b.Add("セーブ", true, "0", 5, 5);
  Load(b);
  // On the bar but clear of its child, which starts at (105, 105) and is 10 wide, so the bar takes
  // the press.
  MouseAt(140, 115);
  Message(WM_LBUTTONDOWN);
  Frame();
  MouseAt(160, 155);
  Frame();
  Message(WM_LBUTTONUP);
  Frame();
  int x, y;
  // The mouse went 20 right and 40 down, so the bar moves from (100, 100) to (120, 140), and the
  // child, 5 and 5 from it, to (125, 145). The second argument is the look.
  manager->GetButtonPosition(0, 0, &x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 140);
  manager->GetButtonPosition(1, 2, &x, &y);
  EXPECT_EQ(x, 125);
  EXPECT_EQ(y, 145);
  manager->GetButtonPosition(0, 4, &x, &y);
  EXPECT_EQ(x, 100) << "the overlay look stays";
}

TEST_F(SystemButtons, DamagedButtonSetsAreRefusedOrReportedNeverTrusted) {
  Make();
  // Missing end markers.
  SetBuilder b;
  b.Add("セーブ", true, "絶対", 0, 0);
  // The first pass lacks even the marker that ends the images, the second only the final one.
  for (bool images_end : {false, true}) {
    std::string text = b.Text(false);
    if (!images_end) text = "a\r\nb\r\nimg,x.bmp\r\n";
    std::vector<LayoutProblem> problems;
    EXPECT_EQ(manager->LoadButtonSet(text.data(), text.size(), &problems), 0);
    EXPECT_EQ(manager->ButtonCount(), 0);
    ASSERT_FALSE(problems.empty());
  }
  EXPECT_EQ(manager->LoadButtonSet("", 0), 0);
  // A parent that is no other button.
  for (const char* parent : {"1", "7", "-3"}) {
    // Parent "1" is the button itself, "7" lies past the end and "-3" is negative; each refuses
    // the whole set, not just the one button.
    SetBuilder bad;
    bad.Add("セーブ", true, "絶対", 0, 0);
    bad.Add("ロード", true, parent, 0, 0);
    std::string text = bad.Text();
    EXPECT_EQ(manager->LoadButtonSet(text.data(), text.size()), 0) << parent;
    EXPECT_EQ(manager->ButtonCount(), 0);
  }
  // Eleven top-level buttons: the eleventh is no group; an image number out of range draws nothing; a
  // short look line is reported with its line number.
  SetBuilder many;
  for (int i = 0; i < 11; ++i) many.Add("セーブ", true, "絶対", 20 * i, 0);
  std::string text = many.Text();
  std::string bad_look = "l,5,0,0,0,0,10,10\r\n";
  size_t first_look = text.find("l,0,0,0,0,0,10,10\r\n");
  // Only the image number changes, from 0 to 5. Both strings have the same length and one line
  // end, so the later line numbers stay as they were.
  text.replace(first_look, bad_look.size(), bad_look);
  // The search cannot stop at the marker that ends the images, since "画像" follows its "□".
  text.insert(text.find("□定義終了"),
              "b,○,ロード,,絶対,\r\nl,0,1\r\nl,0,0,0,0,0,1,1\r\nl,0,0,0,0,0,1,1\r\n"
              "l,0,0,0,0,0,1,1\r\nl,0,0,0,0,0,1,1\r\n");
  std::vector<LayoutProblem> problems;
  // Bad looks and surplus groups are reported but the set still loads, unlike a missing marker or
  // a bad parent.
  ASSERT_EQ(manager->LoadButtonSet(text.data(), text.size(), &problems), 1);
  EXPECT_EQ(manager->ButtonCount(), 12);
  EXPECT_FALSE(manager->IsGroupVisible(10));
  std::string described = DescribeProblems(problems);
  EXPECT_NE(described.find("10個まで"), std::string::npos) << described;
  EXPECT_NE(described.find("画像番号 5"), std::string::npos) << described;
  // 13 lines before the buttons and 11 * 6 for buttons 0 to 10 make 79, so the inserted "b" line
  // is 80 and its first look 81.
  EXPECT_NE(described.find("81行目"), std::string::npos) << described;  // the short look line of button 11
  CDirectDrawSurface target;
  ASSERT_EQ(target.Create(300, 50), 0);
  manager->Attach(&target);
  MouseAt(299, 49);
  Frame();
  EXPECT_EQ(target.PixelRow(5)[5 * target.BytesPerPixel() + 2], 0) << "image 5 does not exist";
  // Button 1 starts at x 20 and uses image 0, so a bad look in one button leaves its neighbour
  // drawn.
  EXPECT_EQ(target.PixelRow(5)[25 * target.BytesPerPixel() + 2], 40);
  manager->Detach();
}

}  // namespace
