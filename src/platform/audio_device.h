#pragma once
// The sound device: 44100 Hz, 16-bit stereo output fed by our own software mixer, and the one-shot timer
// that refills streaming sounds.
//
// A sound is an AudioBuffer: a block of 16-bit PCM in its own format (mono or stereo, any rate) with a play
// cursor, a loop flag, a volume in hundredths of a decibel (0 full .. -10000 silent) and a pan (-10000 left
// .. 10000 right). The mixer adds every playing buffer into the output with
//   gain = 10 ^ (volume / 2000), and the side away from the pan attenuated by |pan| hundredths of a decibel,
// resampling linearly to 44100 Hz and saturating each sum to 16 bits (never wrapping).
//
// Two backends behind one interface, chosen once at start (as with the clock):
// - SdlAudioDevice: the real device, mixing in SDL's audio callback; its timer runs on its own thread.
// - HeadlessAudioDevice: mixes only when asked (Render), and its timer fires only in RunTimers, so a run
//   on the manual clock gives the same samples every time. Tests, tools and `--headless` use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;
inline constexpr int kSilentVolume = -10000;

struct PcmFormat {
  int channels = 2;  // 1 or 2
  int rate = kOutputRate;
  uint32_t BlockAlign() const { return static_cast<uint32_t>(channels) * 2; }
  uint32_t BytesPerSecond() const { return static_cast<uint32_t>(rate) * BlockAlign(); }
  bool Valid() const { return (channels == 1 || channels == 2) && rate >= 1000 && rate <= 192000; }
};

class AudioMixer;

// One voice of the mixer. Every operation is safe from any thread.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t Size() const { return static_cast<uint32_t>(pcm_.size()); }
  const PcmFormat& Format() const { return format_; }
  bool HasPan() const { return has_pan_; }

  // Copies bytes into the buffer at offset, wrapping at its end (a ring).
  void Write(uint32_t offset, const uint8_t* data, uint32_t bytes);
  // Starts at the current position; a looping buffer starts over at its end, another one stops there.
  void Play(bool looping);
  void Stop();
  bool IsPlaying() const;
  void SetPosition(uint32_t offset);
  // The play cursor in bytes (a block boundary) and the write cursor, which here is the same place: the
  // mixer reads a sample only while it mixes it.
  void GetPositions(uint32_t* play, uint32_t* write) const;
  // Attenuation in hundredths of a decibel, clamped to -10000..0.
  void SetVolume(int32_t volume);
  int32_t Volume() const;
  // Ignored by a buffer without pan control.
  void SetPan(int32_t pan);
  int32_t Pan() const;
  // A lost buffer (the device went away) plays nothing until restored.
  bool IsLost() const;
  void Restore();

 private:
  friend class AudioMixer;
  AudioBuffer(AudioMixer* mixer, PcmFormat format, uint32_t bytes, bool has_pan);
  void UpdateGains();

  AudioMixer* mixer_;
  PcmFormat format_;
  bool has_pan_;
  std::vector<uint8_t> pcm_;  // guarded by the mixer's lock
  uint32_t frames_;
  uint64_t position_ = 0;  // frames in 32.32 fixed point
  uint64_t step_;          // source frames per output frame, 32.32
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  int32_t gain_left_ = 0, gain_right_ = 0;  // Q16
};

// The software mixer shared by both backends.
class AudioMixer {
 public:
  AudioMixer() = default;
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // A silent, stopped buffer of `bytes` bytes (rounded down to whole blocks); null for a bad format or size.
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes, bool has_pan);
  // Mixes `frames` stereo frames into out (interleaved left, right), advancing every playing buffer.
  void Mix(int16_t* out, uint32_t frames);
  // The device went away: every buffer is lost and stops.
  void LoseAll();
  size_t BufferCount() const;

 private:
  friend class AudioBuffer;
  void MixBuffer(AudioBuffer& buffer, int32_t* accumulator, uint32_t frames);

  mutable std::mutex lock_;
  std::vector<AudioBuffer*> buffers_;
  std::vector<int32_t> accumulator_;
};

// Hundredths of a decibel as a Q16 amplitude factor: 65536 at 0, 0 at -10000 and below.
int32_t AttenuationToGain(int32_t hundredths_db);

// One-shot callbacks after a delay in milliseconds. Callbacks of one timer never run at the same time.
class AudioTimer {
 public:
  virtual ~AudioTimer() = default;
  // A non-zero id.
  virtual uint32_t Set(uint32_t delay_ms, const void* owner, std::function<void()> callback) = 0;
  // Drops the pending callbacks of an owner and waits until none of its callbacks runs (unless called
  // from inside one of them). Call it without holding a lock that the callback takes.
  virtual void Cancel(const void* owner) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the device; false (and the reason in Error) when there is none and the game must run silent.
  virtual bool Open() { return true; }
  virtual std::string Error() const { return {}; }
  // Whether sound reaches a device (the headless device always counts as one).
  virtual bool IsOpen() const = 0;
  virtual std::string Describe() const = 0;
  AudioMixer& Mixer() { return mixer_; }
  virtual AudioTimer& Timer() = 0;
  // True when the device went away while running; the mixer's buffers are then lost.
  virtual bool CheckLost() { return false; }

 protected:
  AudioMixer mixer_;
};

// The real device through SDL audio (PulseAudio, PipeWire, ALSA or SDL's disk driver underneath).
class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice();
  ~SdlAudioDevice() override;
  bool Open() override;
  void Close();
  bool IsOpen() const override { return device_ != 0; }
  std::string Describe() const override;
  AudioTimer& Timer() override { return *timer_; }
  std::string Error() const override { return error_; }
  bool CheckLost() override;

 private:
  static void Callback(void* self, uint8_t* stream, int length);
  uint32_t device_ = 0;
  bool audio_subsystem_ = false;
  std::string error_;
  std::string driver_;
  std::unique_ptr<AudioTimer> timer_;
};

// A timer with its own thread that runs callbacks on the system clock.
std::unique_ptr<AudioTimer> MakeThreadTimer();

// The device of tests and the headless runner: output only through Render, timers only through RunTimers
// (on the process clock), unless it was given a thread timer.
class HeadlessAudioDevice final : public AudioDevice {
 public:
  // thread_timer: the timer runs on its own thread (to test the real threading); default: manual timers.
  explicit HeadlessAudioDevice(bool thread_timer = false);
  ~HeadlessAudioDevice() override;
  bool IsOpen() const override { return true; }
  std::string Describe() const override { return "headless"; }
  AudioTimer& Timer() override { return *timer_; }

  // Fires every manual timer whose time has come on the process clock, in order of due time.
  void RunTimers();
  // Mixes frames of output; when capturing they are also kept.
  void Render(int16_t* out, uint32_t frames);
  // Runs the timers, then mixes `frames` frames into the capture (a frame of the game).
  void Advance(uint32_t frames);
  // Keeps everything Render produces (interleaved stereo).
  void StartCapture() { capturing_ = true; }
  const std::vector<int16_t>& Captured() const { return captured_; }
  void ClearCapture() { captured_.clear(); }

 private:
  std::unique_ptr<AudioTimer> timer_;
  bool capturing_ = false;
  std::vector<int16_t> captured_;
  std::vector<int16_t> scratch_;
};

// Writes interleaved 16-bit stereo at 44100 Hz as a PCM WAVE file (through a temporary file); false on error.
bool WriteWaveFile(const std::string& utf8_path, const std::vector<int16_t>& samples);

// The process-wide device: none until the application installs one. The installed device must outlive
// its use; SetAudioDevice(nullptr) removes it.
AudioDevice* GetAudioDevice();
void SetAudioDevice(AudioDevice* device);

}  // namespace platform
