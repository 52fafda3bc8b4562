// The headless sound device: the mixer runs when the frame loop or a test asks, never on its own.

#include <mutex>

#include "platform/audio_device.h"
#include "platform/audio_schedule.h"
#include "platform/clock.h"

namespace platform {

namespace {

// The manual timer: due times on the process clock; RunDue fires what is due, on the caller's thread.
class ManualAudioTimer final : public AudioTimer {
 public:
  uint32_t Set(uint32_t delay_ms, const void* owner, std::function<void()> callback) override {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t id = ++next_id_ ? next_id_ : ++next_id_;
    schedule_.emplace(std::make_pair(Now() + delay_ms, id), PendingCall{owner, std::move(callback)});
    return id;
  }
  void Cancel(const void* owner) override {
    std::lock_guard<std::mutex> hold(lock_);
    DropOwner(schedule_, owner);
  }
  void RunDue() {
    std::unique_lock<std::mutex> hold(lock_);
    uint64_t now = Now();
    // Calls set by a callback for later than now wait for the next RunDue.
    while (!schedule_.empty() && schedule_.begin()->first.first <= now) {
      PendingCall call = std::move(schedule_.begin()->second);
      schedule_.erase(schedule_.begin());
      hold.unlock();
      call.callback();
      hold.lock();
    }
  }

 private:
  uint64_t Now() { return wide_.Widen(GetTickCount()); }
  std::mutex lock_;
  Schedule schedule_;
  uint32_t next_id_ = 0;
  WideClock wide_;
};

}  // namespace

HeadlessAudioDevice::HeadlessAudioDevice(bool thread_timer)
    : timer_(thread_timer ? MakeThreadTimer() : std::make_unique<ManualAudioTimer>()) {}

// The timer goes first: a thread timer must not call into buffers while the mixer is destroyed.
HeadlessAudioDevice::~HeadlessAudioDevice() { timer_.reset(); }

void HeadlessAudioDevice::RunTimers() {
  if (auto* manual = dynamic_cast<ManualAudioTimer*>(timer_.get())) manual->RunDue();
}

void HeadlessAudioDevice::Render(int16_t* out, uint32_t frames) {
  mixer_.Mix(out, frames);
  if (capturing_) captured_.insert(captured_.end(), out, out + static_cast<size_t>(frames) * kOutputChannels);
}

void HeadlessAudioDevice::Advance(uint32_t frames) {
  RunTimers();
  scratch_.resize(static_cast<size_t>(frames) * kOutputChannels);
  Render(scratch_.data(), frames);
}

}  // namespace platform
