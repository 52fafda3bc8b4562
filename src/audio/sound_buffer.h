#pragma once
// Sound buffers and the sound manager.
//
// A CSoundBuffer is one playable sound on the sound device: static (the whole sound decoded at load) or
// streaming (a one-second ring refilled from its decoder every 500 ms on the device's timer thread).
// CSoundManager holds the device, process-wide: every instance shares the device and the list of streaming
// buffers, so that they can be rebuilt when the application is activated again after the device lost them.
//
// Locks, always taken in this order: the manager's list lock, a buffer's lock, its decoder's lock (and,
// innermost, the mixer's lock of the device).

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "audio/mp3_converter.h"
#include "audio/ogg_vorbis.h"
#include "core/receiver.h"
#include "platform/audio_device.h"

// A buffer must be destroyed before the device it plays on.
class CSoundBuffer {
 public:
  enum Kind { kEmpty = 0, kStatic = 1, kStreaming = 2 };
  static constexpr uint32_t kRefillPeriod = 500;  // ms
  // Results of ReadStream besides the fill results.
  static constexpr int kReadLockFailed = 8;
  static constexpr int kReadPaused = 13;
  static constexpr int kReadNoBuffer = 15;
  static constexpr int kReadNotStarted = 16;

  CSoundBuffer() = default;
  ~CSoundBuffer();
  CSoundBuffer(const CSoundBuffer&) = delete;
  CSoundBuffer& operator=(const CSoundBuffer&) = delete;

  // Results of the two creates: kCreated, or the step that failed.
  static constexpr int kCreated = 0;
  static constexpr int kCreateNoDecoder = 1;  // (streaming) neither Ogg Vorbis nor MP3
  static constexpr int kCreateNoImage = 2;
  static constexpr int kCreateNoFormatChunk = 4;
  static constexpr int kCreateNoDataChunk = 5;
  static constexpr int kCreateUnsupportedWave = 6;
  static constexpr int kCreateNoDeviceBuffer = 7;
  static constexpr int kCreateConversionFailed = 9;
  enum PlayResult : int { kPlayStarted = 0, kPlayNoBuffer = 1, kPlayAlreadyPlaying = 2 };
  enum PauseResult : int { kPaused = 0, kPauseNothingPlaying = 1 };
  enum RestoreResult : int { kRestored = 0, kRestoreNoBuffer = 1 };
  enum VolumeResult : int { kVolumeSet = 0, kVolumeOutOfRange = 1 };

  // kCreated, or the failing step, or the MP3 opener's code for an image that is neither WAVE, MP3 nor
  // Ogg Vorbis.
  int CreateStaticSoundBuffer(platform::AudioDevice* device, const uint8_t* image, uint32_t size);
  // kCreated, kCreateNoDecoder or kCreateNoDeviceBuffer (the mixer's buffers need no locking).
  int CreateStreamSoundBuffer(platform::AudioDevice* device, const uint8_t* image, uint32_t size);
  // Reads a file (a game path) and creates a static buffer from it, remembering the path: kCreated, or
  // kCreateNoDecoder when the file cannot be read or made into a sound.
  int LoadStaticFromFile(platform::AudioDevice* device, const std::string& path);

  // For a lost buffer, the result of Restore (kRestored: rebuilt, not started).
  PlayResult Play(int loop);
  PauseResult Pause();
  // Stops and rewinds (a streaming buffer is pre-filled from the start again).
  void Stop();
  void Release();
  // One refill of a streaming buffer (results as the constants above, or the fill's result).
  int ReadStream();
  // kRestored when nothing was lost or after rebuilding.
  RestoreResult Restore();

  // kVolumeOutOfRange outside -10000..0 (nothing changes).
  VolumeResult SetVolume(int32_t volume);
  void SetMute(bool mute);
  void SetPan(int32_t pan);
  void SetLoopPosition(int32_t ms);

  int IsPlaying() const;
  int IsPaused() const { return paused_; }
  bool HasBuffer() const;
  int GetLoop() const { return loop_; }
  int Kind() const { return kind_; }
  int32_t Volume() const { return volume_; }
  bool IsMuted() const { return muted_; }
  int32_t Pan() const;
  uint32_t BytesPerSecond() const { return bytes_per_second_; }
  uint32_t StartTime() const { return start_time_; }
  uint32_t StreamBufferSize() const { return stream_buffer_size_; }
  const std::string& SourceFileName() const { return source_file_name_; }
  // The device buffer (tests and the sound viewer look at its cursors).
  platform::AudioBuffer* DeviceBuffer() { return dsb_.get(); }

 private:
  void Reset();
  int Fill(uint8_t* out, uint32_t bytes, int loop);
  void FillDevice(uint32_t offset, uint32_t bytes, int loop, int* result);
  void ArmTimer();
  void Tick(uint32_t generation);
  void ApplyVolume();

  mutable std::recursive_mutex lock_;
  platform::AudioDevice* device_ = nullptr;
  uint32_t timer_id_ = 0;  // the generation of the pending refill, 0 when none
  uint32_t timer_generation_ = 0;
  uint32_t write_cursor_ = 0;
  uint32_t bytes_per_second_ = 0;
  uint32_t start_time_ = 0;
  int paused_ = 0;
  uint32_t stream_buffer_size_ = 0;
  std::unique_ptr<platform::AudioBuffer> dsb_;
  bool muted_ = false;
  int32_t volume_ = 0;
  int32_t silence_count_ = 0;
  int kind_ = kEmpty;
  CMp3 mp3_;
  COggVorbis ogg_;
  std::string source_file_name_;
  int loop_ = 0;
  int32_t loop_position_ = 0;
  uint32_t pause_time_ = 0;
};

class CSoundManager : public CMessageReceiver {
 public:
  enum Flags { kStatic = 1, kStreaming = 2 };

  CSoundManager() : CMessageReceiver("CSoundManager") {}

  // kNoDevice: without a device that plays (the game then runs silent).
  enum InitializeResult : int { kInitialized = 0, kAlreadyInitialized = 1, kNoDevice = 2 };
  static InitializeResult Initialize(platform::AudioDevice* device);
  // Forgets the device and the list (the device's owner calls it before destroying the device).
  static void Shutdown();
  static bool IsInitialized();
  static platform::AudioDevice* GetDevice();

  // 0 = success; 1 when not initialised or a streaming create failed; a static create's code.
  int CreateBuffer(CSoundBuffer* buffer, const uint8_t* image, uint32_t size, int flags);
  static void AddStream(CSoundBuffer* buffer);
  static int RemoveStream(CSoundBuffer* buffer);
  // Restores every listed buffer (the application became active again).
  static void RestoreAll();

  // WM_ACTIVATEAPP with a non-zero wParam restores the listed buffers; always 0.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;
};
