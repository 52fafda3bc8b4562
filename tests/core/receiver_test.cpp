/*
 * Exercises the list that offers a window message to its receivers in the order they were added,
 * until one returns a nonzero answer. Probes write their names to a shared trace, which shows who
 * was reached and when. Their actions change the list from inside a dispatch, where removal is
 * only a mark: the walk skips a marked receiver, and the entry itself goes when the dispatch ends
 * or Purge is called.
 */
#include "core/receiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace {

class Probe : public CMessageReceiver {
 public:
  Probe(const char* name, std::vector<std::string>* trace, int answer = 0)
      : CMessageReceiver(name), trace_(trace), answer_(answer) {}
  // The name is recorded before the action runs, so a nested dispatch shows up in the trace after
  // the call that caused it.
  int OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) override {
    trace_->push_back(ReceiverName());
    if (action) action();
    return answer_;
  }
  std::function<void()> action;

 private:
  std::vector<std::string>* trace_;
  int answer_;
};

TEST(ReceiverList, OffersInOrderUntilOneAnswers) {
  std::vector<std::string> trace;
  CReceiverList list;
  // B answers 7, which ends the walk and becomes the result of Dispatch; C is never asked.
  Probe a("A", &trace), b("B", &trace, 7), c("C", &trace);
  list.Add(&a, 1);
  list.Add(&b, 1);
  list.Add(&c, 0);
  EXPECT_EQ(list.Dispatch(nullptr, platform::WM_USER, 0, 0), 7);
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "B"}));
}

TEST(ReceiverList, WithdrawnDuringDispatchSeesNothingMoreAndIsDroppedAtTheEnd) {
  std::vector<std::string> trace;
  CReceiverList list;
  Probe a("A", &trace), b("B", &trace), c("C", &trace);
  a.action = [&] { b.MarkRemoved(); };
  list.Add(&a, 1);
  list.Add(&b, 0);
  list.Add(&c, 0);
  list.Dispatch(nullptr, platform::WM_USER, 0, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(list.Count(), 2);
  // Dropping the receiver also clears its mark, leaving it ready to be added again.
  EXPECT_FALSE(b.IsRemoved());
}

TEST(ReceiverList, RestartedBeforeTheEndOfTheDispatchKeepsItsPlace) {
  std::vector<std::string> trace;
  CReceiverList list;
  Probe a("A", &trace), b("B", &trace), c("C", &trace);
  list.Add(&a, 1);
  list.Add(&b, 0);
  list.Add(&c, 0);
  a.action = [&] {
    b.MarkRemoved();
    // Adding a receiver that is marked but still listed cancels the removal. B keeps index 1
    // instead of moving behind C, and still gets the current message.
    list.Add(&b, 0);
  };
  list.Dispatch(nullptr, platform::WM_USER, 0, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list.Receivers()[1], &b);
}

TEST(ReceiverList, MutedIsSkippedAndClearedWhenANonPersistentReceiverIsDropped) {
  std::vector<std::string> trace;
  CReceiverList list;
  Probe engine("Engine", &trace), task("Task", &trace);
  list.Add(&engine, 1);
  list.Add(&task, 0);
  engine.SetMuted(true);
  task.SetMuted(true);
  list.Dispatch(nullptr, platform::WM_USER, 0, 0);
  EXPECT_TRUE(trace.empty());
  engine.MarkRemoved();
  task.MarkRemoved();
  list.Purge();
  // The second argument of Add made the engine persistent, so its mute survives the drop, while
  // the task starts unmuted next time.
  EXPECT_TRUE(engine.IsMuted());
  EXPECT_FALSE(task.IsMuted());
  EXPECT_EQ(list.Count(), 0);
}

TEST(ReceiverList, RefusesTheReceiverAfterTheLimit) {
  std::vector<std::string> trace;
  CReceiverList list;
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < CReceiverList::kMaxReceivers; ++i) {
    probes.push_back(std::make_unique<Probe>("P", &trace));
    ASSERT_EQ(list.Add(probes.back().get(), 0), 1);
  }
  Probe extra("Extra", &trace);
  EXPECT_EQ(list.Add(&extra, 0), 0);
  // A full list still reports success for a receiver it already holds, without adding a second
  // entry.
  EXPECT_EQ(list.Add(probes.front().get(), 0), 1);  // already registered
  EXPECT_EQ(list.Count(), CReceiverList::kMaxReceivers);
}

TEST(ReceiverList, NestedDispatchOnTheSameThread) {
  std::vector<std::string> trace;
  CReceiverList list;
  Probe a("A", &trace), b("B", &trace);
  int nested = 0;
  a.action = [&] {
    // The inner dispatch reaches A again, so the counter lets only the first call nest; without it
    // the recursion would not end. B is marked before the inner walk starts and is seen by
    // neither, which leaves two calls of A and one entry.
    if (nested++ == 0) {
      b.MarkRemoved();
      list.Dispatch(nullptr, platform::WM_USER + 1, 0, 0);
    }
  };
  list.Add(&a, 1);
  list.Add(&b, 0);
  list.Dispatch(nullptr, platform::WM_USER, 0, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
