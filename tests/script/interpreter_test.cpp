// The interpreter run on scripts held in memory: text and tags, control flow, the call stack, waits, play
// modes and the system commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "script/interpreter.h"

namespace script {
namespace {

// Records what the interpreter asks of the game.
class RecordingHost : public NeutralStoryHost {
 public:
  bool WindowHasText() override { return !text.empty(); }
  void AppendText(std::string_view t) override { text += t; }
  void SetSpeakerName(std::string_view name) override { speakers.emplace_back(name); }
  void RenderPage(bool read_before) override { events.push_back(read_before ? "render(read)" : "render"); }
  void ShowAllText() override { events.push_back("show all"); }
  void SetSkip(int on) override {
    skip = on != 0;
    events.push_back("skip " + std::to_string(on));
  }
  bool SkipMode() override { return skip; }
  bool ReadFlagsTracked() override { return tracked; }
  bool PageWasRead() override { return page_read; }
  bool SkipUnreadSetting() override { return skip_unread; }
  void MarkPageRead() override { events.push_back("mark"); }
  void EnterScript(std::string_view name, uint32_t position) override {
    entered.push_back(std::string(name) + "@" + std::to_string(position));
  }
  void ShowSceneTitle(std::string_view title, std::string_view date) override {
    titles.push_back(std::string(title) + "|" + std::string(date));
  }
  void LeaveGame() override { ++left; }
  void SceneListSelection(int* page, int* number) override {
    *page = 2;
    *number = 3;
  }
  void ReportOverflow(std::string_view name) override { overflows.emplace_back(name); }
  void ReportScriptError(std::string_view message) override { errors.emplace_back(message); }
  bool OpenAddress(std::string_view url) override {
    opened.emplace_back(url);
    return true;
  }

  std::string text;
  std::vector<std::string> speakers, events, entered, titles, overflows, errors, opened;
  bool skip = false, tracked = false, page_read = false, skip_unread = true;
  int left = 0;
};

// "\n" becomes CR LF, as the builder writes scripts.
std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    variables.LoadDeclarations(
        "kind,name,initial,minimum,maximum\n"
        "INT,a,0,-1000,1000\nINT,b,0,-1000,1000\nINT,c,0,-1000,1000\nINT,f,0,-1000,1000\n"
        "INT,r,0,-1000,1000\nINT,s,0,-1000,1000\nINT,n,0,0,1000\nINT,back,0,0,1\n"
        "INT,g_scene_mode,0,0,9\nINT,g_scene_page,0,0,99\nINT,g_scene_no,0,0,99\n"
        "STR,DATE,none,,\n\n");
    platform::SetClock(&clock);
  }
  void TearDown() override { platform::SetClock(nullptr); }

  void AddScript(std::string_view name, std::string_view text) { files.Add(kScriptSlot, name, Crlf(text)); }
  // Loads the script and runs it from the top until it stops.
  void Start(std::string_view name, std::string_view text) {
    AddScript(name, text);
    ASSERT_EQ(interp.LoadScript(name), 1);
    interp.SetReadPosition(0);
    interp.StepScript();
  }
  // Releases the key wait and runs on.
  void Advance() {
    interp.ReleaseKeyWait();
    interp.StepScript();
  }
  int Var(const char* name) { return variables.GetInt(name); }

  platform::ManualClock clock{1000};
  MemoryFiles files;
  VariableTable variables;
  RecordingHost host;
  CInterpreter interp{variables, files, host};
};

TEST_F(Interpreter, TextRunsNameRunsAndKeyWaits) {
  Start("main.txt", "【Alice】\nHello[mid] world<KW>\nmore<KW>\n【Bob】<KW>\n");
  EXPECT_EQ(host.text, "Hello world");  // the label inside the line is not shown
  EXPECT_EQ(host.speakers, std::vector<std::string>{"Alice"});
  EXPECT_TRUE(interp.KeyWaiting());
  EXPECT_EQ(host.events, std::vector<std::string>{"render"});
  Advance();
  // The line break after the KW is kept: the window already holds text.
  EXPECT_EQ(host.text, "Hello world\r\nmore");
  host.text.clear();  // as WinClear would
  Advance();
  // A name run with nothing after "】" still sets the speaker.
  EXPECT_EQ(host.speakers, (std::vector<std::string>{"Alice", "Bob"}));
  // A line beginning with "【" in a run that begins with a line break is no name run.
  AddScript("more.txt", "<KW>\n【x】y<KW>\n");
  interp.LoadScript("more.txt");
  interp.SetReadPosition(4);
  host.text = "page";
  Advance();
  EXPECT_EQ(host.text, "page\r\n【x】y");
  EXPECT_EQ(host.speakers.size(), 2u);
  interp.LoadScript("main.txt");
  EXPECT_EQ(interp.JumpToLabel("mid"), 1);
  interp.ReleaseKeyWait();
  host.text.clear();
  interp.StepScript();
  EXPECT_EQ(host.text, " world");
}

TEST_F(Interpreter, TheSegmentThatReachesTheEndIsDropped) {
  AddScript("end.txt", "<Mov a,1>after the last tag");
  Start("main.txt", "<Mov b,1><Jump end.txt,x><Mov c,1>");
  // Text after the last tag is never shown, and a tag that ends the file without a line break never runs.
  EXPECT_EQ(Var("b"), 1);
  EXPECT_EQ(Var("c"), 0);
  EXPECT_EQ(interp.ReadPosition(), interp.Script().Size());
  EXPECT_EQ(host.text, "");
}

TEST_F(Interpreter, UnknownAndUnregisteredCommandsDoNothing) {
  Start("main.txt", "<Foo 1,2><ImageLoad 0,bg.bmp><SltRun><Mov a,5><KW>\n");
  EXPECT_EQ(Var("a"), 5);
  EXPECT_TRUE(interp.KeyWaiting());
  EXPECT_TRUE(interp.Commands().IsCommand("imageload"));
  EXPECT_FALSE(interp.Commands().IsRegistered("ImageLoad"));
  EXPECT_FALSE(interp.Commands().IsCommand("Foo"));
  EXPECT_EQ(CommandTable::Names().size(), 120u);
}

TEST_F(Interpreter, IfTable) {
  // An alternative (|) jumps when all of its conditions hold.
  AddScript("main.txt", "<If lbl,a==1,&,b==2,|,c==3><Mov r,1><KW>\n[lbl]<Mov r,2><KW>\n");
  struct Case {
    int a, b, c;
    int r;
  };
  for (const Case& k : {Case{1, 2, 0, 2}, Case{0, 0, 3, 2}, Case{1, 5, 0, 1}, Case{1, 5, 3, 2}, Case{0, 2, 0, 1}}) {
    variables.SetInt("a", k.a);
    variables.SetInt("b", k.b);
    variables.SetInt("c", k.c);
    ASSERT_EQ(interp.LoadScript("main.txt"), 1);
    interp.SetReadPosition(0);
    interp.StepScript();
    EXPECT_EQ(Var("r"), k.r) << k.a << " " << k.b << " " << k.c;
  }
}

TEST_F(Interpreter, IfOperators) {
  struct Case {
    const char* condition;
    bool jumps;
  };
  variables.SetInt("a", 3);
  for (const Case& k :
       {Case{"a=3", true}, Case{"a==3", true}, Case{" a == 3 ", true}, Case{"a!=3", false}, Case{"a<4", true},
        Case{"a<=3", true}, Case{"a>3", false}, Case{"(a>2)", true}, Case{"a>=4", false}, Case{"A==3", true},
        Case{"a", false}, Case{"a<>3", false}, Case{"3==a", true}, Case{"unknown==0", true}}) {
    files.Add(kScriptSlot, "if.txt",
              Crlf("<Mov r,0><If yes," + std::string(k.condition) + "><KW>\n[yes]<Mov r,1><KW>\n"));
    interp.ResetScript();
    ASSERT_EQ(interp.LoadScript("if.txt"), 1);
    interp.StepScript();
    EXPECT_EQ(Var("r"), k.jumps ? 1 : 0) << k.condition;
  }
}

TEST_F(Interpreter, IfInFileFormLoadsTheFileOnlyWhenTheConditionHolds) {
  AddScript("next.txt", "<Mov s,9><KW>\n[start]<Mov s,1><KW>\n");
  Start("main.txt", "<If next.txt,start,(f>=1)><Mov r,1><KW>\n");
  EXPECT_EQ(interp.Script().Name(), "main.txt");
  EXPECT_EQ(Var("r"), 1);
  variables.SetInt("f", 1);
  interp.SetReadPosition(0);
  interp.StepScript();
  EXPECT_EQ(interp.Script().Name(), "next.txt");
  EXPECT_EQ(Var("s"), 1);
}

TEST_F(Interpreter, JumpRAndReturnAcrossFiles) {
  AddScript("sub.txt", "<Mov s,9><KW>\n[entry]<Mov s,1><Return>\n");
  Start("main.txt", "<JumpR sub.txt,entry><Mov r,1><KW>\n");
  EXPECT_EQ(interp.Script().Name(), "main.txt");  // reloaded by Return
  EXPECT_EQ(Var("s"), 1);
  EXPECT_EQ(Var("r"), 1);  // resumed right behind the JumpR tag
  EXPECT_EQ(interp.State().call_stack.depth, 0);
  EXPECT_EQ(host.entered.back(), "main.txt@" + std::to_string(std::string("<JumpR sub.txt,entry>").size()));
}

TEST_F(Interpreter, JumpRToAMissingLabelPushesNothing) {
  Start("main.txt", "<JumpR nowhere><JumpR other.txt,x><Mov r,1><Return><Mov s,1><KW>\n");
  EXPECT_EQ(Var("r"), 1);
  EXPECT_EQ(Var("s"), 1);  // Return found an empty stack
  EXPECT_EQ(interp.State().call_stack.depth, 0);
}

TEST_F(Interpreter, AJumpIntoAnotherFileNeedsTheLabelThere) {
  AddScript("other.txt", "[here]<Mov s,1><KW>\n");
  Start("main.txt", "<Jump other.txt,missing><Jump gone.txt,here><Mov r,1><KW>\n");
  EXPECT_EQ(interp.Script().Name(), "main.txt");
  EXPECT_EQ(Var("r"), 1);
  EXPECT_EQ(interp.JumpToFile("other.txt", "here"), 1);
  EXPECT_EQ(interp.Script().Name(), "other.txt");
}

TEST_F(Interpreter, ReturnIntoAFileThatCannotBeReadStaysWhereItIs) {
  // The call passes through more files than are kept, so main.txt must be read again for the return.
  AddScript("sub.txt", "[entry]<Jump a.txt,x>\n");
  AddScript("a.txt", "[x]<Jump b.txt,x>\n");
  AddScript("b.txt", "[x]<Jump c.txt,x>\n");
  AddScript("c.txt", "[x]<Jump d.txt,x>\n");
  AddScript("d.txt", "[x]<KW><Return><Mov s,1><KW>\n");
  Start("main.txt", "<JumpR sub.txt,entry><Mov r,1><KW>\n");
  ASSERT_EQ(interp.Script().Name(), "d.txt");
  files.Remove(kScriptSlot, "main.txt");
  Advance();
  EXPECT_EQ(interp.Script().Name(), "d.txt");
  EXPECT_EQ(Var("s"), 1);
  EXPECT_EQ(Var("r"), 0);
  EXPECT_EQ(interp.State().call_stack.depth, 0);  // the entry was used up
}

TEST_F(Interpreter, HundredDeepCalls) {
  // rec calls itself 150 times: the first 100 calls are pushed, later pushes are refused but still jump.
  // Unwinding then takes exactly 100 returns, the last one back to the top.
  Start("main.txt",
        "<JumpR rec><Mov back,1><KW>\n"
        "[rec]<Inc n><If stop,(n>=150)><JumpR rec>\n"
        "[stop]<Return>\n");
  EXPECT_EQ(Var("n"), 150);
  EXPECT_EQ(Var("back"), 1);
  EXPECT_EQ(interp.State().call_stack.depth, 0);
  EXPECT_TRUE(interp.KeyWaiting());
}

TEST_F(Interpreter, JumpClearEmptiesTheStack) {
  Start("main.txt", "<JumpR a1><KW>\n[a1]<JumpR a2>[a2]<JumpClear><Return><Mov r,1><KW>\n");
  EXPECT_EQ(Var("r"), 1);
  EXPECT_EQ(interp.State().call_stack.depth, 0);
}

TEST_F(Interpreter, LoadingScripts) {
  Start("main.txt", "<Mov a,1><KW>\n<Mov a,2><KW>\n");
  uint32_t position = interp.ReadPosition();
  // The current script again: nothing changes, the position stays.
  EXPECT_EQ(interp.LoadScript("MAIN.TXT"), 1);
  EXPECT_EQ(interp.ReadPosition(), position);
  // A missing file keeps the current script.
  EXPECT_EQ(interp.LoadScript("missing.txt"), 0);
  EXPECT_EQ(interp.Script().Name(), "main.txt");
  EXPECT_GT(interp.Script().Size(), 0u);
  // Names that do not fit the 32-byte field are refused.
  AddScript(std::string(32, 'x'), "<KW>\n");
  EXPECT_EQ(interp.LoadScript(std::string(32, 'x')), 0);
  EXPECT_EQ(interp.LoadScript(""), 1);
  EXPECT_EQ(interp.Script().Name(), "main.txt");
}

TEST_F(Interpreter, OverlongRunIsReportedWithTheScriptName) {
  Start("long.txt", std::string(1100, 'a') + "<KW>\n");
  EXPECT_EQ(host.overflows, std::vector<std::string>{"long.txt"});
  EXPECT_EQ(host.text.size(), 1023u);
  EXPECT_TRUE(interp.KeyWaiting());
}

TEST_F(Interpreter, TimedWaits) {
  Start("main.txt", "<TW 100><Mov a,1><TW 0><Mov b,1><TW -5><Mov c,1><KW>\n");
  EXPECT_EQ(Var("a"), 0);
  EXPECT_EQ(interp.WaitPending(), 1);
  clock.Advance(99);
  EXPECT_EQ(interp.WaitPending(), 1);
  clock.Advance(1);
  EXPECT_EQ(interp.WaitPending(), 0);
  interp.StepScript();
  EXPECT_EQ(Var("a"), 1);
  EXPECT_EQ(Var("b"), 0);  // TW 0 still stops for one frame
  EXPECT_EQ(interp.WaitPending(), 0);
  interp.StepScript();
  EXPECT_EQ(Var("b"), 1);
  EXPECT_EQ(interp.WaitPending(), 0);  // a negative time does not wait
  EXPECT_EQ(interp.WaitFrames(30), kStepWait);
  clock.Advance(999);
  EXPECT_EQ(interp.WaitPending(), 1);
  clock.Advance(1);
  EXPECT_EQ(interp.WaitPending(), 0);
}

TEST_F(Interpreter, TheWaitTimerSurvivesTheClockWrapping) {
  clock.Set(0xFFFFFFF0u);
  interp.StartWait(100);
  clock.Advance(50);
  EXPECT_EQ(interp.WaitPending(), 1);
  clock.Advance(50);
  EXPECT_EQ(interp.WaitPending(), 0);
}

TEST_F(Interpreter, WaitTagsMarkPagesWhenReadFlagsAreTracked) {
  host.tracked = true;
  host.skip = true;
  host.skip_unread = false;
  Start("main.txt", "text<KW>\n");
  // An unread page stops skipping when unread text may not be skipped.
  EXPECT_EQ(host.events, (std::vector<std::string>{"skip 0", "render", "mark"}));
  host.events.clear();
  host.page_read = true;
  host.skip = true;
  Start("read.txt", "<TW 10>\n");
  EXPECT_EQ(host.events, (std::vector<std::string>{"render(read)", "show all", "mark"}));
}

TEST_F(Interpreter, AScriptThatNeverWaitsStillGivesTheFrameBack) {
  Start("main.txt", "[loop]<Inc n><Jump loop>\n");
  EXPECT_GT(Var("n"), 0);  // came back (n is clamped at 1000)
}

TEST_F(Interpreter, DemoSection) {
  Start("main.txt", "<DemoRun back><Mov a,1><KW>\n<Mov a,2><KW>\n[back]<Mov b,1><KW>\n");
  EXPECT_EQ(interp.PlayMode(), kPlayDemo);
  EXPECT_EQ(Var("g_scene_mode"), 1);
  EXPECT_EQ(Var("a"), 1);
  // Any player command ends it: back to the return label and the play mode before.
  interp.EndDemoByCommand();
  EXPECT_EQ(interp.PlayMode(), kPlayNormal);
  EXPECT_EQ(Var("g_scene_mode"), 0);
  EXPECT_EQ(interp.Demo().active, 0);
  Advance();
  EXPECT_EQ(Var("b"), 1);
  EXPECT_EQ(Var("a"), 1);
  // Without an active demo section a command leaves the game.
  interp.SetPlayMode(kPlayDemo);
  interp.EndDemoByCommand();
  EXPECT_EQ(host.left, 1);
  EXPECT_EQ(interp.PlayMode(), kPlayNormal);
}

TEST_F(Interpreter, DemoSectionReturningIntoAnotherFile) {
  AddScript("title.txt", "[after]<Mov s,1><KW>\n");
  interp.SetPlayMode(kPlayMusicRoom);
  Start("main.txt", "<DemoRun title.txt,after><DemoEnd><Mov r,1><KW>\n");
  EXPECT_EQ(interp.Script().Name(), "title.txt");
  EXPECT_EQ(Var("s"), 1);
  EXPECT_EQ(Var("r"), 0);
  EXPECT_EQ(interp.PlayMode(), kPlayMusicRoom);
  EXPECT_EQ(Var("g_scene_mode"), 1);
  // DemoEnd without a demo section changes nothing.
  interp.DemoEnd();
  EXPECT_EQ(interp.PlayMode(), kPlayMusicRoom);
}

TEST_F(Interpreter, PlayModesSetTheSceneVariables) {
  interp.SetPlayMode(kPlaySceneList);
  EXPECT_EQ(Var("g_scene_mode"), 1);
  EXPECT_EQ(Var("g_scene_page"), 3);
  EXPECT_EQ(Var("g_scene_no"), 4);
  interp.SetPlayMode(kPlayMap);  // no variable changes
  EXPECT_EQ(Var("g_scene_page"), 3);
  EXPECT_EQ(interp.PlayMode(), kPlayMap);
  interp.SetPlayMode(kPlayGallery);
  EXPECT_EQ(Var("g_scene_mode"), 0);
  EXPECT_EQ(Var("g_scene_page"), 0);
}

TEST_F(Interpreter, SceneTitleAndDate) {
  Start("main.txt", "<SceneSet 第一話><Mov DATE,4月2日><Add DATE,x><KW>\n");
  EXPECT_EQ(host.titles, (std::vector<std::string>{"第一話|none", "第一話|4月2日"}));  // Add does not refresh
  interp.SetSceneTitle(std::string(70, 't'));
  EXPECT_EQ(interp.SceneTitle(), std::string(63, 't'));
}

TEST_F(Interpreter, WebJumpOpensOnlySafeAddresses) {
  Start("main.txt",
        "<WebJump example.com/page?a=1>"
        "<WebJump -x>"
        "<WebJump a b>"
        "<WebJump \x1b[31m>"
        "<WebJump>"
        "<WebJump ex&echo.com;rm>"
        "<KW>\n");
  EXPECT_EQ(host.opened, (std::vector<std::string>{"http://example.com/page?a=1", "http://ex&echo.com;rm"}));
  EXPECT_EQ(host.errors.size(), 4u);
}

TEST_F(Interpreter, StepCodesOfRegisteredCommands) {
  // A family registering a command that opens a screen: skip and auto go off and the script stops.
  std::vector<std::string> calls;
  interp.Commands().Register("SltRun", [&](const TagArguments&) { return kStepScreen; });
  interp.Commands().Register("WinPos", [&](const TagArguments& a) {
    calls.push_back(std::string(a[0]) + "," + std::string(a[1]));
    return kStepWindowSetting;
  });
  interp.Commands().Register("ImageMovieLoad", [&](const TagArguments&) { return kStepMovie; });
  host.skip = true;
  Start("main.txt", "<WinPos 10, 20><SltRun><Mov a,1><ImageMovieLoad m.mpg><Mov b,1><KW>\n");
  EXPECT_EQ(calls, std::vector<std::string>{"10,20"});
  EXPECT_FALSE(host.skip);
  EXPECT_EQ(Var("a"), 0);
  interp.StepScript();
  EXPECT_EQ(Var("a"), 1);
  EXPECT_TRUE(interp.MovieRunning());
  EXPECT_EQ(Var("b"), 0);
}

}  // namespace
}  // namespace script

namespace script {
namespace {

// A clock that moves on by one millisecond every time it is read: the time a frame has spent grows with
// the work done, as it does on the real clock.
class BusyClock final : public platform::Clock {
 public:
  uint32_t Now() override { return now_++; }
  void Sleep(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_ = 5000;
};

TEST_F(Interpreter, AFrameOfScriptIsBoundedByTimeAndGoesOnInTheNext) {
  // A loop through 1000 labels that never waits.
  std::string text = "[top]";
  for (int i = 0; i < 1000; ++i) text += "<Inc n><Jump l" + std::to_string(i) + ">[l" + std::to_string(i) + "]";
  text += "<Mov n,0><Jump top>\n";
  BusyClock busy;
  platform::SetClock(&busy);
  AddScript("main.txt", text);
  ASSERT_EQ(interp.LoadScript("main.txt"), 1);
  interp.SetReadPosition(0);
  interp.StepScript();
  const int first = Var("n");
  // The clock is looked at every kSegmentsPerClockLook segments, one millisecond each look.
  EXPECT_GT(first, 0);
  EXPECT_LE(first, static_cast<int>(CInterpreter::kStepMilliseconds + 1) * CInterpreter::kSegmentsPerClockLook);
  interp.StepScript();
  EXPECT_NE(Var("n"), first);  // it went on where it stopped
  platform::SetClock(&clock);
  // On a clock that stands still only the segment bound holds.
  interp.StepScript();
  EXPECT_FALSE(interp.KeyWaiting());
}

TEST_F(Interpreter, ScriptsLeftByAJumpAreKeptForTheJumpBack) {
  // A JumpR ping-pong between two files reads each of them once, however often it goes back and forth.
  AddScript("b.txt", "[there]<Inc n><Return>\n");
  Start("main.txt", "[top]<If out,(n>=200)><JumpR b.txt,there><Jump top>[out]<KW>\n");
  EXPECT_EQ(Var("n"), 200);
  EXPECT_TRUE(interp.KeyWaiting());
  EXPECT_EQ(files.loads(), 2);
  // A new story reads afresh.
  interp.ResetScript();
  ASSERT_EQ(interp.LoadScript("main.txt"), 1);
  EXPECT_EQ(files.loads(), 3);
}

TEST(LoadedScriptLabels, TheIndexFindsWhatTheComparisonFinds) {
  LoadedScript script;
  std::string text =
      "[Start]a[\x83\x41"
      "b]c[start]d[" +
      std::string(70, 'L') + "]e";
  script.Assign("x.txt", std::vector<char>(text.begin(), text.end()));
  EXPECT_EQ(script.FindLabel("START"), 7);  // the first of two labels equal without regard to case
  EXPECT_EQ(script.FindLabel("\x83\x41"
                             "b"),
            13);
  EXPECT_EQ(script.FindLabel("\x83\x61"
                             "b"),
            -1);  // a trail byte is compared exactly
  EXPECT_EQ(script.FindLabel(std::string(64, 'l') + "anything after the 64th byte"), 94);
  EXPECT_EQ(script.FindLabel(std::string("start\0junk", 10)), 7);
  EXPECT_EQ(script.FindLabel("missing"), -1);
}

}  // namespace
}  // namespace script
