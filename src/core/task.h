#pragma once
// Prioritised tasks: everything that acts over time is a CTask in the application's CTaskList.
//
// The list keeps its tasks in an intrusive chain sorted by priority between two sentinels and runs each
// task once per phase per frame (phase 0 update, phase 1 draw). Killed tasks leave the chain only between
// passes, so a handler may kill itself or any other task during the walk; tasks the list owns are deleted at
// the end of a frame whose last pass parked nothing.

#include <cstdint>
#include <string>
#include <vector>

class CTaskList;

class CTask {
 public:
  using Handler = void (CTask::*)();
  static constexpr int kPhaseCount = 16;

  CTask();
  explicit CTask(const char* name);
  virtual ~CTask();
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // Calls handler [phase] unless the task is killed or sleeping. Returns 1 if a handler was called.
  virtual int RunPhase(int phase);

  const std::string& Name() const { return name_; }
  void SetName(const char* name) { name_ = name; }
  uint32_t Priority() const { return priority_; }
  CTask* Next() const { return next_; }
  CTask* Previous() const { return previous_; }

  bool IsKilled() const { return kill_ != 0; }
  void Kill() { kill_ = 1; }
  // Takes back a kill that the list has not swept yet (the task runs again from the next pass).
  void Revive() { kill_ = 0; }
  bool IsSleeping() const { return sleep_ != 0; }
  void SetSleep(bool sleep) { sleep_ = sleep ? 1 : 0; }
  bool IsOwned() const { return owned_ != 0; }
  // An owned task is deleted by the list after it has been unlinked.
  void SetOwned(bool owned) { owned_ = owned ? 1 : 0; }

  // Sets phase handler `index` to a member function of the derived class (no arguments).
  template <class T>
  void SetHandler(int index, void (T::*handler)()) {
    if (index >= 0 && index < kPhaseCount) handlers_[index] = static_cast<Handler>(handler);
  }
  void ClearHandler(int index) {
    if (index >= 0 && index < kPhaseCount) handlers_[index] = &CTask::DoNothing;
  }
  Handler GetHandler(int index) const {
    return index >= 0 && index < kPhaseCount ? handlers_[index] : &CTask::DoNothing;
  }
  bool HasHandler(int index) const { return GetHandler(index) != &CTask::DoNothing; }

  void DoNothing() {}

 private:
  friend class CTaskList;

  int sleep_ = 0;
  int kill_ = 0;
  int owned_ = 0;
  std::string name_;
  Handler handlers_[kPhaseCount];
  uint32_t priority_ = 0;
  CTask* next_ = nullptr;
  CTask* previous_ = nullptr;
};

class CTaskList {
 public:
  static constexpr uint32_t kTailPriority = 0xFFFFFFFFu;

  // Result codes of Insert and Unlink.
  enum InsertResult { kInserted = 0, kRefusedPriority = 1, kAlreadyLinked = 2 };
  enum UnlinkResult { kUnlinked = 0, kNoPrevious = 1, kNoNext = 2, kUnlinkedAndParked = 3 };

  CTaskList();
  virtual ~CTaskList();
  CTaskList(const CTaskList&) = delete;
  CTaskList& operator=(const CTaskList&) = delete;

  int Insert(CTask* task, uint32_t priority);
  int Unlink(CTask* task);
  int Contains(const CTask* task) const;
  // Takes out every task the list does not own, for an owner that ends and frees them in its own order;
  // owned tasks stay for the list to free.
  void UnlinkUnowned();

  void RunAll(int phase);
  void Sweep();
  void BeginFrame();
  void EndFrame();
  void DeleteParked();
  void KillAll();

  CTask* Head() { return &head_; }
  CTask* Tail() { return &tail_; }
  const CTask* Head() const { return &head_; }
  size_t ParkedCount() const { return parked_.size(); }

 private:
  bool IsSentinel(const CTask* task) const { return task == &head_ || task == &tail_; }
  void Park(CTask* task);

  CTask head_;
  CTask tail_;
  std::vector<CTask*> parked_;
  int depth_ = 0;
  int parked_in_pass_ = 0;
};
