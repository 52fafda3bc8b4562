/*
 * A worker thread speaks one text at a time, with one slot for the waiting text and one for the
 * finished sound. The caller's methods and Run share these slots and their flags under `lock_`,
 * which Run releases while the voice works, so callers need not wait for the synthesis. Meanwhile
 * `stop_work_`, an atomic, tells the voice that its text is no longer wanted.
 */
#include "platform/speech.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

class ToneVoice final : public SpeechVoice {
 public:
  const char* Name() const override { return "tone"; }
  bool Speak(const std::string& utf8, const std::atomic<bool>&, SpeechSound* out) override {
    constexpr int kRate = 22050;
    size_t characters = 0;
    for (unsigned char c : utf8)
      if ((c & 0xC0) != 0x80) ++characters;  // count code points, not bytes
    // 60 ms is 1323 samples a character. Up to three characters get the minimum of 4410; four give
    // 5292.
    const size_t n = std::max<size_t>(kRate / 5, characters * kRate * 60 / 1000);
    out->sample_rate = kRate;
    out->samples.resize(n);
    for (size_t i = 0; i < n; ++i)
      out->samples[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate)));
    return true;
  }
};

}  // namespace

std::unique_ptr<SpeechVoice> MakeToneVoice() { return std::make_unique<ToneVoice>(); }

// `thread_` is the last member, so Run starts only once the lock, conditions and flags it uses
// exist.
SpeechWorker::SpeechWorker(std::unique_ptr<SpeechVoice> voice)
    : voice_(voice ? std::move(voice) : MakeToneVoice()), thread_([this] { Run(); }) {}

SpeechWorker::~SpeechWorker() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    stop_work_ = true;
  }
  wake_.notify_all();
  // Returns once Speak has ended; a request still waiting is dropped, since Run tests `quit_`
  // first.
  thread_.join();
}

void SpeechWorker::Request(std::string utf8) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = std::move(utf8);
    has_pending_ = true;
    has_result_ = false;
    stop_work_ = working_;  // the one being spoken is not wanted any more
  }
  wake_.notify_all();
}

void SpeechWorker::Cancel() {
  std::lock_guard<std::mutex> hold(lock_);
  has_pending_ = false;
  has_result_ = false;
  stop_work_ = working_;
}

bool SpeechWorker::Take(SpeechSound* out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!has_result_) return false;
  *out = std::move(result_);
  has_result_ = false;
  return true;
}

bool SpeechWorker::Busy() {
  std::lock_guard<std::mutex> hold(lock_);
  return has_pending_ || working_;
}

// Also returns after a failed or cancelled request, so Take may still give false.
void SpeechWorker::Wait() {
  std::unique_lock<std::mutex> hold(lock_);
  done_.wait(hold, [this] { return !has_pending_ && !working_; });
}

void SpeechWorker::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return quit_ || has_pending_; });
    if (quit_) return;
    std::string text = std::move(pending_);
    has_pending_ = false;
    // Set under the same lock that clears `has_pending_`, so Busy and Wait see no idle gap between
    // the two.
    working_ = true;
    stop_work_ = false;
    hold.unlock();
    SpeechSound sound;
    const bool spoken = voice_->Speak(text, stop_work_, &sound);
    hold.lock();
    working_ = false;
    // Kept only when no newer request or cancel came meanwhile.
    if (spoken && !stop_work_ && !has_pending_) {
      result_ = std::move(sound);
      has_result_ = true;
    }
    stop_work_ = false;
    done_.notify_all();
  }
}

}  // namespace platform
