#include "core/game_task.h"

namespace {
CTaskList* g_tasks = nullptr;
CReceiverList* g_receivers = nullptr;
}  // namespace

CGameTask::CGameTask() = default;
CGameTask::~CGameTask() = default;

void CGameTask::Bind(CTaskList* tasks, CReceiverList* receivers) {
  g_tasks = tasks;
  g_receivers = receivers;
}

// A task killed earlier in this frame is still linked until the list sweeps it. Starting (or resuming) it
// then takes the kill back, at the new priority, instead of being refused and losing the task at the
// sweep: a screen that closes and opens again within one frame stays open. kInserted when revived.
bool CGameTask::ReviveAt(uint32_t priority) {
  if (!g_tasks || !IsKilled() || IsOwned() || !g_tasks->Contains(this)) return false;
  if (Priority() != priority) {
    g_tasks->Unlink(this);
    Revive();
    g_tasks->Insert(this, priority);
  } else {
    Revive();
  }
  return true;
}

int CGameTask::Start(uint32_t priority) {
  if (g_receivers) g_receivers->Add(this, 0);
  saved_priority_ = priority;
  int result = CTaskList::kInserted;
  if (!ReviveAt(priority)) result = g_tasks ? g_tasks->Insert(this, priority) : CTaskList::kAlreadyLinked;
  decided1_ = 0;
  decided2_ = 0;
  return result;
}

void CGameTask::Finish() {
  Kill();
  MarkRemoved();
  Handler callback = GetHandler(kCompletionEntry);
  if (owner_ && callback != &CTask::DoNothing) {
    CTask* owner = owner_;
    (owner->*callback)();
    owner_ = nullptr;
    ClearCompletion();
  }
  // decided1_ keeps its value, so the decision can still be read after Finish.
  decided2_ = 0;
}

void CGameTask::SetSuspended(int suspended) {
  bool linked = g_tasks && g_tasks->Contains(this);
  if (suspended == 1) {
    if (linked) {
      Kill();
      MarkRemoved();
    }
  } else if (g_tasks && (!linked || IsKilled())) {
    if (g_receivers) g_receivers->Add(this, 0);
    if (!ReviveAt(saved_priority_)) g_tasks->Insert(this, saved_priority_);
  }
}

int CGameTask::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM wparam, platform::LPARAM) {
  if ((message == platform::WM_KEYUP && platform::IsConfirmKey(wparam)) || message == platform::WM_LBUTTONUP ||
      message == platform::WM_RBUTTONUP) {
    decided1_ = 1;
    decided2_ = 1;
  }
  return 0;
}
