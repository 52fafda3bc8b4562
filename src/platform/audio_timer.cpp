// The refill timer of the real sound device: callbacks on a thread of their own, on real time.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio_device.h"
#include "platform/audio_schedule.h"
#include "platform/clock.h"

namespace platform {

namespace {

class ThreadTimer final : public AudioTimer {
 public:
  ThreadTimer() : thread_([this] { Run(); }) {}
  ~ThreadTimer() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  uint32_t Set(uint32_t delay_ms, const void* owner, std::function<void()> callback) override {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t id = ++next_id_ ? next_id_ : ++next_id_;
    schedule_.emplace(std::make_pair(Now() + delay_ms, id), PendingCall{owner, std::move(callback)});
    wake_.notify_all();
    return id;
  }

  void Cancel(const void* owner) override {
    std::unique_lock<std::mutex> hold(lock_);
    DropOwner(schedule_, owner);
    if (std::this_thread::get_id() == thread_.get_id()) return;
    done_.wait(hold, [&] { return running_ != owner; });
    // A callback that was running may have set a new call before it ended.
    DropOwner(schedule_, owner);
  }

 private:
  // Milliseconds of the system clock, widened: the thread runs on real time even when the game runs on a
  // manual clock.
  uint64_t Now() { return wide_.Widen(clock_.Now()); }

  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!quit_) {
      if (schedule_.empty()) {
        wake_.wait(hold);
        continue;
      }
      auto first = schedule_.begin();
      uint64_t now = Now();
      if (first->first.first > now) {
        wake_.wait_for(hold, std::chrono::milliseconds(first->first.first - now));
        continue;
      }
      PendingCall call = std::move(first->second);
      schedule_.erase(first);
      running_ = call.owner;
      hold.unlock();
      call.callback();
      hold.lock();
      running_ = nullptr;
      done_.notify_all();
    }
  }

  SystemClock clock_;
  WideClock wide_;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  Schedule schedule_;
  uint32_t next_id_ = 0;
  const void* running_ = nullptr;
  bool quit_ = false;
  std::thread thread_;  // last: starts after everything above exists
};

}  // namespace

std::unique_ptr<AudioTimer> MakeThreadTimer() { return std::make_unique<ThreadTimer>(); }

}  // namespace platform
