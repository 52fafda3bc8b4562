#pragma once
// The millisecond clock the game runs on.
//
// Times are unsigned 32-bit milliseconds that wrap around after 49.7 days, as the game's arithmetic expects:
// compare times only through differences (now - start), never with < on the raw values.

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

// The real clock: milliseconds since an arbitrary start, std::this_thread::sleep_for.
class SystemClock final : public Clock {
 public:
  uint32_t Now() override;
  void Sleep(uint32_t ms) override;
};

// A clock for tests and the headless runner that moves only when told to. Sleep either does nothing but
// count (the default) or, with advance_on_sleep, moves the time forward by the requested amount, so that
// code which sleeps until a deadline makes progress deterministically.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0, bool advance_on_sleep = false)
      : now_(start), advance_on_sleep_(advance_on_sleep) {}
  uint32_t Now() override { return now_.load(std::memory_order_relaxed); }
  void Sleep(uint32_t ms) override;
  void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }
  void Set(uint32_t ms) { now_.store(ms, std::memory_order_relaxed); }
  void SetAdvanceOnSleep(bool on) { advance_on_sleep_ = on; }
  uint64_t TotalSlept() const { return slept_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> now_;
  std::atomic<uint64_t> slept_{0};
  bool advance_on_sleep_;
};

// The process-wide clock; the system clock unless a test or the headless runner installs another one.
// The installed clock must outlive its use; SetClock(nullptr) restores the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

inline uint32_t GetTickCount() { return GetClock().Now(); }
inline void Sleep(uint32_t ms) { GetClock().Sleep(ms); }

}  // namespace platform
