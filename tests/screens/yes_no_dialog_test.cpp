/*
 * Runs the Yes/No dialog frame by frame against a headless backend and a plain grey screen.
 * Messages go to the mouse and the dialog directly, while the task list drives the fades. Ask
 * opens the dialog, input settles the answer, and the dialog counts as open until its fade-out has
 * ended.
 */
#include "screens/yes_no_dialog.h"

#include <gtest/gtest.h>

#include "core/mouse.h"
#include "core/receiver.h"
#include "core/task.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "story/settings_block.h"

namespace {

using namespace platform;

class YesNoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitBackend(Backend::Headless));
    CGameTask::Bind(&tasks, &receivers);
    ASSERT_EQ(screen.Create(1024, 768), 0);
    screen.Clear(200, 200, 200);
  }
  void TearDown() override {
    // Undoes SetUp backwards, so the dialog is destroyed while both lists are still bound and the
    // backend is up.
    dialog.reset();
    CGameTask::Bind(nullptr, nullptr);
    ShutdownBackend();
  }
  CYesNoManager& Dialog() {
    // Created on first use, which must come after SetUp has bound the lists.
    if (!dialog)
      dialog = std::make_unique<CYesNoManager>(CYesNoManager::Services{nullptr, &settings, [this] { return &screen; }});
    return *dialog;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      tasks.BeginFrame();
      tasks.RunAll(0);
      tasks.RunAll(1);
      tasks.EndFrame();
    }
  }
  void Send(uint32_t message, WPARAM wparam = 0, LPARAM lparam = 0) {
    // The mouse goes first, so the dialog sees the new position when it handles the same message.
    Mouse().OnMessage(nullptr, message, wparam, lparam);
    Dialog().OnMessage(nullptr, message, wparam, lparam);
  }
  // Packs y into the high and x into the low 16 bits, as Windows mouse messages do.
  void MoveTo(int x, int y) { Send(WM_MOUSEMOVE, 0, static_cast<LPARAM>((y << 16) | x)); }

  CTaskList tasks;
  CReceiverList receivers;
  CSettingsBlock settings;
  CDirectDrawSurface screen;
  std::unique_ptr<CYesNoManager> dialog;
};

TEST_F(YesNoTest, FadesInAnswersWithTheMouseAndFadesOut) {
  MoveTo(0, 0);
  ASSERT_EQ(Dialog().Ask(7), 1);
  EXPECT_TRUE(Dialog().IsOpen());
  EXPECT_EQ(Dialog().Ask(5), 0);  // one dialog at a time
  Frames(6);                      // fading in
  // The screen darkens to a quarter at most.
  EXPECT_LT(screen.PixelRow(10)[0], 200);
  MoveTo(378 + 136 + 10, 320 + 74 + 10);  // over no
  Frames(1);
  // Pointing alone already sets the answer; the click only confirms it.
  EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kNo);
  MoveTo(378 + 8 + 10, 320 + 74 + 10);  // over yes
  Send(WM_LBUTTONDOWN);
  Send(WM_LBUTTONUP);
  Frames(1);
  EXPECT_TRUE(Dialog().IsOpen());  // fading out
  Frames(7);
  EXPECT_FALSE(Dialog().IsOpen());
  EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kYes);
  EXPECT_FALSE(tasks.Contains(&Dialog()));
}

TEST_F(YesNoTest, KeysChooseEnterConfirmsAndEscAlwaysAnswersNo) {
  MoveTo(0, 0);
  // Enter before anything was chosen does nothing; a click outside both buttons neither.
  ASSERT_EQ(Dialog().Ask(2), 1);
  Frames(6);
  Send(WM_KEYUP, VK_RETURN);
  Send(WM_LBUTTONUP);
  // Longer than a whole fade-out, so a dialog that had wrongly begun to close would be gone by
  // now.
  Frames(10);
  EXPECT_TRUE(Dialog().IsOpen());
  Send(WM_KEYDOWN, VK_LEFT);
  Send(WM_KEYUP, VK_RETURN);
  Frames(10);
  EXPECT_FALSE(Dialog().IsOpen());
  EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kYes);
  // Esc with the mouse over yes answers no.
  MoveTo(378 + 8 + 10, 320 + 74 + 10);
  ASSERT_EQ(Dialog().Ask(0), 1);
  Frames(7);
  EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kYes);
  Send(WM_KEYUP, VK_ESCAPE);
  Frames(10);
  EXPECT_FALSE(Dialog().IsOpen());
  EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kNo);
}

TEST_F(YesNoTest, WithConfirmationsOffEveryKindIsYesAtOnce) {
  settings.SetInt(CSettingsBlock::kConfirmations, 0);
  for (int kind = 0; kind <= 9; ++kind) {
    // Clears the last round's yes, so each kind must set its own.
    Dialog().ClearAnswer();
    EXPECT_EQ(Dialog().Ask(kind), 1);
    EXPECT_FALSE(Dialog().IsOpen());
    EXPECT_EQ(Dialog().GetAnswer(), CYesNoManager::kYes);
  }
  EXPECT_STREQ(CYesNoManager::QuestionPicture(7), "Dialog_a.BMP");
  EXPECT_STREQ(CYesNoManager::QuestionPicture(5), "Dialog_c.BMP");
  EXPECT_EQ(CYesNoManager::QuestionPicture(9), nullptr);
}

}  // namespace
