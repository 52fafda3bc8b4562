#pragma once
// The pending calls of a sound timer, shared by the thread timer and the headless device's manual timer.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace platform {

struct PendingCall {
  const void* owner;
  std::function<void()> callback;
};

// Pending calls ordered by (due time, id): equal due times run in the order they were set. Due times are
// 64-bit so that the 32-bit clock's wrap does not reorder them.
using Schedule = std::map<std::pair<uint64_t, uint32_t>, PendingCall>;

inline void DropOwner(Schedule& schedule, const void* owner) {
  for (auto it = schedule.begin(); it != schedule.end();)
    it = it->second.owner == owner ? schedule.erase(it) : std::next(it);
}

// Widens the 32-bit millisecond clock so that its wrap does not reorder due times.
class WideClock {
 public:
  uint64_t Widen(uint32_t now) {
    if (now < last_) ++wraps_;
    last_ = now;
    return (static_cast<uint64_t>(wraps_) << 32) | now;
  }

 private:
  uint32_t last_ = 0, wraps_ = 0;
};

}  // namespace platform
