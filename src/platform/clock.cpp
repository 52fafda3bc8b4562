#include "platform/clock.h"

// <thread> brings the clocks; the full <chrono> carries a unit suffix that has no CP932 form.
#include <thread>

namespace platform {

uint32_t SystemClock::Now() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void SystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ManualClock::Sleep(uint32_t ms) {
  slept_.fetch_add(ms, std::memory_order_relaxed);
  if (advance_on_sleep_) Advance(ms);
}

namespace {
SystemClock g_system_clock;
std::atomic<Clock*> g_clock{&g_system_clock};
}  // namespace

Clock& GetClock() { return *g_clock.load(std::memory_order_acquire); }

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_system_clock, std::memory_order_release); }

}  // namespace platform
