#pragma once
// Message receivers: window messages are offered, in registration order, to a list of receivers; the first
// that answers non-zero ends the offer.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/messages.h"

class CMessageReceiver {
 public:
  CMessageReceiver() = default;
  explicit CMessageReceiver(const char* name) : receiver_name_(name) {}
  virtual ~CMessageReceiver() = default;
  CMessageReceiver(const CMessageReceiver&) = delete;
  CMessageReceiver& operator=(const CMessageReceiver&) = delete;

  virtual int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                        platform::LPARAM lparam) = 0;

  const std::string& ReceiverName() const { return receiver_name_; }
  void SetReceiverName(const char* name) { receiver_name_ = name; }

  // Withdraws the receiver: it sees nothing more and is dropped at the end of the current or next dispatch.
  void MarkRemoved() { removed_ = 1; }
  bool IsRemoved() const { return removed_ != 0; }
  void SetMuted(bool muted) { muted_ = muted ? 1 : 0; }
  bool IsMuted() const { return muted_ != 0; }
  bool IsPersistent() const { return persistent_ != 0; }

 private:
  friend class CReceiverList;

  std::string receiver_name_ = "Default Name";
  int removed_ = 0;
  int muted_ = 0;
  int persistent_ = 0;
};

class CReceiverList {
 public:
  static constexpr int kMaxReceivers = 256;

  // 1 registered (an already registered receiver only has its removed flag cleared and keeps its place),
  // 0 when the list is full.
  int Add(CMessageReceiver* receiver, int persistent);

  // Offers the message to every receiver in order; returns the first non-zero answer, or else the default
  // window procedure's result. Re-entrant on the same thread (a receiver may cause a nested message).
  platform::LRESULT Dispatch(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                             platform::LPARAM lparam);

  // Drops every receiver whose removed flag is set.
  void Purge();

  int Count() const { return static_cast<int>(receivers_.size()); }
  bool IsRegistered(const CMessageReceiver* receiver) const;
  const std::vector<CMessageReceiver*>& Receivers() const { return receivers_; }

 private:
  std::recursive_mutex lock_;
  std::vector<CMessageReceiver*> receivers_;
  int depth_ = 0;
};
