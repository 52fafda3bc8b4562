/*
 * Decodes a sound image held in memory to 16-bit PCM through one of two decoders behind the same
 * interface, one on libmpg123 and one on libsndfile. Neither library opens a file: each decoder
 * passes itself to its library as the callbacks' user pointer, and the callbacks serve bytes from
 * its MemorySource. The two functions at the end give a decoder out only after its Open succeeded,
 * so Read, Rewind and TotalBytes rely on a live handle and a valid format without checking again.
 */
#include "platform/pcm_decode.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// A read position over a memory image, for the libraries' reader callbacks.
struct MemorySource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;

  size_t Read(void* out, size_t bytes) {
    // The comparison comes before the subtraction because Seek may leave position beyond size,
    // where size - position would wrap. With size 100 and position 90, a request for 64 bytes
    // yields 10 and the next one 0.
    size_t n = position < size ? std::min(bytes, size - position) : 0;
    if (n) std::memcpy(out, data + position, n);
    position += n;
    return n;
  }
  // whence as for lseek; -1 for a position before the start.
  int64_t Seek(int64_t offset, int whence) {
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(position)
                                        : static_cast<int64_t>(size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int64_t to = base + offset;
    if (to < 0) return -1;
    // A position past the end is accepted, as lseek does; Read then simply returns 0.
    position = static_cast<size_t>(to);
    return to;
  }
};

// ---- mpg123 ----

std::once_flag g_mpg123_init;

// The library keeps the object's address as callback argument, so a decoder must stay where it was
// opened; it lives behind a unique_ptr for that.
class MpegDecoder final : public PcmDecoder {
 public:
  ~MpegDecoder() override {
    if (handle_) mpg123_delete(handle_);
  }

  bool Open(const uint8_t* data, size_t size, std::string* error) {
    // The library's global setup has to precede the first handle and runs once per process, even
    // when decoders are opened on several threads.
    std::call_once(g_mpg123_init, [] { mpg123_init(); });
    source_ = {data, size, 0};
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) return Fail(error, mpg123_plain_strerror(err));
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, 4096, 0);
    // Output is always 16-bit signed at the stream's own rate and channel count.
    mpg123_format_none(handle_);
    // Only these rates with signed 16-bit output are allowed, so mpg123 cannot choose another
    // sample encoding.
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
      mpg123_format(handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The callbacks must be in place before mpg123_open_handle, which starts using them with this
    // as their first argument. There is no cleanup callback, since the image belongs to the
    // caller.
    if (mpg123_replace_reader_handle(handle_, &MpegDecoder::ReadCallback, &MpegDecoder::SeekCallback, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK)
      return Fail(error, mpg123_strerror(handle_));
    long rate = 0;
    int channels = 0, encoding = 0;
    // This reads ahead to the first frame, so data without a decodable frame fails here and not in
    // the first Read.
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK)
      return Fail(error, mpg123_strerror(handle_));
    // Allowing just the format found keeps the output at what Format() reports, even if later
    // frames have another rate or channel count.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
    format_.rate = static_cast<int>(rate);
    format_.channels = channels;
    if (!format_.Valid() || encoding != MPG123_ENC_SIGNED_16) return Fail(error, "unsupported MPEG format");
    return true;
  }

  size_t Read(uint8_t* out, size_t bytes) override {
    // Only whole sample frames are requested: with 4-byte blocks, 1023 bytes become 1020.
    bytes -= bytes % format_.BlockAlign();
    size_t total = 0;
    // A few consecutive errors end the stream; a damaged frame is skipped by mpg123's resync.
    int errors = 0;
    while (total < bytes && !ended_) {
      size_t done = 0;
      int r = mpg123_read(handle_, out + total, bytes - total, &done);
      // Bytes are counted before the result is examined, because mpg123 can deliver data together
      // with MPG123_DONE or an error.
      total += done;
      if (r == MPG123_DONE)
        ended_ = true;
      else if (r == MPG123_NEW_FORMAT)
        continue;  // the format was fixed before the first read
      else if (r != MPG123_OK) {
        // The ninth fruitless call with no good one in between ends the stream. A failed call that
        // still gave bytes neither counts nor clears the count.
        if (done == 0 && ++errors > 8) ended_ = true;
      } else if (done == 0) {
        if (++errors > 8) ended_ = true;
      } else {
        errors = 0;
      }
    }
    return total - total % format_.BlockAlign();
  }

  bool Rewind() override {
    // Lets Read work again after the end or after too many errors.
    ended_ = false;
    return mpg123_seek(handle_, 0, SEEK_SET) >= 0;
  }

  uint64_t TotalBytes() override {
    // The length counts samples per channel, hence the factor of a whole block; an error code is
    // negative and becomes 0, unknown.
    off_t samples = mpg123_length(handle_);
    return samples > 0 ? static_cast<uint64_t>(samples) * format_.BlockAlign() : 0;
  }

 private:
  // Returns false so that Open can report and leave in one statement; error may be null.
  bool Fail(std::string* error, const char* why) {
    if (error) *error = why ? why : "mpg123 error";
    return false;
  }
  static ssize_t ReadCallback(void* self, void* out, size_t bytes) {
    return static_cast<ssize_t>(static_cast<MpegDecoder*>(self)->source_.Read(out, bytes));
  }
  static off_t SeekCallback(void* self, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<MpegDecoder*>(self)->source_.Seek(offset, whence));
  }

  mpg123_handle* handle_ = nullptr;
  MemorySource source_;
  bool ended_ = false;
};

// ---- libsndfile ----

class SndfileDecoder final : public PcmDecoder {
 public:
  ~SndfileDecoder() override {
    if (file_) sf_close(file_);
  }

  bool Open(const uint8_t* data, size_t size, std::string* error) {
    source_ = {data, size, 0};
    // The table holds only functions, so all decoders share it; the decoder concerned arrives as
    // the user data given to sf_open_virtual.
    static SF_VIRTUAL_IO io = {&Length, &SeekCallback, &ReadCallback, &WriteCallback, &Tell};
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, this);
    if (!file_) {
      // Without a handle, the reason for a failed open is read from the library's global error
      // state.
      if (error) *error = sf_strerror(nullptr);
      return false;
    }
    format_.channels = info.channels;
    format_.rate = info.samplerate;
    frames_ = info.frames;
    // A file without frames is refused as well, which keeps the conversion to unsigned in
    // TotalBytes from meeting a negative count.
    if (!format_.Valid() || info.frames <= 0) {
      if (error) *error = "unsupported sound format";
      return false;
    }
    return true;
  }

  size_t Read(uint8_t* out, size_t bytes) override {
    sf_count_t frames = static_cast<sf_count_t>(bytes / format_.BlockAlign());
    // libsndfile converts whatever the file holds to 16-bit and counts in frames. out must be
    // aligned for short.
    sf_count_t got = sf_readf_short(file_, reinterpret_cast<short*>(out), frames);
    return got > 0 ? static_cast<size_t>(got) * format_.BlockAlign() : 0;
  }

  bool Rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }
  uint64_t TotalBytes() override { return static_cast<uint64_t>(frames_) * format_.BlockAlign(); }

 private:
  static SndfileDecoder* Self(void* p) { return static_cast<SndfileDecoder*>(p); }
  static sf_count_t Length(void* self) { return static_cast<sf_count_t>(Self(self)->source_.size); }
  static sf_count_t SeekCallback(sf_count_t offset, int whence, void* self) {
    return Self(self)->source_.Seek(offset, whence);
  }
  static sf_count_t ReadCallback(void* out, sf_count_t bytes, void* self) {
    // A negative count would turn into a huge size_t, so it is answered with 0 first.
    return bytes > 0 ? static_cast<sf_count_t>(Self(self)->source_.Read(out, static_cast<size_t>(bytes))) : 0;
  }
  // Files are opened with SFM_READ only; this just fills the table's slot.
  static sf_count_t WriteCallback(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* self) { return static_cast<sf_count_t>(Self(self)->source_.position); }

  SNDFILE* file_ = nullptr;
  MemorySource source_;
  sf_count_t frames_ = 0;
};

}  // namespace

// A null or empty image gives null without touching *error. When Open fails, the decoder is
// destroyed on return and its destructor frees the handle.
std::unique_ptr<PcmDecoder> OpenMpegDecoder(const uint8_t* data, size_t size, std::string* error) {
  auto decoder = std::make_unique<MpegDecoder>();
  if (!data || size == 0 || !decoder->Open(data, size, error)) return nullptr;
  return decoder;
}

std::unique_ptr<PcmDecoder> OpenSndfileDecoder(const uint8_t* data, size_t size, std::string* error) {
  auto decoder = std::make_unique<SndfileDecoder>();
  if (!data || size == 0 || !decoder->Open(data, size, error)) return nullptr;
  return decoder;
}

}  // namespace platform
