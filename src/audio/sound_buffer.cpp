/*
 * Decodes a WAVE, MP3 or Ogg Vorbis image into a device buffer and plays it. A static sound is
 * decoded whole and its decoders are closed; a streaming one keeps its decoder and refills a ring
 * behind the play cursor. A create has to succeed before Play does anything; Play then arms a
 * timer whose ticks re-arm themselves until Stop clears the pending id. The buffer lock is
 * recursive because these methods call one another while holding it. The manager keeps plain
 * pointers to streaming buffers, so a buffer leaves that list before it is rebuilt or destroyed.
 */
#include "audio/sound_buffer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/riff.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// Shared by the static manager methods and guarded by list_lock. device and initialised are set
// and cleared together, and registered changes along with streams.
struct ManagerState {
  std::mutex list_lock;
  platform::AudioDevice* device = nullptr;
  bool initialised = false;
  std::list<CSoundBuffer*> streams;
  int registered = 0;
};

// A function-local static is built on first use, so static objects elsewhere can call the manager
// whatever their order of construction.
ManagerState& State() {
  static ManagerState state;
  return state;
}

void Log(const char* text) { EngineLog().Write(text); }

}  // namespace

// ---- CSoundBuffer ----

CSoundBuffer::~CSoundBuffer() {
  {
    // The lock is let go again before Cancel: a running Tick needs it to finish, so waiting for
    // that tick with the lock held would never end.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    timer_id_ = 0;
  }
  // Wait for a refill that is running right now; a refill that starts later finds no pending id.
  if (device_) device_->Timer().Cancel(this);
  CSoundManager::RemoveStream(this);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  dsb_.reset();
}

// Back to empty (the caller has taken the buffer off the manager's list first: the list lock comes before
// the buffer lock).
void CSoundBuffer::Reset() {
  // Stop has to run while the device buffer and decoders are still there, because it rewinds the
  // one and refills the other. volume_, muted_ and loop_position_ are left alone, so they carry
  // over to the next sound.
  Stop();
  timer_id_ = 0;
  dsb_.reset();
  mp3_.Close();
  ogg_.Close();
  kind_ = kEmpty;
  stream_buffer_size_ = 0;
  bytes_per_second_ = 0;
  write_cursor_ = 0;
  silence_count_ = 0;
  paused_ = 0;
  start_time_ = 0;
  pause_time_ = 0;
  source_file_name_.clear();
}

// With neither decoder open the output is silence and the result 0, so a caller gets defined bytes
// in either case.
int CSoundBuffer::Fill(uint8_t* out, uint32_t bytes, int loop) {
  if (mp3_.IsActive()) return mp3_.CopyPcm(out, bytes, loop);
  if (ogg_.IsOpen()) return ogg_.Fill(out, bytes, loop);
  std::memset(out, 0, bytes);
  return 0;
}

// Decodes `bytes` bytes into the device buffer at offset; the fill's result goes to *result when given.
void CSoundBuffer::FillDevice(uint32_t offset, uint32_t bytes, int loop, int* result) {
  // A static sound has a ring size of 0, so the pre-fill in Stop ends here and leaves its samples
  // alone. The same goes for an empty second region in ReadStream; *result is then not written.
  if (bytes == 0) return;
  std::vector<uint8_t> work(bytes);
  int r = Fill(work.data(), bytes, loop);
  if (result) *result = r;
  dsb_->Write(offset, work.data(), bytes);
}

// The RIFF parse picks the way in: no RIFF header means trying MP3 and then Ogg Vorbis, 16-bit PCM
// is copied as it is, and other WAVE formats go through mp3_. All ways end with the samples in
// `work`, from which one device buffer is filled.
int CSoundBuffer::CreateStaticSoundBuffer(platform::AudioDevice* device, const uint8_t* image, uint32_t size) {
  CSoundManager::RemoveStream(this);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Reset();
  if (!image || size == 0) {
    Log("CSoundBuffer::CreateStaticSoundBuffer : mmioOpenの失敗");
    return kCreateNoImage;
  }
  RiffWave wave;
  RiffResult riff = ParseRiffWave(image, size, &wave);
  platform::PcmFormat format;
  uint64_t pcm_size = 0;
  const uint8_t* pcm = nullptr;
  bool ogg = false;
  if (riff == kRiffNotRiff) {
    int mp3_code = mp3_.OpenStaticMp3(image, size);
    if (mp3_code != 0) {
      if (ogg_.OpenStatic(image, size) != 0) {
        Log("CSoundBuffer::CreateStaticSoundBuffer : Waveファイルでない");
        return mp3_code;
      }
      ogg = true;
      format = ogg_.GetFormat();
      pcm_size = ogg_.GetTotalBytes();
    } else {
      format = mp3_.GetFormat();
      pcm_size = mp3_.GetStepOutputSize();
    }
  } else if (riff == kRiffNoFormat) {
    Log("CSoundBuffer::CreateStaticSoundBuffer : fmtチャンクが指定できない");
    return kCreateNoFormatChunk;
  } else if (riff == kRiffNoData) {
    Log("CSoundBuffer::CreateStaticSoundBuffer : データチャンクなさげ");
    return kCreateNoDataChunk;
  } else {
    const WaveFormat& w = wave.format;
    format.channels = w.channels;
    format.rate = static_cast<int>(w.rate);
    // The mixer plays 16-bit mono and stereo; every other WAVE goes through the converter.
    if (w.tag == 1 && w.bits == 16 && format.Valid()) {
      pcm = wave.data;
      // Rounded down to whole blocks so that a cut file does not end inside a sample: with blocks
      // of 4 bytes, 1003 bytes become 1000.
      pcm_size = wave.data_size - wave.data_size % format.BlockAlign();
    } else if (mp3_.OpenStaticWave(image, size) == 0) {
      format = mp3_.GetFormat();
      pcm_size = mp3_.GetStepOutputSize();
    } else {
      Log("CSoundBuffer::非対応のWAVE FORMAT");
      return kCreateUnsupportedWave;
    }
  }

  // The vector starts zeroed, so bytes that a decoder leaves unwritten play as silence. The extra
  // bytes also keep it from being empty when pcm_size is 0.
  std::vector<uint8_t> work(static_cast<size_t>(pcm_size) + 4096);
  if (mp3_.IsActive()) {
    if (mp3_.ConvertAll(work.data()) != 0) {
      Log("CSoundBuffer::Acmでの変換に失敗");
      mp3_.Close();
      return kCreateConversionFailed;
    }
    // The size used so far only served to allocate the work area; the device buffer is made to the
    // size really converted.
    pcm_size = mp3_.GetConvertedSize();
  } else if (ogg) {
    ogg_.Fill(work.data(), static_cast<uint32_t>(pcm_size), 0);
  } else {
    std::memcpy(work.data(), pcm, static_cast<size_t>(pcm_size));
  }
  // A static sound never decodes again, and the caller frees the image next.
  mp3_.Close();
  ogg_.Close();

  // A null device ends like a mixer that cannot make the buffer, with kind_ still kEmpty from
  // Reset.
  dsb_ = device ? device->Mixer().CreateBuffer(format, static_cast<uint32_t>(pcm_size), true) : nullptr;
  if (!dsb_) {
    Log("CSoundBuffer::CreateStatocSoundBufferのCreateSoundBuffer()で失敗");
    return kCreateNoDeviceBuffer;
  }
  device_ = device;
  dsb_->Write(0, work.data(), dsb_->Size());
  // The new device buffer knows nothing of a volume or mute set earlier, so they are handed to it
  // here.
  ApplyVolume();
  kind_ = kStatic;
  bytes_per_second_ = format.BytesPerSecond();
  return kCreated;
}

// Ogg Vorbis is tried first here, then MP3. The buffer is not put on the manager's list;
// CSoundManager::CreateBuffer does that after a success.
int CSoundBuffer::CreateStreamSoundBuffer(platform::AudioDevice* device, const uint8_t* image, uint32_t size) {
  CSoundManager::RemoveStream(this);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Reset();
  platform::PcmFormat format;
  if (ogg_.OpenStream(image, size) == 0) {
    format = ogg_.GetFormat();
    // The decoder has only just been opened, so a loop position set before the create is passed on
    // now.
    ogg_.SetLoopPosition(loop_position_);
  } else if (mp3_.OpenStream(image, size) == 0) {
    format = mp3_.GetFormat();
  } else {
    Log("CSoundBuffer::CreateStreamSoundBuffer m_Mp3.Open error\n");
    return kCreateNoDecoder;
  }
  // One second of sound, twice the refill period: at 44100 Hz in 16-bit stereo the ring is 176400
  // bytes and a refill replaces about 88200.
  stream_buffer_size_ = format.BytesPerSecond();
  dsb_ = device ? device->Mixer().CreateBuffer(format, stream_buffer_size_, true) : nullptr;
  if (!dsb_) {
    Log("CSoundBuffer::CreateStreamSoundBufferのCreateSoundBuffer()で失敗");
    mp3_.Close();
    ogg_.Close();
    stream_buffer_size_ = 0;
    return kCreateNoDeviceBuffer;
  }
  device_ = device;
  // The ring is full before playing starts and write_cursor_ is still 0, so the first refill
  // replaces the part from 0 up to the play cursor.
  FillDevice(0, stream_buffer_size_, 0, nullptr);
  ApplyVolume();
  kind_ = kStreaming;
  bytes_per_second_ = format.BytesPerSecond();
  return kCreated;
}

int CSoundBuffer::LoadStaticFromFile(platform::AudioDevice* device, const std::string& path) {
  std::vector<uint8_t> file;
  // Image sizes are 32 bits wide; a larger file is refused because the cast below would cut its
  // size.
  if (!platform::ReadWholeFile(path, &file) || file.size() > UINT32_MAX) return kCreateNoDecoder;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (CreateStaticSoundBuffer(device, file.data(), static_cast<uint32_t>(file.size())) != kCreated)
    return kCreateNoDecoder;
  // Set after the create, whose Reset clears the name. Restore needs it to load the sound again.
  source_file_name_ = path;
  kind_ = kStatic;
  return kCreated;
}

// Muting changes only what the device gets; volume_ keeps the wanted value for when the mute ends.
void CSoundBuffer::ApplyVolume() {
  if (dsb_) dsb_->SetVolume(muted_ ? platform::kSilentVolume : volume_);
}

CSoundBuffer::PlayResult CSoundBuffer::Play(int loop) {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!dsb_) return kPlayNoBuffer;
    // Stored even if the sound is already playing, so the next refill of a stream follows the new
    // loop value.
    loop_ = loop;
    uint32_t now = platform::GetTickCount();
    if (paused_) {
      paused_ = 0;
      // Moves the start forward by the length of the pause. Started at 1000, paused at 4000 and
      // resumed at 9000, it becomes 6000, and 3000 ms played remain. Unsigned arithmetic keeps
      // this right when the tick count wraps.
      start_time_ += now - pause_time_;
    } else {
      if (dsb_->IsPlaying()) return kPlayAlreadyPlaying;
      dsb_->SetPosition(0);
      start_time_ = now;
    }
    pause_time_ = 0;
    ApplyVolume();
    if (!dsb_->IsLost()) {
      // A streaming buffer always loops over its ring; its decoder decides when the sound ends.
      dsb_->Play(loop != 0 || kind_ == kStreaming);
      if (kind_ == kStreaming) ArmTimer();
      return kPlayStarted;
    }
  }
  return Restore() == kRestored ? kPlayStarted : kPlayNoBuffer;
}

void CSoundBuffer::ArmTimer() {
  if (!device_) return;
  // 0 means that no refill is pending, so the counter skips it on wrapping: after 0xFFFFFFFF comes
  // 1. Each arming gets a new number, which makes ticks armed earlier stale.
  uint32_t generation = ++timer_generation_ ? timer_generation_ : ++timer_generation_;
  timer_id_ = generation;
  device_->Timer().Set(kRefillPeriod, this, [this, generation] { Tick(generation); });
}

// The refill tick, on the timer thread. The pending id is checked and the timer re-armed under the lock,
// so a tick that was already waiting when the buffer stopped (or was stopped and played again) ends here.
void CSoundBuffer::Tick(uint32_t generation) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (timer_id_ != generation) return;
  // Other results, kReadPaused among them, fall through to the re-arming, so a paused stream goes
  // on ticking without decoding. When Play resumes it, the new generation ends the old chain and
  // only one remains.
  if (ReadStream() == COggVorbis::kEnd) {
    // The first two ends raise the count to 2 and the third stops the sound. The two periods
    // between them add up to the length of the ring, which lets its last sound play out.
    if (silence_count_ > 1) {
      uint32_t play = 0, write = 0;
      if (dsb_) dsb_->GetPositions(&play, &write);
      char line[96];
      std::snprintf(line, sizeof line, "CSoundBufferStream SILENCE!! but... a = %u b = %u", play, write);
      Log(line);
      Stop();
      return;
    }
    ++silence_count_;
  }
  ArmTimer();
}

// The timer and the decoder are left as they are; ReadStream returns early while paused_ is set,
// and Play goes on without resetting the position.
CSoundBuffer::PauseResult CSoundBuffer::Pause() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!dsb_ || !dsb_->IsPlaying()) return kPauseNothingPlaying;
  paused_ = 1;
  dsb_->Stop();
  pause_time_ = platform::GetTickCount();
  return kPaused;
}

void CSoundBuffer::Stop() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // A paused buffer is not playing on the device but still has to be rewound, hence the test of
  // paused_. On a stopped buffer the call does nothing.
  if (!dsb_ || !(dsb_->IsPlaying() || paused_)) return;
  // The rewind comes before the pre-fill at the end, which would otherwise put the continuation of
  // the sound into the ring.
  if (kind_ == kStreaming) {
    if (mp3_.IsActive())
      mp3_.Rewind();
    else if (ogg_.IsOpen())
      ogg_.Rewind();
  }
  write_cursor_ = 0;
  silence_count_ = 0;
  timer_id_ = 0;
  dsb_->Stop();
  dsb_->SetPosition(0);
  paused_ = 0;
  start_time_ = 0;
  pause_time_ = 0;
  // A streaming ring is pre-filled from the start so that the next Play starts at the beginning.
  FillDevice(0, stream_buffer_size_, 0, nullptr);
}

void CSoundBuffer::Release() {
  CSoundManager::RemoveStream(this);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Reset();
}

// Replaces what has been played since the last refill, the stretch from write_cursor_ up to the
// play cursor, with newly decoded sound.
int CSoundBuffer::ReadStream() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!dsb_) {
    Log("CSoundBuffer::ReadStream m_lpDSB がNULL");
    return kReadNoBuffer;
  }
  if (paused_) return kReadPaused;
  uint32_t play = 0, write = 0;
  dsb_->GetPositions(&play, &write);
  if (play == 0 && write == 0) return kReadNotStarted;
  const uint32_t size = stream_buffer_size_;
  if (size == 0) return kReadLockFailed;
  // The wrap below leaves a cursor equal to size as it is, so it is brought back to 0 here; offset
  // is then less than size.
  if (write_cursor_ >= size) write_cursor_ = 0;
  uint32_t offset = write_cursor_;
  // In a ring of 1000 with offset 900 and play 300, count is 400: 100 bytes go to the end and 300
  // to the start, and the cursor becomes 300. Equal cursors count as a full ring.
  uint32_t count = play > offset ? play - offset : size - offset + play;
  write_cursor_ = offset + count;
  if (write_cursor_ > size) write_cursor_ -= size;
  // One or two regions: up to the end of the ring, then from its start.
  uint32_t first = count < size - offset ? count : size - offset;
  int result = 0;
  // The first region has at least one byte, so result does get set; the result of the second
  // region is not used.
  FillDevice(offset, first, loop_, &result);
  FillDevice(0, count - first, loop_, nullptr);
  return result;
}

// A static buffer read from a file is loaded again. A streaming buffer still has its decoder (with its own
// copy of the sound), so it gets a new ring filled from where the decoder is and, if it was playing, goes
// on playing: the music carries on after the device came back, less the second that was in the old ring.
CSoundBuffer::RestoreResult CSoundBuffer::Restore() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!dsb_) return kRestoreNoBuffer;
  if (!dsb_->IsLost()) return kRestored;
  dsb_->Restore();
  if (kind_ == kStreaming && device_) {
    // Read before the id is cleared below. Format and pan are also saved first, as they are held
    // only by the device buffer about to be replaced.
    const bool was_playing = timer_id_ != 0 && !paused_;
    const platform::PcmFormat format = dsb_->Format();
    const int32_t pan = dsb_->Pan();
    timer_id_ = 0;
    dsb_ = device_->Mixer().CreateBuffer(format, stream_buffer_size_, true);
    if (!dsb_) {
      Log("CSoundBuffer::Restore のCreateSoundBuffer()で失敗");
      return kRestored;
    }
    write_cursor_ = 0;
    silence_count_ = 0;
    // Uses loop_, unlike the other pre-fills, because the decoder is somewhere inside the sound
    // and may reach its end here.
    FillDevice(0, stream_buffer_size_, loop_, nullptr);
    ApplyVolume();
    dsb_->SetPan(pan);
    if (was_playing) {
      dsb_->Play(true);
      ArmTimer();
    }
    return kRestored;
  }
  timer_id_ = 0;
  dsb_.reset();
  if (kind_ == kStatic && !source_file_name_.empty()) {
    // A copy is needed: the load clears source_file_name_ in Reset, and a reference to it would be
    // empty by the time the name is stored again.
    std::string path = source_file_name_;
    LoadStaticFromFile(CSoundManager::GetDevice(), path);
  }
  return kRestored;
}

CSoundBuffer::VolumeResult CSoundBuffer::SetVolume(int32_t volume) {
  if (volume > 0 || volume < platform::kSilentVolume) return kVolumeOutOfRange;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  volume_ = volume;
  // While muted the value is only kept; SetMute(false) brings it to the device.
  if (!muted_) ApplyVolume();
  return kVolumeSet;
}

void CSoundBuffer::SetMute(bool mute) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  muted_ = mute;
  ApplyVolume();
}

void CSoundBuffer::SetPan(int32_t pan) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (dsb_) dsb_->SetPan(pan);
}

int32_t CSoundBuffer::Pan() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return dsb_ ? dsb_->Pan() : 0;
}

void CSoundBuffer::SetLoopPosition(int32_t ms) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  loop_position_ = ms;
  ogg_.SetLoopPosition(ms);
}

int CSoundBuffer::IsPlaying() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return dsb_ && dsb_->IsPlaying() ? 1 : 0;
}

bool CSoundBuffer::HasBuffer() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return dsb_ != nullptr;
}

// ---- CSoundManager ----

CSoundManager::InitializeResult CSoundManager::Initialize(platform::AudioDevice* device) {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  // Tested before the device, so a second call keeps the first device whatever it is given.
  if (s.initialised) return kAlreadyInitialized;
  if (!device || !device->IsOpen()) return kNoDevice;
  s.device = device;
  s.initialised = true;
  return kInitialized;
}

// The buffers themselves are not touched; one destroyed later simply finds itself missing from the
// list.
void CSoundManager::Shutdown() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  s.device = nullptr;
  s.initialised = false;
  s.streams.clear();
  s.registered = 0;
}

bool CSoundManager::IsInitialized() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  return s.initialised;
}

platform::AudioDevice* CSoundManager::GetDevice() {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  return s.device;
}

int CSoundManager::CreateBuffer(CSoundBuffer* buffer, const uint8_t* image, uint32_t size, int flags) {
  platform::AudioDevice* device = GetDevice();
  if (!device) return 1;
  // kStatic is tested first and wins if both flags are set.
  if (flags & kStatic) return buffer->CreateStaticSoundBuffer(device, image, size);
  if (flags & kStreaming) {
    if (buffer->CreateStreamSoundBuffer(device, image, size) != 0) return 1;
    // AddStream does not look for duplicates; the create has already removed an older entry, so a
    // reloaded buffer is listed once.
    AddStream(buffer);
    return 0;
  }
  return 0;
}

void CSoundManager::AddStream(CSoundBuffer* buffer) {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  s.streams.push_back(buffer);
  ++s.registered;
}

int CSoundManager::RemoveStream(CSoundBuffer* buffer) {
  ManagerState& s = State();
  std::lock_guard<std::mutex> hold(s.list_lock);
  for (auto it = s.streams.begin(); it != s.streams.end(); ++it) {
    if (*it == buffer) {
      s.streams.erase(it);
      --s.registered;
      return 1;
    }
  }
  return 0;
}

void CSoundManager::RestoreAll() {
  // Restoring may rebuild a buffer, which takes it off the list: the walk goes over a copy.
  std::list<CSoundBuffer*> listed;
  {
    ManagerState& s = State();
    std::lock_guard<std::mutex> hold(s.list_lock);
    listed = s.streams;
  }
  // The list lock is free by now because Restore may take it through GetDevice, and it is not
  // recursive. The listed buffers have to stay alive until the walk ends.
  for (CSoundBuffer* b : listed) b->Restore();
}

int CSoundManager::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM wparam, platform::LPARAM) {
  if (message == platform::WM_ACTIVATEAPP && wparam != 0) {
    // The device is checked first, since Restore rebuilds only buffers that report themselves
    // lost.
    if (platform::AudioDevice* device = GetDevice()) device->CheckLost();
    RestoreAll();
  }
  return 0;
}
