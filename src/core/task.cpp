/*
 * Runs tasks from a sorted chain and delays unlinking and deletion so that a walk keeps its
 * footing. RunAll calls one phase along the chain, then sweeps out the killed tasks and parks the
 * owned ones. EndFrame later deletes what is parked. Nothing here locks, so the calls belong on
 * one thread.
 */
#include "core/task.h"

#include <utility>

CTask::CTask() : CTask("DefaultName") {}

CTask::CTask(const char* name) : name_(name) {
  // With no null entries, RunPhase can call an unset phase without a test.
  for (Handler& h : handlers_) h = &CTask::DoNothing;
}

CTask::~CTask() = default;

int CTask::RunPhase(int phase) {
  if (kill_ || sleep_) return 0;
  if (phase < 0 || phase >= kPhaseCount) return 0;
  Handler handler = handlers_[phase];
  (this->*handler)();
  return 1;
}

CTaskList::CTaskList() : head_("HeadTask"), tail_("TailTask") {
  head_.priority_ = 0;
  tail_.priority_ = kTailPriority;
  head_.next_ = &tail_;
  tail_.previous_ = &head_;
}

CTaskList::~CTaskList() { DeleteParked(); }

int CTaskList::Insert(CTask* task, uint32_t priority) {
  if (priority == kTailPriority) return kRefusedPriority;
  if (Contains(task)) return kAlreadyLinked;
  // After the last task whose priority is strictly smaller: among equal priorities the newest runs first.
  CTask* after = &head_;
  // Inserting 20 into 10, 20, 30 leaves `after` on the 10, so the new task runs before the old 20.
  for (CTask* t = &head_; t; t = t->next_)
    if (t->priority_ < priority) after = t;
  task->priority_ = priority;
  task->next_ = after->next_;
  if (after->next_) after->next_->previous_ = task;
  after->next_ = task;
  task->previous_ = after;
  return kInserted;
}

int CTaskList::Unlink(CTask* task) {
  // The tail has no next and the head no previous, so neither sentinel can be unlinked.
  if (!task->next_) return kNoNext;
  if (!task->previous_) return kNoPrevious;
  // The task keeps its own (now stale) links so that a walk standing on it can go on.
  task->previous_->next_ = task->next_;
  task->next_->previous_ = task->previous_;
  task->sleep_ = 0;
  if (task->owned_) {
    task->owned_ = 0;
    Park(task);
    return kUnlinkedAndParked;
  }
  return kUnlinked;
}

void CTaskList::UnlinkUnowned() {
  for (CTask* t = head_.next_; t && t != &tail_;) {
    CTask* next = t->next_;
    if (!t->owned_) Unlink(t);
    t = next;
  }
}

int CTaskList::Contains(const CTask* task) const {
  for (const CTask* t = &head_; t; t = t->next_)
    if (t == task) return 1;
  return 0;
}

void CTaskList::RunAll(int phase) {
  parked_in_pass_ = 0;
  // A task inserted by a handler runs in this same pass if it lands behind the running task.
  for (CTask* t = &head_; t; t = t->next_) t->RunPhase(phase);
  Sweep();
}

void CTaskList::Sweep() {
  CTask* t = &head_;
  while (t) {
    if (!IsSentinel(t) && t->kill_) {
      CTask* next = t->next_;
      // Cleared here so that an unowned task can be inserted again and run.
      t->kill_ = 0;
      t->sleep_ = 0;
      Unlink(t);
      t = next;
    } else {
      t = t->next_;
    }
  }
}

void CTaskList::BeginFrame() { ++depth_; }

void CTaskList::EndFrame() {
  --depth_;
  // If update parks a task and draw parks none, it is deleted this frame; if draw parks one too,
  // both wait.
  if (!parked_in_pass_) DeleteParked();
}

void CTaskList::DeleteParked() {
  // A destructor may park further tasks; they are deleted in the same call.
  while (!parked_.empty()) {
    std::vector<CTask*> batch;
    // Destructors that park tasks then grow parked_, not the vector being walked.
    batch.swap(parked_);
    for (CTask* t : batch) delete t;
  }
  parked_.shrink_to_fit();
}

// Takes out every task, killed or not, and deletes the owned ones at once, so an owned task must
// not call this from its own handler.
void CTaskList::KillAll() {
  CTask* t = &head_;
  while (t) {
    CTask* next = t->next_;
    t->kill_ = 0;
    if (t->next_ && t->previous_) {
      t->previous_->next_ = t->next_;
      t->next_->previous_ = t->previous_;
      if (t->owned_) {
        t->owned_ = 0;
        Park(t);
      }
    }
    t = next;
  }
  DeleteParked();
}

void CTaskList::Park(CTask* task) {
  parked_.push_back(task);
  parked_in_pass_ = 1;
}
