/*
 * Pins down how the task list orders, runs and removes its tasks. Tasks sit in a chain between two
 * sentinels, sorted by ascending priority, and RunAll walks the chain once for the given phase.
 * Kill only marks a task; the sweep that ends a pass unlinks it. A task the list owns is then
 * parked, and deleted later by EndFrame, KillAll or the list's destructor. The tests read the
 * results from a shared trace, the chain's names and a count of deletions.
 */
#include "core/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A task that records every phase it runs into a shared trace.
class TraceTask : public CTask {
 public:
  TraceTask(const char* name, std::vector<std::string>* trace) : CTask(name), trace_(trace) {
    SetHandler(0, &TraceTask::Update);
    SetHandler(1, &TraceTask::Draw);
  }
  void Update() {
    trace_->push_back(Name() + ":0");
    if (on_update) on_update(this);
  }
  void Draw() { trace_->push_back(Name() + ":1"); }

  std::function<void(TraceTask*)> on_update;

 private:
  std::vector<std::string>* trace_;
};

// Follows the chain from the head, so the result includes both sentinels and shows the real link
// order.
std::vector<std::string> Chain(const CTaskList& list) {
  std::vector<std::string> names;
  for (const CTask* t = list.Head(); t; t = t->Next()) names.push_back(t->Name());
  return names;
}

TEST(TaskList, EmptyListHoldsOnlyTheSentinels) {
  CTaskList list;
  EXPECT_EQ(Chain(list), (std::vector<std::string>{"HeadTask", "TailTask"}));
  EXPECT_EQ(list.Head()->Priority(), 0u);
  EXPECT_EQ(list.Head()->Next()->Priority(), 0xFFFFFFFFu);
  list.RunAll(0);  // the sentinels' handlers do nothing
  list.RunAll(1);
  EXPECT_EQ(Chain(list).size(), 2u);
}

TEST(TaskList, InsertOrdersByPriorityNewestFirstAmongEquals) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace), b("B", &trace), last("Last", &trace), first("First", &trace);
  EXPECT_EQ(list.Insert(&a, 0x80000000u), 0);
  EXPECT_EQ(list.Insert(&b, 0x80000000u), 0);
  // 0xFFFFFFFE is the highest priority a task can take, since 0xFFFFFFFF belongs to the tail
  // sentinel and is refused.
  EXPECT_EQ(list.Insert(&last, 0xFFFFFFFEu), 0);
  EXPECT_EQ(list.Insert(&first, 1), 0);
  // B went in after A at the same priority and therefore stands before it.
  EXPECT_EQ(Chain(list), (std::vector<std::string>{"HeadTask", "First", "B", "A", "Last", "TailTask"}));
  list.RunAll(0);
  EXPECT_EQ(trace, (std::vector<std::string>{"First:0", "B:0", "A:0", "Last:0"}));
}

TEST(TaskList, InsertAndUnlinkRefusals) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace), never("Never", &trace);
  EXPECT_EQ(list.Insert(&a, 0xFFFFFFFFu), CTaskList::kRefusedPriority);
  // A refused insert must leave the task's priority untouched; the same holds below, where 5 is
  // kept and not replaced by 7.
  EXPECT_EQ(a.Priority(), 0u);
  EXPECT_EQ(list.Insert(&a, 5), CTaskList::kInserted);
  EXPECT_EQ(list.Insert(&a, 7), CTaskList::kAlreadyLinked);
  EXPECT_EQ(a.Priority(), 5u);
  EXPECT_EQ(list.Unlink(list.Head()), CTaskList::kNoPrevious);
  EXPECT_EQ(list.Unlink(list.Tail()), CTaskList::kNoNext);
  // A task that was never linked has neither neighbour, yet the answer is kNoNext: the missing
  // next link takes precedence over the missing previous one.
  EXPECT_EQ(list.Unlink(&never), CTaskList::kNoNext);
  EXPECT_EQ(list.Contains(&a), 1);
  EXPECT_EQ(list.Unlink(&a), CTaskList::kUnlinked);
  EXPECT_EQ(list.Contains(&a), 0);
  EXPECT_EQ(Chain(list), (std::vector<std::string>{"HeadTask", "TailTask"}));
}

TEST(TaskList, TaskKilledInPhaseZeroSkipsItsDrawAndIsSweptOut) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace), b("B", &trace);
  // The task kills itself inside its own handler. It stays linked until the pass is over, so the
  // walk can still go on to B.
  a.on_update = [](TraceTask* self) { self->Kill(); };
  list.Insert(&a, 10);
  list.Insert(&b, 20);
  list.BeginFrame();
  list.RunAll(0);
  EXPECT_EQ(list.Contains(&a), 0);  // swept after phase 0
  list.RunAll(1);
  list.EndFrame();
  EXPECT_EQ(trace, (std::vector<std::string>{"A:0", "B:0", "B:1"}));
  EXPECT_FALSE(a.IsKilled());  // the sweep clears the flag, so the task can be started again
}

TEST(TaskList, TaskKillingAnotherDuringTheWalk) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace), b("B", &trace), c("C", &trace);
  // B is killed while it is still ahead of the walk, so it must be passed over in this very pass.
  a.on_update = [&](TraceTask*) { b.Kill(); };
  list.Insert(&a, 1);
  list.Insert(&b, 2);
  list.Insert(&c, 3);
  list.RunAll(0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A:0", "C:0"}));
  // RunAll alone has swept B out; neither BeginFrame nor EndFrame was called.
  EXPECT_EQ(Chain(list), (std::vector<std::string>{"HeadTask", "A", "C", "TailTask"}));
}

TEST(TaskList, InsertedBehindRunsThisPassInFrontNextPass) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace), behind("Behind", &trace), front("Front", &trace);
  // With A at 5, a task inserted at 9 lies ahead of the walk and is reached in this pass, while
  // one at 1 lies behind it and has to wait. The walk must therefore read A's next link only after
  // the handler returns.
  a.on_update = [&](TraceTask*) {
    list.Insert(&behind, 9);
    list.Insert(&front, 1);
  };
  list.Insert(&a, 5);
  list.RunAll(0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A:0", "Behind:0"}));
}

TEST(TaskList, KilledTaskStartedAgainBeforeSweepIsRefusedThenUnlinked) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace);
  list.Insert(&a, 5);
  a.Kill();
  // A killed task still counts as linked until the sweep, so it cannot be restarted earlier.
  EXPECT_EQ(list.Insert(&a, 5), CTaskList::kAlreadyLinked);
  list.Sweep();
  EXPECT_EQ(list.Contains(&a), 0);
  EXPECT_EQ(list.Insert(&a, 5), CTaskList::kInserted);
}

TEST(TaskList, SleepingTaskRunsNothingAndWakesWhenUnlinked) {
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask a("A", &trace);
  list.Insert(&a, 5);
  a.SetSleep(true);
  list.RunAll(0);
  EXPECT_TRUE(trace.empty());
  // Unlinking clears the sleep flag, so a later insert would not start the task asleep.
  list.Unlink(&a);
  EXPECT_FALSE(a.IsSleeping());
}

// Counts deletions of owned tasks.
class CountedTask : public CTask {
 public:
  // Being owned hands deletion to the list, so these tasks have to be created with new and must
  // not be deleted by the test.
  explicit CountedTask(int* deleted) : CTask("Counted"), deleted_(deleted) { SetOwned(true); }
  ~CountedTask() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(TaskList, OwnedTaskIsDeletedAtTheEndOfAFrameThatParkedNothingLast) {
  int deleted = 0;
  CTaskList list;
  auto* t = new CountedTask(&deleted);
  list.Insert(t, 5);
  t->Kill();
  list.BeginFrame();
  list.RunAll(0);  // parks the task
  list.RunAll(1);  // parks nothing: this last pass decides
  list.EndFrame();
  EXPECT_EQ(deleted, 1);

  // Parked during the last pass of a frame: it survives that frame and goes with the next one.
  auto* u = new CountedTask(&deleted);
  list.Insert(u, 5);
  list.BeginFrame();
  list.RunAll(0);
  u->Kill();
  list.RunAll(1);
  list.EndFrame();
  EXPECT_EQ(deleted, 1);
  // The task is already out of the chain but still allocated, held in the parked set until a frame
  // whose last pass parks nothing.
  EXPECT_EQ(list.ParkedCount(), 1u);
  list.BeginFrame();
  list.RunAll(0);
  list.RunAll(1);
  list.EndFrame();
  EXPECT_EQ(deleted, 2);
}

TEST(TaskList, KillAllTakesEveryTaskOutAndDeletesTheOwnedOnes) {
  int deleted = 0;
  std::vector<std::string> trace;
  CTaskList list;
  TraceTask plain("Plain", &trace);
  list.Insert(&plain, 3);
  // No pointer is kept here: the list alone is responsible for these two, and the counter is how
  // their deletion is observed.
  list.Insert(new CountedTask(&deleted), 4);
  list.Insert(new CountedTask(&deleted), 4);
  list.KillAll();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Chain(list), (std::vector<std::string>{"HeadTask", "TailTask"}));
  // The unowned task was only unlinked. It is still alive, with its kill mark gone, and can be
  // inserted again.
  EXPECT_EQ(list.Insert(&plain, 3), CTaskList::kInserted);
}

TEST(TaskList, ParkedTasksAreDeletedWithTheList) {
  int deleted = 0;
  {
    CTaskList list;
    auto* t = new CountedTask(&deleted);
    list.Insert(t, 5);
    // Unlinking an owned task parks it instead of deleting it, so the pointer stays valid until
    // the list goes out of scope.
    list.Unlink(t);
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace
