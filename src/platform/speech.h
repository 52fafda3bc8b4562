#pragma once
// Text to speech for the self-voicing setting: a voice that turns text into samples, and a worker thread
// that does it beside the game, one text at a time.
//
// The voice is espeak-ng's library when the build has it and it starts (its Japanese voice for the game's
// text); otherwise, and in tests, a tone: a plain deterministic sound as long as the text, so that a run
// still hears "speech" where it would be and for about as long.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Mono 16-bit samples.
struct SpeechSound {
  int sample_rate = 0;
  std::vector<int16_t> samples;
};

class SpeechVoice {
 public:
  virtual ~SpeechVoice() = default;
  // "espeak-ng" or "tone".
  virtual const char* Name() const = 0;
  // Speaks UTF-8 text into *out; `stop` is looked at while it works (true ends the work early, the result
  // then does not matter). False when nothing could be made.
  virtual bool Speak(const std::string& utf8, const std::atomic<bool>& stop, SpeechSound* out) = 0;
};

// The library's voice for `language` ("ja"), or null when the build has no speech library or it does not
// start (no voice data).
std::unique_ptr<SpeechVoice> MakeLibraryVoice(const std::string& language);
// The tone: 60 ms of a 440 Hz tone per character (at least 200 ms), at 22050 Hz.
std::unique_ptr<SpeechVoice> MakeToneVoice();

// Speaks on a thread of its own. Each Request replaces the one before (whose sound is dropped); Take hands
// over the finished sound of the latest request once.
class SpeechWorker {
 public:
  explicit SpeechWorker(std::unique_ptr<SpeechVoice> voice);
  ~SpeechWorker();
  SpeechWorker(const SpeechWorker&) = delete;
  SpeechWorker& operator=(const SpeechWorker&) = delete;

  const char* VoiceName() const { return voice_->Name(); }
  void Request(std::string utf8);
  // Drops the latest request, finished or not.
  void Cancel();
  // True when the latest request is spoken: its sound is moved into *out (once).
  bool Take(SpeechSound* out);
  // True while a request is waiting or being spoken.
  bool Busy();
  // Waits until the latest request is spoken (runs whose frames must not depend on the thread's speed).
  void Wait();

 private:
  void Run();

  std::unique_ptr<SpeechVoice> voice_;
  std::mutex lock_;
  std::condition_variable wake_;  // a request, or the end
  std::condition_variable done_;  // a request spoken
  std::string pending_;
  bool has_pending_ = false;
  bool working_ = false;
  std::atomic<bool> stop_work_{false};  // read by the voice while it works
  bool has_result_ = false;
  SpeechSound result_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform
