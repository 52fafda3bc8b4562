#pragma once
// The base of the game's screens, transitions, effects and dialogs: a task that is also a message receiver,
// started with an owner and a completion callback that its Finish calls.

#include "core/receiver.h"
#include "core/task.h"

class CGameTask : public CTask, public CMessageReceiver {
 public:
  static constexpr uint32_t kDefaultPriority = 0x80000000u;
  // Phase-handler entry that holds the completion callback.
  static constexpr int kCompletionEntry = 2;

  CGameTask();
  ~CGameTask() override;

  // The task list and receiver list that Start, Finish and SetSuspended work on (the application's).
  static void Bind(CTaskList* tasks, CReceiverList* receivers);

  // Registers the receiver part (not persistent), remembers the priority, inserts the task and clears the
  // decided flags. Returns the result of CTaskList::Insert.
  int Start(uint32_t priority);
  // Kills the task, withdraws its receiver and, when owner and callback are both set, calls the callback on
  // the owner and then forgets both.
  void Finish();
  // 1: takes the task out at the next sweep without telling the owner; other values: puts it back.
  void SetSuspended(int suspended);

  void SetOwner(CTask* owner) { owner_ = owner; }
  CTask* GetOwner() const { return owner_; }
  template <class T>
  void SetCompletion(void (T::*callback)()) {
    SetHandler(kCompletionEntry, callback);
  }
  void ClearCompletion() { ClearHandler(kCompletionEntry); }

  uint32_t SavedPriority() const { return saved_priority_; }

  // Sets both decided flags on an Enter key release or a left or right button release; always 0.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  int decided1_ = 0;
  int decided2_ = 0;

 private:
  bool ReviveAt(uint32_t priority);

  CTask* owner_ = nullptr;
  uint32_t saved_priority_ = kDefaultPriority;
};
