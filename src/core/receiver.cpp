#include "core/receiver.h"

#include <algorithm>

#include "platform/window.h"

int CReceiverList::Add(CMessageReceiver* receiver, int persistent) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (IsRegistered(receiver)) {
    receiver->removed_ = 0;
    return 1;
  }
  if (Count() >= kMaxReceivers) return 0;
  receivers_.push_back(receiver);
  receiver->persistent_ = persistent;
  return 1;
}

platform::LRESULT CReceiverList::Dispatch(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                                          platform::LPARAM lparam) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  ++depth_;
  platform::LRESULT result = 0;
  bool answered = false;
  // By index: receivers may be added during the offer (they are appended and see this message too).
  for (size_t i = 0; i < receivers_.size(); ++i) {
    CMessageReceiver* r = receivers_[i];
    if (r->removed_ || r->muted_) continue;
    int answer = r->OnMessage(window, message, wparam, lparam);
    if (answer != 0) {
      result = answer;
      answered = true;
      break;
    }
  }
  // A nested dispatch leaves dropping to the outermost one, whose walk must not lose its place.
  if (--depth_ == 0) Purge();
  if (answered) return result;
  return platform::DefWindowProc(window, message, wparam, lparam);
}

void CReceiverList::Purge() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  std::erase_if(receivers_, [](CMessageReceiver* r) {
    if (!r->removed_) return false;
    r->removed_ = 0;
    if (!r->persistent_) r->muted_ = 0;
    return true;
  });
}

bool CReceiverList::IsRegistered(const CMessageReceiver* receiver) const {
  return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
}
