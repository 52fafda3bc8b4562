/*
 * Runs the real application on the headless backend and checks how window messages turn into input
 * slots, quit questions and display changes. A test passes RunGame a hook that is called with the
 * frame number before each frame; the hook sends or posts messages from inside the loop, and
 * results are checked there or after Run has returned. AppTest first writes a small game folder,
 * then opens the application, then attaches test doubles for input, story and quit dialog, which
 * record the calls they get. A test of the application's own key map has to detach the input
 * recorder before it runs the game.
 */
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/game_task.h"
#include "core/mouse.h"
#include "game_folder.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// One OnInput call: down is 1 for a press and 0 for a release. The defaulted equality lets a test
// compare a whole sequence, order included.
struct RecordedInput {
  int slot;
  int down;
  bool operator==(const RecordedInput&) const = default;
};

// Takes the slots instead of acting on them, so the commands in kKeyMap have no effect while it is
// attached.
class Recorder : public CInputDispatch {
 public:
  void OnInput(int slot, int down) override { inputs.push_back({slot, down}); }
  std::vector<RecordedInput> inputs;
};

// The application asks this about the state of the story. A test sets running, wheel, choice and
// mode by hand; the counters show which notifications arrived and how often.
class Story : public CStoryLink {
 public:
  bool IsGameMainRunning() const override { return running; }
  bool IsWheelEnabled() const override { return wheel; }
  bool IsChoiceShown() const override { return choice; }
  int PlayMode() const override { return mode; }
  bool HoldToSkipSetting() const override { return false; }
  bool IsDemoSectionActive() const override { return false; }
  void SkipHold(int) override {}
  void EndDemoByCommand() override {}
  bool PerformCommand(int) override { return false; }
  void PrepareAtStartup() override {}
  bool StartGame(std::string_view) override { return true; }
  void StopAutoModes() override { ++auto_stops; }
  void OnDeactivated() override { ++deactivations; }
  void ReturnToTitle() override {}
  void AtExit() override { ++exits; }
  void Release() override {}
  bool running = false, wheel = false, choice = false;
  int mode = 0, auto_stops = 0, deactivations = 0, exits = 0;
};

// Answers late, as a player would: Ask only opens the dialog and returns 1, and the result comes
// in a later frame through Close. With refuse set, Ask returns 0 and the dialog stays shut, but
// the kind is still recorded.
class Dialog : public CQuitDialog {
 public:
  int Ask(int kind) override {
    kinds.push_back(kind);
    if (refuse) return 0;
    open = true;
    return 1;
  }
  bool IsOpen() const override { return open; }
  // The player answers: closes the dialog with a result.
  void Close(int result) {
    open = false;
    SetResult(result);
  }
  std::vector<int> kinds;
  bool open = false, refuse = false;
};

// Writes the five archives of a minimal game into `folder`; system.arc holds `key_map` as "system2.lib"
// (scrambled as the game stores it) unless it is empty.
void WriteGame(const std::string& folder, const std::string& key_map) {
  for (const char* name : {"msg.arc", "gra.arc", "snd.arc", "dat.arc", "system.arc"}) {
    bool system = std::string(name) == "system.arc";
    CArchiveWriter writer(system ? "gromp" : "brask", true);
    std::string error;
    // This entry goes into all five archives, so none is empty even without a key map. A failing
    // ASSERT leaves WriteGame only; the caller goes on.
    ASSERT_TRUE(writer.Add("readme.txt", {'h', 'i'}, &error)) << error;
    // The button set is written together with the key map, so an empty key_map leaves out both
    // system2.lib and system1.lib.
    if (system && !key_map.empty()) {
      std::vector<uint8_t> lib(key_map.begin(), key_map.end());
      // Works in place, hence the copy taken from the const string.
      ScrambleData(lib.data(), lib.size(), 0x51);
      ASSERT_TRUE(writer.Add("system2.lib", lib, &error)) << error;
      // A button set without buttons.
      std::string set = "t\r\nt\r\n□画像定義終了\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n□定義終了\r\n";
      std::vector<uint8_t> buttons(set.begin(), set.end());
      ScrambleData(buttons.data(), buttons.size(), 0x51);
      ASSERT_TRUE(writer.Add("system1.lib", buttons, &error)) << error;
    }
    ASSERT_TRUE(writer.WriteFile(folder + "/" + name, &error)) << error;
  }
}

// Slot 20 is F5, slot 28 the S key, slot 2 the left button.
const char* const kKeyMap =
    "slot,command\r\n"
    "0,\r\n1,\r\n2,決定\r\n3,\r\n4,\r\n5,\r\n6,\r\n7,\r\n8,\r\n9,\r\n10,\r\n11,\r\n12,\r\n"
    "13,\r\n14,\r\n15,\r\n16,\r\n17,\r\n18,\r\n19,\r\n20,画面変更\r\n21,\r\n22,\r\n23,\r\n24,\r\n"
    "25,\r\n26,\r\n27,\r\n28,最小化\r\n";

// A game application on the headless backend whose frame loop runs `script` before each frame.
class AppTest : public AppOverFolder {
 protected:
  // The desktop size is a parameter so that a derived fixture can run the same game on a smaller
  // screen.
  explicit AppTest(HeadlessDesktop desktop = {}) : AppOverFolder(desktop) {}
  void SetUp() override {
    AppOverFolder::SetUp();
    WriteGame(dir.path(), kKeyMap);
    OpenApp();
    // A fatal failure inside OpenApp ends only that call, so SetUp must stop by itself before it
    // uses app.
    if (HasFatalFailure()) return;
    // The doubles belong to the fixture, not to the application. A test that calls TearDown and
    // SetUp again keeps what they have recorded so far.
    app->SetInputDispatch(&input);
    app->SetStoryLink(&story);
    app->SetQuitDialog(&dialog);
    app->SetStartAtStory(true);  // no title screen in these games
  }
  // Runs the game; the hook sees every frame number and may stop the run by returning false. The run is
  // cut off after `limit` frames.
  void RunGame(std::function<bool(uint64_t)> hook, uint64_t limit = 200) {
    // The limit is tested before the hook is called: with 200 the hook sees frames 0 to 199, and a
    // test whose own end never comes still finishes.
    app->SetFrameHook([hook, limit](uint64_t f) { return f < limit && hook(f); });
    app->Run(CZEKApp::RunOptions{});
  }
  WindowHandle Handle() { return app->Window().Handle(); }
  // SendMessage runs the window procedure at once and returns its result, so the effect can be
  // checked on the next line. Tests of the message queue use PostMessage instead.
  LRESULT Send(uint32_t message, WPARAM wp = 0, LPARAM lp = 0) { return SendMessage(Handle(), message, wp, lp); }

  Recorder input;
  Story story;
  Dialog dialog;
};

// Keys without a slot must give -1. The function keys listed fit 16 + (vk - VK_F1): F5 gives 16 +
// 4 = 20 and F12 gives 16 + 11 = 27.
TEST(KeyTable, VirtualKeysToInputSlots) {
  struct Case {
    uint32_t vk;
    int slot;
  } cases[] = {{VK_BACK, 8},   {VK_RETURN, 4}, {VK_SHIFT, 7}, {VK_CONTROL, 6}, {VK_ESCAPE, 15}, {VK_SPACE, 5},
               {VK_PRIOR, 13}, {VK_NEXT, 14},  {VK_END, 12},  {VK_HOME, 11},   {VK_INSERT, 10}, {VK_DELETE, 9},
               {'L', 29},      {'O', 30},      {'S', 28},     {VK_F1, 16},     {VK_F12, 27},    {VK_F1 + 4, 20},
               {'A', -1},      {VK_LEFT, -1},  {VK_MENU, -1}, {VK_TAB, -1}};
  for (const Case& c : cases) EXPECT_EQ(CGameApp::KeySlot(c.vk), c.slot) << "vk " << c.vk;
}

TEST_F(AppTest, WindowTitleSizeAndReceiverOrder) {
  RunGame([&](uint64_t) {
    EXPECT_EQ(GetWindowText(Handle()), "Ferrowind体験版");
    int w = 0, h = 0;
    GetClientSize(Handle(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_TRUE(IsWindowVisible(Handle()));
    std::vector<std::string> names;
    // The names are compared as one list, so an added, missing or moved receiver fails the test.
    for (CMessageReceiver* r : app->Window().Receivers().Receivers()) names.push_back(r->ReceiverName());
    EXPECT_EQ(names,
              (std::vector<std::string>{"CZEKWindow", "CZEKApp", "CDirectDrawManager", "CDraw", "CDirectDrawSurface",
                                        "CSoundManager", "CMouse", "CPanicManager", "CSystemButtonManager"}));
    EXPECT_TRUE(MessageBoxHistory().empty());
    EXPECT_EQ(CZEKWindow::FromHandle(Handle()), &app->Window());
    return false;
  });
  int w = 0, h = 0;
  app->GetLogicalSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);  // from the wide height
  EXPECT_EQ(app->HorizontalOffset(), 128);
  // The window is gone once Run has returned. Checks on the window therefore sit in the hook,
  // while the application's own sizes can still be read afterwards.
  EXPECT_FALSE(IsWindow(Handle()));
}

// Return gives slot 4, the left button 2, the right button 3 and the middle button 9, the slot
// that KeySlot also gives the Delete key. The Q key leaves no entry in the list.
TEST_F(AppTest, KeysButtonsAndMiddleButtonBecomeInputSlots) {
  RunGame([&](uint64_t) {
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), 0);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), 0);  // auto-repeat passes on like the first
    Send(WM_KEYUP, VK_RETURN);
    Send(WM_KEYDOWN, 'Q');  // ignored key
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    Send(WM_RBUTTONDOWN);
    Send(WM_RBUTTONUP);
    Send(WM_MBUTTONDOWN);
    Send(WM_MBUTTONUP);
    return false;
  });
  EXPECT_EQ(input.inputs,
            (std::vector<RecordedInput>{{4, 1}, {4, 1}, {4, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}, {9, 1}, {9, 0}}));
}

// A press or release drops the key presses and releases queued behind it; a press keeps the first queued
// release of its own button, the end of the same click when it came quicker than a frame.
TEST_F(AppTest, ButtonMessagesDiscardQueuedKeysAndReleasesButAPressKeepsItsOwnRelease) {
  // The expected queues fix the order as well. In the first case WM_LBUTTONUP was queued ahead of
  // WM_KEYUP but ends up behind it, so the kept release moves to the tail. Key releases stay
  // wherever they were queued.
  struct Case {
    const char* what;
    uint32_t sent;
    std::vector<uint32_t> queued, left;
  } cases[] = {
      {"a left press keeps its release",
       WM_LBUTTONDOWN,
       {WM_KEYDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONUP, WM_KEYUP},
       {WM_MOUSEMOVE, WM_KEYUP, WM_LBUTTONUP}},
      {"a burst of left clicks leaves one release",
       WM_LBUTTONDOWN,
       {WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"a right press keeps its own release only", WM_RBUTTONDOWN, {WM_LBUTTONUP, WM_RBUTTONUP}, {WM_RBUTTONUP}},
      {"a release keeps nothing", WM_LBUTTONUP, {WM_KEYDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_KEYUP}, {WM_KEYUP}},
      {"a press with nothing queued", WM_LBUTTONDOWN, {WM_MOUSEMOVE}, {WM_MOUSEMOVE}},
  };
  RunGame([&](uint64_t) {
    for (const Case& c : cases) {
      // The queue must be filled before the send, because the sent message is handled at once and
      // acts on what is waiting. Reading the rest with removal leaves an empty queue for the next
      // case.
      for (uint32_t message : c.queued) PostMessage(Handle(), message, 0, 0);
      Send(c.sent);
      std::vector<uint32_t> left;
      Msg m;
      while (PeekMessage(&m, nullptr, 0, 0, true)) left.push_back(m.message);
      EXPECT_EQ(left, c.left) << c.what;
    }
    return false;
  });
}

// Turning down gives a release of slot 4, like letting go of Return, and turning up a release of
// slot 0. Both need the wheel setting and a running story; otherwise the result is 0 and no input
// is made.
TEST_F(AppTest, WheelRule) {
  struct Case {
    bool wheel, running, choice;
    int delta;
    LRESULT result;
    std::vector<RecordedInput> inputs;
  } cases[] = {
      {true, true, false, -120, 1, {{4, 0}}}, {true, true, false, 120, 1, {{0, 0}}},
      {true, true, true, -120, 1, {}},  // a choice holds back the advance, the message still ends
      {true, true, true, 120, 1, {{0, 0}}},   {false, true, false, -120, 0, {}},
      {true, false, false, -120, 0, {}},
  };
  RunGame([&](uint64_t) {
    for (const Case& c : cases) {
      story.wheel = c.wheel;
      story.running = c.running;
      story.choice = c.choice;
      input.inputs.clear();
      // WM_MOUSEWHEEL carries its delta in the high word of wParam, so the low word is 0 here.
      EXPECT_EQ(Send(WM_MOUSEWHEEL, MakeWParam(0, c.delta)), c.result);
      EXPECT_EQ(input.inputs, c.inputs) << c.wheel << c.running << c.choice << c.delta;
    }
    return false;
  });
}

TEST_F(AppTest, CloseBoxAsksAndQuitsOnlyAfterTheDialogClosed) {
  int quit_frame = -1;
  // The hook returns true throughout, so only the confirmed quit can end the run early. Without it
  // quit_frame would be 199, the last frame below the limit.
  RunGame([&](uint64_t f) {
    if (f == 1) {
      story.running = true;
      story.mode = 3;
      EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE), 1);
      EXPECT_TRUE(IsWindow(Handle()));  // never destroyed directly
      EXPECT_EQ(dialog.kinds, (std::vector<int>{1}));
      EXPECT_EQ(story.auto_stops, 1);
      EXPECT_EQ(app->RequestQuit(1), 0);  // the dialog is open: ignored
      EXPECT_EQ(dialog.kinds.size(), 1u);
    }
    if (f == 5) dialog.Close(0);  // "no": the game goes on
    // The "no" was given in frame 5; by now the loop has had frames to notice the closed dialog
    // and drop the request.
    if (f == 8) {
      EXPECT_EQ(app->QuitRequested(), 0);
      Send(WM_SYSCOMMAND, SC_CLOSE);  // asks again
      EXPECT_EQ(dialog.kinds.size(), 2u);
    }
    if (f == 10) dialog.Close(1);
    quit_frame = static_cast<int>(f);
    return true;
  });
  EXPECT_EQ(quit_frame, 10);  // the loop left after the frame in which the dialog closed with "quit"
  EXPECT_EQ(story.exits, 1);
}

// A refused question opens no dialog, so no later answer can clear the request. It has to be 0 by
// the next frame, or a new attempt to close could be ignored.
TEST_F(AppTest, RefusedConfirmationClearsTheRequest) {
  dialog.refuse = true;
  RunGame([&](uint64_t f) {
    if (f == 0) Send(WM_SYSCOMMAND, SC_CLOSE);
    if (f == 1) {
      EXPECT_EQ(app->QuitRequested(), 0);
    }
    return f < 3;
  });
  // The false returned for frame 3 stops the run before that frame is counted, which leaves frames
  // 0, 1 and 2.
  EXPECT_EQ(app->FrameCount(), 3u);
}

// While the panic screen shows, the close box brings up a message box in place of the quit dialog.
// Only "no" quits; "yes" and "cancel" let the game run on, which is seen by the hook reaching
// frame 3.
TEST_F(AppTest, CloseBoxDuringThePanicScreenAsksTheEditorQuestion) {
  struct Case {
    int answer;
    bool quits;
  } cases[] = {{IDNO, true}, {IDYES, false}, {IDCANCEL, false}};
  for (const Case& c : cases) {
    app->Screens().SetPanicShowing(true);
    dialog.SetResult(0);
    ClearMessageBoxHistory();
    // The box is answered from this queue while the close message is being handled, so the answer
    // must be there before the run starts.
    QueueMessageBoxAnswer(c.answer);
    bool ran_on = false;
    RunGame([&](uint64_t f) {
      if (f == 0) Send(WM_SYSCOMMAND, SC_CLOSE);
      if (f == 3) {
        ran_on = true;
        return false;
      }
      return true;
    });
    EXPECT_EQ(ran_on, !c.quits) << c.answer;
    ASSERT_EQ(MessageBoxHistory().size(), 1u);
    EXPECT_EQ(MessageBoxHistory()[0].caption, "メモ帳");
    EXPECT_EQ(MessageBoxHistory()[0].text, "ファイル 無題 の内容は変更されています。\r\n変更を保存しますか?");
    // Nothing clears kinds between the cases, so this also covers the cases before.
    EXPECT_TRUE(dialog.kinds.empty());
    TearDown();  // a fresh application for the next case
    SetUp();
  }
}

// The quit message is posted in the hook of frame 2, and that frame no longer counts: frames 0 and
// 1 make 2. The exit step runs although no dialog was asked.
TEST_F(AppTest, QuitMessageEndsTheLoopAndStillRunsTheExitStep) {
  RunGame([&](uint64_t f) {
    if (f == 2) PostQuitMessage(0);
    return true;
  });
  EXPECT_EQ(app->FrameCount(), 2u);
  EXPECT_EQ(story.exits, 1);
}

TEST_F(AppTest, OneMessagePerFrame) {
  std::vector<size_t> pending;
  RunGame([&](uint64_t f) {
    // The hook runs before the loop takes its message, so frame 0 still counts all 3 and later
    // frames 2, 1 and 0. Work that posts several messages needs as many frames to finish.
    if (f == 0)
      for (int i = 0; i < 3; ++i) PostMessage(Handle(), WM_KEYDOWN, VK_SPACE, 0);
    pending.push_back(PendingMessageCount());
    return f < 4;
  });
  EXPECT_EQ(pending, (std::vector<size_t>{3, 2, 1, 0, 0}));
}

TEST_F(AppTest, FramesArePacedAtThirtyPerSecond) {
  std::vector<uint32_t> times;
  RunGame([&](uint64_t f) {
    times.push_back(GetTickCount());
    return f < 7;
  });
  std::vector<uint32_t> budgets;
  // A thirtieth of a second is 33.33 ms, so the fraction is carried over: 33 + 33 + 34 = 100 ms
  // for three frames. The gap after frame 0 is left out, and the eight recorded times give six
  // budgets.
  for (size_t i = 2; i < times.size(); ++i) budgets.push_back(times[i] - times[i - 1]);
  EXPECT_EQ(budgets, (std::vector<uint32_t>{33, 33, 34, 33, 33, 34}));
}

TEST_F(AppTest, DeactivationAndMenuCommands) {
  RunGame([&](uint64_t) {
    // Only the message with wParam 0, the loss of activation, may reach the story, so the count
    // below is 1 and not 2.
    Send(WM_ACTIVATEAPP, 1);
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 1);
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    Send(WM_COMMAND, CGameApp::kCommandShowDataPath);
    return false;
  });
  EXPECT_EQ(story.deactivations, 1);
  ASSERT_EQ(MessageBoxHistory().size(), 1u);
  EXPECT_EQ(MessageBoxHistory()[0].caption, "パス");
  EXPECT_EQ(MessageBoxHistory()[0].text, app->DataFolder());
}

// The button release is sent in the hook of frame 1 and is visible in the task by the hook of
// frame 2. The recorder gets the same release, so neither takes it from the other.
TEST_F(AppTest, GameTasksSeeDecidedInputBehindTheApplication) {
  class Screen : public CGameTask {};
  Screen screen;
  RunGame([&](uint64_t f) {
    if (f == 0) screen.Start(0x80000000u);
    if (f == 1) Send(WM_LBUTTONUP);
    if (f == 2) {
      EXPECT_EQ(screen.decided1_, 1);
      // The screen is a local of this test and is destroyed before the fixture closes the
      // application, so it is ended here.
      screen.Finish();
    }
    return f < 4;
  });
  EXPECT_EQ(input.inputs, (std::vector<RecordedInput>{{2, 0}}));
}

TEST_F(AppTest, TheFullScreenStartOptionHoldsFromTheFirstFrame) {
  // Set after the application was opened but before Run, so the hook of frame 0 must already find
  // full screen on.
  app->SetStartFullscreen(true);
  RunGame([&](uint64_t f) {
    EXPECT_EQ(app->Display().IsFullscreen(), 1) << "frame " << f;
    return f < 2;
  });
}

TEST_F(AppTest, KeyMapFromTheSystemArchiveDrivesTheDispatcher) {
  // Without the recorder the slots go through the key map read from system.arc: slot 20 switches
  // the screen and slot 28 minimizes the window.
  app->SetInputDispatch(nullptr);
  RunGame([&](uint64_t f) {
    if (f == 0) {
      Send(WM_KEYDOWN, VK_F1 + 4);
      EXPECT_EQ(app->Display().IsFullscreen(), 0);  // commands act on release
      Send(WM_KEYUP, VK_F1 + 4);
      EXPECT_EQ(app->Display().IsFullscreen(), 1);
      Send(WM_KEYUP, VK_F1 + 4);
      EXPECT_EQ(app->Display().IsFullscreen(), 0);
      // A release without a press is enough. Minimizing hides the window and also counts as a
      // deactivation for the story.
      Send(WM_KEYUP, 'S');
      EXPECT_FALSE(IsWindowVisible(Handle()));
      EXPECT_EQ(story.deactivations, 1);
    }
    return f < 1;
  });
  EXPECT_EQ(app->KeyMap().CodeOf(2), kCmdDecide);
}

// A desktop exactly as wide as the game: leaving full screen switches it on again, but not at the end.
class AppOnANarrowDesktop : public AppTest {
 protected:
  // 1024 by 768 is also the client size of the game window, so nothing is left over for it to
  // stand in.
  AppOnANarrowDesktop() : AppTest({1024, 768}) {}
};

TEST_F(AppOnANarrowDesktop, QuittingAfterFullScreenEndsInTheWindow) {
  app->SetInputDispatch(nullptr);
  RunGame([&](uint64_t f) {
    if (f == 0) {
      Send(WM_KEYUP, VK_F1 + 4);
      EXPECT_EQ(app->Display().IsFullscreen(), 1);
      Send(WM_KEYUP, VK_F1 + 4);
      EXPECT_EQ(app->Display().IsFullscreen(), 1);  // there is no room for the window
      Send(WM_SYSCOMMAND, SC_CLOSE);
    }
    return f < 20;
  });
  // The display's own state and the presenter's are checked separately, as both must be back in
  // the window when the run ends.
  EXPECT_EQ(app->Display().IsFullscreen(), 0);
  EXPECT_FALSE(app->Display().Presenter().IsFullscreen());
  EXPECT_FALSE(IsWindow(Handle()));
}

TEST_F(AppTest, MissingKeyMapIsReportedAndTheStartGoesOn) {
  // SetUp has already written a complete game and opened the application. Replacing the archives
  // still works here because the layout files are read when Run starts.
  WriteGame(dir.path(), "");
  RunGame([&](uint64_t f) { return f < 2; });
  // Both layout files are missing: each is said once, and the start goes on.
  ASSERT_EQ(MessageBoxHistory().size(), 2u);
  EXPECT_EQ(MessageBoxHistory()[0].text, "system2.lib がありません。");
  EXPECT_EQ(MessageBoxHistory()[0].caption, "ERROR");
  EXPECT_EQ(MessageBoxHistory()[1].text, "system1.lib がありません。");
  EXPECT_EQ(MessageBoxHistory()[1].caption, "ERROR");
  EXPECT_EQ(app->FrameCount(), 2u);
  // Without a key map slot 2 has code 0, where the complete game gives kCmdDecide.
  EXPECT_EQ(app->KeyMap().CodeOf(2), 0);
}

// Uses no application: the test starts the backend itself, needs it before CreateWindow and shuts
// it down at the end. Messages are handed to the mouse object directly.
TEST(Mouse, CaptureSignedPositionsAndWideOffset) {
  ASSERT_TRUE(InitBackend(HeadlessBackend()));
  WindowCreateParams p;
  p.proc = &DefWindowProc;
  WindowHandle w = CreateWindow(p);
  CMouse mouse;
  mouse.OnMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 10));
  EXPECT_EQ(GetCapture(), w);
  // Capture keeps moves coming while the pointer is outside the window, so coordinates can be
  // negative. They are packed into 16 bits each, and -20 read as unsigned would come out as 65516.
  mouse.OnMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(-20, 900));
  int x = 0, y = 0;
  mouse.GetPosition(&x, &y);
  EXPECT_EQ(x, -20);
  EXPECT_EQ(y, 900);
  EXPECT_EQ(mouse.key_state_, MK_LBUTTON);
  mouse.OnMessage(w, WM_LBUTTONUP, 0, MakeLParam(-20, 900));  // released outside the window
  EXPECT_EQ(mouse.left_down_, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  mouse.SetHorizontalOffset(128);
  // The offset is taken off the window's x: 128 - 128 = 0.
  mouse.OnMessage(w, WM_MOUSEMOVE, 0, MakeLParam(128, 5));
  mouse.GetPosition(&x, &y);
  EXPECT_EQ(x, 0);
  ShutdownBackend();
}

}  // namespace
