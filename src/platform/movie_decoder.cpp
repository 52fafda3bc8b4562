/*
 * Plays a movie with two threads. Open sets up the FFmpeg objects and starts Run, which then has
 * them to itself until it is joined: it reads packets, converts pictures into the frames queue and
 * resamples sound into the pcm queue. The calling thread empties both queues in Update and
 * FeedSound under one mutex. The wake condition tells the decoder of room or a request, and
 * produced tells the caller that something arrived. Update must be called regularly, since it also
 * tops up the sound ring, which is written just a quarter of a second ahead.
 */
#include "platform/movie_decoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio_device.h"
#include "platform/clock.h"

#include "platform/ffmpeg_api.h"

namespace platform {
using ffmpeg::ff;
namespace {

// Any code other than 555, 565 and 888 falls to the four-byte format. BytesPerPixelOf has the same
// fallback, and the two must stay in step because the row pitch comes from one and the converter's
// output from the other.
AVPixelFormat PixelFormatOf(int code) {
  switch (code) {
    case 555: return AV_PIX_FMT_RGB555LE;
    case 565: return AV_PIX_FMT_RGB565LE;
    case 888: return AV_PIX_FMT_BGR24;
    default: return AV_PIX_FMT_BGR0;
  }
}

int BytesPerPixelOf(int code) { return code == 555 || code == 565 ? 2 : code == 888 ? 3 : 4; }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, text, sizeof text);
  return text;
}

constexpr int kSoundRing = kOutputRate;                  // one second of output frames
constexpr int kSoundLead = kOutputRate / 4;              // kept written ahead of the play cursor
// Beyond this TakeSound drops the oldest samples, which bounds the queue while nothing is playing
// it.
constexpr size_t kMaxQueuedSound = kOutputRate * 2 * 2;  // samples (two seconds of stereo)

// Bytes behind the last row of a converted picture that the converter may write into.
constexpr size_t kPictureTail = 256;

struct Frame {
  int64_t pts_ms = 0;
  std::vector<uint8_t> pixels;
};

}  // namespace

struct MovieDecoder::Impl {
  MovieOptions options;
  // Bytes behind ReadMemory and SeekMemory, empty for a movie opened by path. They must stay in
  // place as long as io exists.
  std::vector<uint8_t> memory;
  int64_t memory_pos = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  int video_index = -1, sound_index = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  // The pitch is in bytes and includes the padding of each row: a width of 100 with code 888 gives
  // 112 * 3 = 336, not 300.
  int width = 0, height = 0, pitch = 0;
  // Length of one picture. It stands in for missing timestamps and gives the last picture its end;
  // 33 remains if the stream reports no rate.
  int64_t frame_ms = 33;
  uint32_t duration_ms = 0;
  // Atomic because DecodeAll sets it while the decoding thread may be reading it without the lock.
  std::atomic<bool> convert{true};

  // Shared with the decoding thread.
  std::thread thread;
  // Guards the queues, the flags and the counters below, up to the main thread's own fields.
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable produced;
  std::deque<Frame> frames;
  // Interleaved left and right values. They are added and removed in even numbers, otherwise the
  // channels would swap.
  std::deque<int16_t> pcm;
  // Pixel buffers of pictures no longer needed, which TakeVideo reuses instead of allocating a new
  // one for each picture.
  std::vector<std::vector<uint8_t>> spare;
  // eof means that no more will be queued unless a restart clears it. done means that Run has left
  // its loop, so nobody will answer a restart request any more.
  bool eof = false, quit = false, restart = false, done = false;
  int64_t last_end_ms = 0;  // end time of the last frame decoded
  int64_t sound_end_ms = 0;
  int64_t decoded_frames = 0;

  // Main thread.
  Frame current;
  bool started = false, paused = false;
  // Both are RawClock values; the movie time is the raw clock minus origin_ms.
  int64_t origin_ms = 0, paused_at_ms = 0;
  uint64_t shown = 0;
  bool audio_clock = false;
  std::unique_ptr<AudioBuffer> ring;
  // Running counts of stereo sample frames since ResetSound, not wrapped at the ring's end. The
  // cursor below is a byte offset inside the ring.
  uint64_t played = 0, written = 0;
  uint32_t last_cursor = 0;

  // The thread must be joined first, as it uses everything freed here. This also cleans up after
  // an Open that failed halfway, when some pointers are still null. With custom I/O, closing the
  // input leaves io alone, so io and its buffer are freed separately; the buffer is taken from io
  // because FFmpeg may have replaced the one it was given.
  ~Impl() {
    StopThread();
    ring.reset();
    ff().sws_freeContext(scaler);
    ff().swr_free(&resampler);
    ff().avcodec_free_context(&video);
    ff().avcodec_free_context(&sound);
    ff().avformat_close_input(&format);
    if (io) {
      ff().av_freep(&io->buffer);
      ff().avio_context_free(&io);
    }
  }

  void StopThread() {
    if (!thread.joinable()) return;
    {
      // Setting the flag under the lock keeps the wake-up from falling between the thread's check
      // of its condition and its going to sleep, which would leave join waiting forever.
      std::lock_guard<std::mutex> guard(lock);
      quit = true;
    }
    wake.notify_all();
    thread.join();
  }

  static int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<Impl*>(opaque);
    int64_t left = static_cast<int64_t>(self->memory.size()) - self->memory_pos;
    // FFmpeg expects the end of the data as this code, not as a count of 0.
    if (left <= 0) return AVERROR_EOF;
    int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, self->memory.data() + self->memory_pos, static_cast<size_t>(n));
    self->memory_pos += n;
    return n;
  }
  static int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    int64_t size = static_cast<int64_t>(self->memory.size());
    // FFmpeg asks for the total size through the same callback; the position must not move then.
    if (whence & AVSEEK_SIZE) return size;
    // The mask removes flag bits that FFmpeg may add to the origin. A target equal to the size is
    // accepted, and the next read then reports the end.
    int64_t base = (whence & 3) == SEEK_CUR ? self->memory_pos : (whence & 3) == SEEK_END ? size : 0;
    int64_t target = base + offset;
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self->memory_pos = target;
    return target;
  }

  // On failure a context may already be allocated in *context. The destructor frees it for the
  // picture, and Open does so for the sound.
  bool OpenCodec(int index, AVCodecContext** context, std::string* error) {
    AVStream* stream = format->streams[index];
    const AVCodec* codec = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return *error = "no decoder for the stream's codec", false;
    *context = ff().avcodec_alloc_context3(codec);
    if (!*context || ff().avcodec_parameters_to_context(*context, stream->codecpar) < 0) {
      return *error = "cannot set up the decoder", false;
    }
    (*context)->thread_count = 1;
    int result = ff().avcodec_open2(*context, codec, nullptr);
    if (result < 0) return *error = "cannot open the decoder: " + AvError(result), false;
    return true;
  }

  // An empty path means reading from memory, which must be filled beforehand. The picture stream
  // is required, while any trouble with the sound stream just makes the movie silent. Every early
  // return leaves the cleanup to the destructor.
  bool Open(const std::string& path, std::string* error) {
    format = ff().avformat_alloc_context();
    if (!format) return *error = "out of memory", false;
    if (path.empty()) {
      constexpr int kIoBuffer = 32768;
      auto* buffer = static_cast<uint8_t*>(ff().av_malloc(kIoBuffer));
      // The callbacks receive this object's address, so an Impl must not move once it is open; the
      // unique_ptr that holds it ensures that.
      io = ff().avio_alloc_context(buffer, kIoBuffer, 0, this, &ReadMemory, nullptr, &SeekMemory);
      if (!io) {
        ff().av_free(buffer);
        return *error = "out of memory", false;
      }
      format->pb = io;
      format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    int result = ff().avformat_open_input(&format, path.empty() ? nullptr : path.c_str(), nullptr, nullptr);
    if (result < 0) {
      format = nullptr;  // freed by avformat_open_input
      return *error = "not a movie: " + AvError(result), false;
    }
    result = ff().avformat_find_stream_info(format, nullptr);
    if (result < 0) return *error = "cannot read the movie's streams: " + AvError(result), false;
    video_index = ff().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_index < 0) return *error = "the movie has no picture stream", false;
    if (!OpenCodec(video_index, &video, error)) return false;
    width = video->width;
    height = video->height;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
      return *error = "the movie's picture size is invalid", false;
    }
    // The converter's vector code writes pictures in groups of up to 16 pixels, so a row whose width is not
    // a multiple of 16 is written a little past its end: each row gets room for a whole last group, and the
    // buffer a tail behind the last row (see kPictureTail).
    pitch = ((width + 15) & ~15) * BytesPerPixelOf(options.pixel_format);
    AVRational rate = ff().av_guess_frame_rate(format, format->streams[video_index], nullptr);
    // A rate of 25/1 gives 40 ms and 30000/1001 gives 33. The lower bound of 1 keeps very high
    // rates from rounding to a picture without length.
    if (rate.num > 0 && rate.den > 0) frame_ms = std::max<int64_t>(1, ff().av_rescale(1000, rate.den, rate.num));
    // The container's duration is in microseconds.
    if (format->duration > 0) duration_ms = static_cast<uint32_t>(format->duration / 1000);

    sound_index = ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_index, nullptr, 0);
    if (sound_index >= 0 && options.audio) {
      std::string ignored;
      if (!OpenCodec(sound_index, &sound, &ignored)) {
        ff().avcodec_free_context(&sound);
      } else {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (ff().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &sound->ch_layout,
                                     sound->sample_fmt, sound->sample_rate, 0, nullptr) < 0 ||
            ff().swr_init(resampler) < 0) {
          ff().swr_free(&resampler);
          ff().avcodec_free_context(&sound);
        }
      }
    }
    if (!sound) sound_index = -1;
    if (sound) {
      PcmFormat pcm_format;
      ring = options.audio->Mixer().CreateBuffer(pcm_format, kSoundRing * pcm_format.BlockAlign(), false);
      if (ring) ring->SetVolume(options.volume);
      // A headless or closed device cannot serve as the clock, but the ring is still created and
      // fed for it.
      audio_clock = ring && dynamic_cast<HeadlessAudioDevice*>(options.audio) == nullptr && options.audio->IsOpen();
    }
    // Started last: from here on the format and codec contexts belong to the thread.
    thread = std::thread([this] { Run(); });
    return true;
  }

  // ---- decoding thread ----

  int64_t PtsMs(const AVFrame* frame, int index) const {
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return -1;
    AVStream* stream = format->streams[index];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return ff().av_rescale_q(pts - start, stream->time_base, AVRational{1, 1000});
  }

  void TakeVideo(AVFrame* frame) {
    Frame out;
    int64_t pts = PtsMs(frame, video_index);
    {
      std::lock_guard<std::mutex> guard(lock);
      // Without a timestamp the picture's number decides: after 10 decoded pictures of 40 ms the
      // next one is placed at 400 ms.
      out.pts_ms = pts >= 0 ? pts : decoded_frames * frame_ms;
      if (!spare.empty()) {
        out.pixels = std::move(spare.back());
        spare.pop_back();
      }
    }
    out.pixels.resize(static_cast<size_t>(pitch) * static_cast<size_t>(height) + kPictureTail);
    // With conversion off the picture is still queued with its time, so counting and end detection
    // work the same.
    if (convert) {
      // The context is rebuilt just when the source size or format changes. The output keeps the
      // size found at opening, so a change in mid-stream cannot outgrow the buffer.
      scaler = ff().sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         width, height, PixelFormatOf(options.pixel_format), SWS_POINT, nullptr,
                                         nullptr, nullptr);
      if (scaler) {
        uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {pitch, 0, 0, 0};
        ff().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
      }
    }
    std::lock_guard<std::mutex> guard(lock);
    ++decoded_frames;
    // The maximum keeps the end from moving back if timestamps arrive out of order; Update relies
    // on it to tell whether a due picture may still be missing.
    last_end_ms = std::max(last_end_ms, out.pts_ms + frame_ms);
    frames.push_back(std::move(out));
    produced.notify_all();
  }

  void TakeSound(AVFrame* frame) {
    // An upper bound that includes samples the resampler still holds from earlier calls. The real
    // count per channel comes back from swr_convert.
    int capacity = ff().swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0) return;
    std::vector<int16_t> out(static_cast<size_t>(capacity) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    int n = ff().swr_convert(resampler, planes, capacity, const_cast<const uint8_t**>(frame->extended_data),
                             frame->nb_samples);
    if (n <= 0) return;
    std::lock_guard<std::mutex> guard(lock);
    pcm.insert(pcm.end(), out.begin(), out.begin() + n * 2);
    while (pcm.size() > kMaxQueuedSound) pcm.pop_front();
    produced.notify_all();
    int64_t pts = PtsMs(frame, sound_index);
    // The end comes from the source's own length: 1152 samples at 44100 Hz last 26 ms.
    if (pts >= 0) sound_end_ms = std::max(sound_end_ms, pts + int64_t{frame->nb_samples} * 1000 / frame->sample_rate);
  }

  // Takes out all that the decoder has ready. Doing this after each packet leaves the decoder free
  // to accept the next one.
  void Drain(AVCodecContext* context, AVFrame* frame, int index) {
    while (ff().avcodec_receive_frame(context, frame) == 0) {
      if (index == video_index)
        TakeVideo(frame);
      else
        TakeSound(frame);
      ff().av_frame_unref(frame);
    }
  }

  // Called with the lock held. Normally frames_ahead pictures are enough, but while less than half
  // a second of sound is queued, decoding goes on up to eight times as many. With 4 ahead, that is
  // 4 pictures when sound is plentiful and up to 32 when the file stores its sound late.
  bool WantsMore() {
    size_t ahead = static_cast<size_t>(std::max(1, options.frames_ahead));
    if (frames.size() < ahead) return true;
    return sound && pcm.size() < static_cast<size_t>(kSoundLead) * 4 && frames.size() < ahead * 8;
  }

  void Run() {
    AVPacket* packet = ff().av_packet_alloc();
    AVFrame* frame = ff().av_frame_alloc();
    if (!packet || !frame) {
      std::lock_guard<std::mutex> guard(lock);
      eof = true;
      produced.notify_all();
    }
    while (packet && frame) {
      {
        std::unique_lock<std::mutex> guard(lock);
        // At the end of the file the thread sleeps here until a restart or quit, which is why the
        // movie can be played again without reopening it.
        wake.wait(guard, [this] { return quit || restart || (!eof && WantsMore()); });
        if (quit) break;
        if (restart) {
          // Back to the start; what was decoded before belongs to the old pass.
          ff().av_seek_frame(format, -1, format->start_time != AV_NOPTS_VALUE ? format->start_time : 0,
                             AVSEEK_FLAG_BACKWARD);
          // The flush drops pictures from the old position and also ends the draining state that
          // the null packet at the end of the file put the decoder into; without it no further
          // packet would be accepted.
          ff().avcodec_flush_buffers(video);
          if (sound) ff().avcodec_flush_buffers(sound);
          for (Frame& old : frames) spare.push_back(std::move(old.pixels));
          frames.clear();
          pcm.clear();
          eof = false;
          last_end_ms = sound_end_ms = 0;
          decoded_frames = 0;
          restart = false;
          // Restart waits for the cleared flag.
          produced.notify_all();
          continue;
        }
      }
      int result = ff().av_read_frame(format, packet);
      if (result < 0) {
        // End of the file (or a damaged tail): flush what the decoders still hold.
        ff().avcodec_send_packet(video, nullptr);
        Drain(video, frame, video_index);
        if (sound) {
          ff().avcodec_send_packet(sound, nullptr);
          Drain(sound, frame, sound_index);
        }
        std::lock_guard<std::mutex> guard(lock);
        // Set after the last pictures are queued, so whoever sees eof with an empty queue knows
        // that nothing more is coming.
        eof = true;
        produced.notify_all();
        continue;
      }
      AVCodecContext* context = packet->stream_index == video_index   ? video
                                : packet->stream_index == sound_index ? sound
                                                                      : nullptr;
      if (context && ff().avcodec_send_packet(context, packet) >= 0) Drain(context, frame, packet->stream_index);
      ff().av_packet_unref(packet);
    }
    ff().av_packet_free(&packet);
    ff().av_frame_free(&frame);
    std::lock_guard<std::mutex> guard(lock);
    // Releases a Restart that would otherwise wait for a thread that has ended, also when the
    // allocations above failed.
    done = eof = true;
    produced.notify_all();
  }

  // ---- main thread ----

  int64_t RawClock() {
    if (!audio_clock) return GetTickCount();
    uint32_t play = 0, write = 0;
    ring->GetPositions(&play, &write);
    uint32_t size = ring->Size();
    // The distance the cursor moved, across the wrap too: in a ring of 1000 bytes, going from 900
    // to 100 is 200 bytes or 50 frames of 4 bytes. Whole laps are invisible to this, so calls must
    // come less than one ring length, a second, apart.
    played += ((play + size - last_cursor) % size) / 4;
    last_cursor = play;
    return static_cast<int64_t>(played * 1000 / kOutputRate);
  }

  int64_t Now() {
    if (!started) return 0;
    if (paused) return paused_at_ms - origin_ms;
    return RawClock() - origin_ms;
  }

  // Keeps the sound ring written a little ahead of its play cursor: the movie's sound, or silence when the
  // decoder has none ready (so that the ring never plays old sound again).
  void FeedSound() {
    if (!ring || !started || paused) return;
    // With the audio clock RawClock does this counting; otherwise it returns the tick count and
    // the cursor has to be followed here.
    if (!audio_clock) {
      uint32_t play = 0, write = 0;
      ring->GetPositions(&play, &write);
      uint32_t size = ring->Size();
      played += ((play + size - last_cursor) % size) / 4;
      last_cursor = play;
    }
    // After a late call the cursor has overtaken the written part. Writing resumes at the cursor,
    // as the places before it have already been played.
    if (written < played) written = played;
    uint64_t want = played + kSoundLead;
    if (written >= want) return;
    // Filled with zeros, so what the queue cannot supply stays silent.
    std::vector<int16_t> block(static_cast<size_t>(want - written) * 2, 0);
    {
      std::lock_guard<std::mutex> guard(lock);
      size_t n = std::min(block.size(), pcm.size());
      std::copy(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(n), block.begin());
      pcm.erase(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(n));
    }
    wake.notify_all();
    uint32_t offset = static_cast<uint32_t>((written % kSoundRing) * 4);
    ring->Write(offset, reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size() * 2));
    written = want;
  }

  // Playback must be stopped and the counters zeroed before Start reads the clock, or old sound
  // and an old position would carry over.
  void ResetSound() {
    if (!ring) return;
    ring->Stop();
    std::vector<uint8_t> silence(ring->Size(), 0);
    ring->Write(0, silence.data(), ring->Size());
    ring->SetPosition(0);
    played = written = 0;
    last_cursor = 0;
  }
};

MovieDecoder::MovieDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::OpenFile(const std::string& utf8_path, const MovieOptions& options,
                                                     std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  // An empty path would make Open read from memory.
  if (utf8_path.empty()) return *error = "no file name", nullptr;
  if (!ffmpeg::Functions(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (!impl->Open(utf8_path, error)) return nullptr;
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(impl)));
}

std::unique_ptr<MovieDecoder> MovieDecoder::OpenMemory(std::vector<uint8_t> bytes, const MovieOptions& options,
                                                       std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (bytes.empty()) return *error = "the movie is empty", nullptr;
  if (!ffmpeg::Functions(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->memory = std::move(bytes);
  if (!impl->Open(std::string(), error)) return nullptr;
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(impl)));
}

int MovieDecoder::Width() const { return impl_->width; }
int MovieDecoder::Height() const { return impl_->height; }
bool MovieDecoder::HasSound() const { return impl_->sound != nullptr; }
uint32_t MovieDecoder::DurationMs() const { return impl_->duration_ms; }
uint64_t MovieDecoder::FramesShown() const { return impl_->shown; }
bool MovieDecoder::Paused() const { return impl_->paused; }
const uint8_t* MovieDecoder::Pixels() const {
  return impl_->current.pixels.empty() ? nullptr : impl_->current.pixels.data();
}
int MovieDecoder::Pitch() const { return impl_->pitch; }

void MovieDecoder::Start() {
  Impl& m = *impl_;
  m.ResetSound();
  if (m.ring) {
    // The sound starts with the picture: wait for the first part of it.
    std::unique_lock<std::mutex> guard(m.lock);
    m.wake.notify_all();
    // The amount is exactly what the first FeedSound writes, a quarter of a second of stereo. The
    // end of the file also ends the wait, for movies with less sound than that.
    m.produced.wait(guard, [&m] { return m.pcm.size() >= kSoundLead * 2 || m.eof || m.restart; });
  }
  m.started = true;
  m.paused = false;
  // Read after the wait, so the time spent waiting does not count as movie time.
  m.origin_ms = m.RawClock();
  m.FeedSound();
  if (m.ring) m.ring->Play(true);
}

void MovieDecoder::Pause() {
  Impl& m = *impl_;
  if (!m.started || m.paused) return;
  m.paused_at_ms = m.RawClock();
  m.paused = true;
  if (m.ring) m.ring->Stop();
}

void MovieDecoder::Resume() {
  Impl& m = *impl_;
  if (!m.started || !m.paused) return;
  m.paused = false;
  // Moves the origin by the length of the pause: origin 1000, paused at 5000 and resumed at 9000
  // gives origin 5000, and the time goes on from 4000.
  m.origin_ms += m.RawClock() - m.paused_at_ms;
  if (m.ring) m.ring->Play(true);
}

// The decoding thread does the seek itself, and this waits until it has emptied the queues. The
// old picture stays current until the next Update, which replaces it at once because shown is 0
// again. A paused movie runs afterwards; one that was not started stays so.
void MovieDecoder::Restart() {
  Impl& m = *impl_;
  {
    std::unique_lock<std::mutex> guard(m.lock);
    m.restart = true;
    m.wake.notify_all();
    m.produced.wait(guard, [&m] { return !m.restart || m.done; });
  }
  m.shown = 0;
  bool was_started = m.started;
  if (was_started) Start();
}

void MovieDecoder::SetVolume(int32_t volume) {
  impl_->options.volume = std::clamp(volume, kSilentVolume, 0);
  if (impl_->ring) impl_->ring->SetVolume(impl_->options.volume);
}

uint32_t MovieDecoder::TimeMs() { return static_cast<uint32_t>(std::max<int64_t>(0, impl_->Now())); }

// Takes every picture that is due and keeps the last: with pictures at 0, 40, 80 and 120 ms and a
// time of 100, the one at 80 remains. Those passed over count as shown too.
bool MovieDecoder::Update() {
  Impl& m = *impl_;
  m.FeedSound();
  int64_t now = m.Now();
  bool changed = false;
  std::unique_lock<std::mutex> guard(m.lock);
  for (;;) {
    // The first picture is shown at once; a later one when its time has come.
    bool due = m.frames.empty() ? false : (m.shown == 0 && !changed) || m.frames.front().pts_ms <= now;
    if (m.frames.empty()) {
      // Waiting makes sense only if a due picture can still come: while the newest decoded picture
      // has not ended, the queue may be empty without anything being late.
      bool need = !m.eof && (m.shown == 0 || m.last_end_ms <= now);
      if (!need || m.restart) break;
      m.wake.notify_all();
      m.produced.wait(guard, [&m] { return !m.frames.empty() || m.eof || m.quit; });
      continue;
    }
    if (!due) break;
    if (!m.current.pixels.empty()) m.spare.push_back(std::move(m.current.pixels));
    m.current = std::move(m.frames.front());
    m.frames.pop_front();
    ++m.shown;
    changed = true;
  }
  guard.unlock();
  m.wake.notify_all();
  return changed;
}

bool MovieDecoder::AtEnd() {
  Impl& m = *impl_;
  int64_t now = m.Now();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!m.eof || !m.frames.empty() || m.restart) return false;
  // The longer of the two streams decides, so sound that outlasts the pictures is heard to its
  // end.
  int64_t end = std::max(m.last_end_ms, m.sound ? m.sound_end_ms : 0);
  return m.decoded_frames == 0 || now >= end;
}

bool MovieDecoder::CopyTo(uint8_t* target, int target_pitch, int target_width, int target_height) const {
  const Impl& m = *impl_;
  if (m.current.pixels.empty() || !target) return false;
  int bpp = BytesPerPixelOf(m.options.pixel_format);
  int w = std::min(m.width, target_width), h = std::min(m.height, target_height);
  // A picture exists, there is just nothing of it to copy; that counts as success.
  if (w <= 0 || h <= 0) return true;
  for (int y = 0; y < h; ++y) {
    // Copies the visible pixels without the row padding, so nothing beyond the clipped width is
    // written to the target.
    std::memcpy(target + static_cast<ptrdiff_t>(y) * target_pitch,
                m.current.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m.pitch),
                static_cast<size_t>(w) * static_cast<size_t>(bpp));
  }
  return true;
}

// Throws away pictures and sound as they come, which keeps the decoder running. The count includes
// pictures that were already queued at the call, but not those Update has taken.
uint64_t MovieDecoder::DecodeAll(bool convert) {
  Impl& m = *impl_;
  m.convert = convert;
  uint64_t count = 0;
  std::unique_lock<std::mutex> guard(m.lock);
  for (;;) {
    while (!m.frames.empty()) {
      m.spare.push_back(std::move(m.frames.front().pixels));
      m.frames.pop_front();
      ++count;
    }
    m.pcm.clear();
    // Tested after emptying the queue under the same lock, so the last pictures are counted before
    // leaving.
    if (m.eof) break;
    m.wake.notify_all();
    m.produced.wait(guard, [&m] { return !m.frames.empty() || m.eof; });
  }
  m.convert = true;
  return count;
}

}  // namespace platform
