/*
 * Exercises the platform's Win32-style windows, message queue and message boxes on the headless
 * backend, with no real desktop. The fixture creates one window whose procedure notes every
 * message before passing it to DefWindowProc, so tests can compare the exact order of messages.
 * Posted messages wait in the queue until PeekMessage takes them, while sent ones reach the
 * procedure at once.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/shell.h"

namespace {

using namespace platform;

// The window procedure is a plain function and cannot capture the fixture, so it finds the running
// test's list here.
std::vector<uint32_t>* g_seen = nullptr;

LRESULT RecordingProc(WindowHandle w, uint32_t message, WPARAM wp, LPARAM lp) {
  if (g_seen) g_seen->push_back(message);
  return DefWindowProc(w, message, wp, lp);
}

class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitBackend(HeadlessBackend()));
    // Must come before CreateWindow, which already sends WM_NCCREATE and WM_CREATE.
    g_seen = &seen;
    WindowCreateParams p;
    p.title = "タイトル";
    p.proc = &RecordingProc;
    window = CreateWindow(p);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // The backend goes first, so a message sent during shutdown still finds a live list.
    ShutdownBackend();
    g_seen = nullptr;
  }
  std::vector<uint32_t> seen;
  WindowHandle window = nullptr;
};

TEST_F(HeadlessWindow, CreationSendsNcCreateAndCreate) {
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(GetWindowText(window), "タイトル");
}

// Moves merge only when next to each other: (1,1) gives way to (2,2), but the key press keeps
// (3,3) apart. That leaves move, key, move and the quit, four in all. The first peek does not
// remove anything.
TEST_F(HeadlessWindow, QueuePeeksFetchesOneAtATimeAndCoalescesMoves) {
  PostMessage(window, WM_MOUSEMOVE, 0, MakeLParam(1, 1));
  PostMessage(window, WM_MOUSEMOVE, 0, MakeLParam(2, 2));
  PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
  PostMessage(window, WM_MOUSEMOVE, 0, MakeLParam(3, 3));
  PostQuitMessage(0);
  Msg m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, false));
  EXPECT_EQ(PendingMessageCount(), 4u);  // three messages and the quit
  std::vector<std::pair<uint32_t, int>> got;
  while (PeekMessage(&m, nullptr, 0, 0, true)) {
    got.push_back({m.message, GetXLParam(m.lparam)});
    if (m.message == WM_QUIT) break;
  }
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int>>{
                     {WM_MOUSEMOVE, 2}, {WM_KEYDOWN, 0}, {WM_MOUSEMOVE, 3}, {WM_QUIT, 0}}));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, true));
}

TEST_F(HeadlessWindow, FilteredRemovalLeavesOtherMessages) {
  PostMessage(window, WM_KEYDOWN, VK_SPACE, 0);
  PostMessage(window, WM_LBUTTONUP, 0, 0);
  PostMessage(window, WM_MOUSEWHEEL, 0, 0);
  Msg m;
  // Equal lower and upper bounds select a single message number.
  while (PeekMessage(&m, window, WM_KEYDOWN, WM_KEYDOWN, true)) {}
  while (PeekMessage(&m, window, WM_LBUTTONUP, WM_LBUTTONUP, true)) {}
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.message, WM_MOUSEWHEEL);
}

// The default procedure drives the whole chain: SC_CLOSE leads to WM_CLOSE, which destroys the
// window.
TEST_F(HeadlessWindow, CloseBoxByDefaultDestroysThroughWmClose) {
  SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(HeadlessWindow, PropertiesAndGeometry) {
  int marker = 0;
  SetProp(window, "ZEK_CLASS", &marker);
  EXPECT_EQ(GetProp(window, "ZEK_CLASS"), &marker);
  RemoveProp(window, "ZEK_CLASS");
  EXPECT_EQ(GetProp(window, "ZEK_CLASS"), nullptr);
  SetClientSize(window, 1024, 768);
  int w = 0, h = 0;
  GetClientSize(window, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

// Each half is 16 bits and must be sign-extended when read: -5 is stored as 0xFFFB.
TEST(Messages, SignedCoordinatesAndWheelDelta) {
  EXPECT_EQ(GetXLParam(MakeLParam(-5, 700)), -5);
  EXPECT_EQ(GetYLParam(MakeLParam(-5, 700)), 700);
  EXPECT_EQ(GetWheelDelta(MakeWParam(0, -120)), -120);
  EXPECT_EQ(LoWord(MakeWParam(MK_LBUTTON, 120)), MK_LBUTTON);
  EXPECT_STREQ(MessageName(WM_LBUTTONUP), "WM_LBUTTONUP");
}

TEST(MessageBoxes, HeadlessAnswersFromTheTestOrTheDefaultButton) {
  ASSERT_TRUE(InitBackend(HeadlessBackend()));
  // The history outlasts a single box, and the count of 3 below relies on an empty start.
  ClearMessageBoxHistory();
  EXPECT_EQ(MessageBox(nullptr, "本文", "題", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "本文", "題", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // A queued answer takes precedence over the default button, which would be Yes here.
  QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "本文", "題", MB_YESNOCANCEL), IDCANCEL);
  ASSERT_EQ(MessageBoxHistory().size(), 3u);
  EXPECT_EQ(MessageBoxHistory()[2].text, "本文");
  EXPECT_EQ(MessageBoxHistory()[2].answer, IDCANCEL);
}

}  // namespace
