/*
 * Runs a small task class through its whole life against a real task list and receiver list:
 * start, suspend, resume, finish and restart. The fixture binds both lists to the task class
 * before each test, so a started task lands in lists the test can inspect. Finishing or suspending
 * takes effect in steps: the task is marked at once, but the list and the receivers let go of it
 * later, so the order of calls and frames decides what each check sees.
 */
#include "core/game_task.h"

#include <gtest/gtest.h>

#include "platform/messages.h"

namespace {

using namespace platform;

class Screen : public CGameTask {
 public:
  Screen() {
    SetReceiverName("Screen");
    SetName("Screen::【テスト】");
    SetHandler(0, &Screen::Update);
  }
  void Update() { ++updates; }
  void OnChildDone() { ++completions; }
  int updates = 0;
  int completions = 0;
};

class GameTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { CGameTask::Bind(&tasks, &receivers); }
  // The bound lists are members of the fixture, so the binding is cleared before they are
  // destroyed.
  void TearDown() override { CGameTask::Bind(nullptr, nullptr); }
  void Frame() {
    tasks.BeginFrame();
    tasks.RunAll(0);
    tasks.RunAll(1);
    tasks.EndFrame();
  }
  CTaskList tasks;
  CReceiverList receivers;
};

TEST_F(GameTaskTest, StartRegistersReceiverAndInserts) {
  Screen s;
  // Both flags are raised first, so that the zero sum below shows Start clearing them.
  s.decided1_ = s.decided2_ = 1;
  EXPECT_EQ(s.Start(0x90000000u), 0);
  EXPECT_EQ(tasks.Contains(&s), 1);
  EXPECT_TRUE(receivers.IsRegistered(&s));
  EXPECT_FALSE(s.IsPersistent());
  EXPECT_EQ(s.SavedPriority(), 0x90000000u);
  EXPECT_EQ(s.decided1_ + s.decided2_, 0);
  // A second start is refused by the list but still overwrites the saved priority.
  EXPECT_EQ(s.Start(0xA0000000u), CTaskList::kAlreadyLinked);
  EXPECT_EQ(s.SavedPriority(), 0xA0000000u);
}

TEST_F(GameTaskTest, FinishCallsTheOwnerOnceAndWithdraws) {
  Screen owner, child;
  child.SetOwner(&owner);
  child.SetCompletion(&Screen::OnChildDone);
  child.Start(0x80000000u);
  child.decided2_ = 1;
  child.Finish();
  EXPECT_EQ(owner.completions, 1);
  EXPECT_EQ(child.GetOwner(), nullptr);
  EXPECT_FALSE(child.HasHandler(CGameTask::kCompletionEntry));
  EXPECT_EQ(child.decided2_, 0);
  EXPECT_TRUE(child.IsRemoved());
  Frame();
  EXPECT_EQ(child.updates, 0);  // killed: nothing runs
  EXPECT_EQ(tasks.Contains(&child), 0);
  EXPECT_TRUE(receivers.IsRegistered(&child));  // dropped at the end of the next dispatch
  receivers.Dispatch(nullptr, WM_NULL, 0, 0);
  EXPECT_FALSE(receivers.IsRegistered(&child));
  child.Finish();  // no owner any more: no second call
  EXPECT_EQ(owner.completions, 1);
}

TEST_F(GameTaskTest, SuspendAndResumeKeepThePriority) {
  Screen s;
  // The priority is given only here; the resume below passes none, so the task must return with
  // the saved value.
  s.Start(0x90000000u);
  s.SetSuspended(1);
  Frame();
  EXPECT_EQ(tasks.Contains(&s), 0);
  s.SetSuspended(0);
  EXPECT_EQ(tasks.Contains(&s), 1);
  EXPECT_EQ(s.Priority(), 0x90000000u);
  Frame();
  EXPECT_EQ(s.updates, 1);
}

TEST_F(GameTaskTest, StartingOrResumingATaskKilledThisFrameKeepsItRunning) {
  // A screen that closes and opens again (or steps aside and comes back) before the sweep stays listed.
  struct Case {
    const char* what;
    uint32_t again;
    bool resume;
  };
  for (const Case& c : {Case{"start, same priority", 0x50u, false}, Case{"start, new priority", 0x90u, false},
                        Case{"resume", 0x50u, true}}) {
    Screen s, other;
    other.Start(0x70);
    s.Start(0x50);
    // No frame runs between this and the restart, so the task is still linked but marked for
    // removal, and the next frame would drop it unless the restart takes the mark back.
    s.Finish();
    if (c.resume) {
      s.SetSuspended(1);
      s.SetSuspended(0);
    } else {
      EXPECT_EQ(s.Start(c.again), CTaskList::kInserted) << c.what;
    }
    Frame();
    EXPECT_TRUE(tasks.Contains(&s)) << c.what;
    EXPECT_EQ(s.updates, 1) << c.what;
    EXPECT_EQ(s.Priority(), c.again) << c.what;
    // With other at 0x70, a restart at 0x50 puts s directly before it, while 0x90 puts it behind.
    EXPECT_EQ(s.Next() == &other, c.again < 0x70) << c.what;  // placed by its new priority
    EXPECT_TRUE(receivers.IsRegistered(&s)) << c.what;
    // Both tasks end with this pass while the list lives on for the next case, so they are
    // unlinked first.
    tasks.Unlink(&s);
    tasks.Unlink(&other);
  }
}

TEST_F(GameTaskTest, DecidedFlagsOnEnterAndButtonReleases) {
  struct Case {
    uint32_t message;
    WPARAM wparam;
    int expected;
  } cases[] = {
      {WM_KEYUP, VK_RETURN, 1}, {WM_LBUTTONUP, 0, 1},   {WM_RBUTTONUP, 0, 1}, {WM_KEYDOWN, VK_RETURN, 0},
      {WM_KEYUP, VK_SPACE, 0},  {WM_LBUTTONDOWN, 0, 0}, {WM_MBUTTONUP, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh, never started screen for each message keeps a flag set by one case from leaking
    // into the next.
    Screen s;
    EXPECT_EQ(s.OnMessage(nullptr, c.message, c.wparam, 0), 0);
    EXPECT_EQ(s.decided1_, c.expected) << MessageName(c.message);
    EXPECT_EQ(s.decided2_, c.expected) << MessageName(c.message);
  }
}

}  // namespace
