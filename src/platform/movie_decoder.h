#pragma once
// Movie files on the FFmpeg libraries: a picture stream decoded a few frames ahead on its own thread and
// converted there straight into a surface pixel format, and the sound stream played through our mixer.
//
// Pixel formats are the surface format codes: 555 and 565 (little-endian words), 888 (bytes blue, green,
// red) and 8888 (bytes blue, green, red, x).
//
// The movie clock is the position of the movie's sound in the mixer when the movie has sound and plays on
// a real audio device, and the process clock (platform/clock.h) otherwise: with the headless device and the
// manual clock, the frame shown at a given time is always the same frame. Frames are chosen by their
// presentation time; when the due frame is not decoded yet, Update waits for it (the decoder runs ahead,
// so this happens only on a machine too slow for the movie).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioDevice;

struct MovieOptions {
  int pixel_format = 8888;
  // The mixer that plays the movie's sound; none: the movie plays silent.
  AudioDevice* audio = nullptr;
  // Attenuation in hundredths of a decibel (0 .. -10000).
  int32_t volume = 0;
  // Frames decoded ahead of the one shown.
  int frames_ahead = 4;
};

class MovieDecoder {
 public:
  // Opens a movie; null and the reason in *error when it is no movie we can play (no picture stream, an
  // unknown codec, a damaged header).
  static std::unique_ptr<MovieDecoder> OpenFile(const std::string& utf8_path, const MovieOptions& options,
                                                std::string* error);
  // The same from a memory image of the file (kept by the decoder).
  static std::unique_ptr<MovieDecoder> OpenMemory(std::vector<uint8_t> bytes, const MovieOptions& options,
                                                  std::string* error);
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  int Width() const;
  int Height() const;
  bool HasSound() const;
  // The container's duration in milliseconds, 0 when it does not say.
  uint32_t DurationMs() const;

  // Starts the clock at 0 (and the sound). Update before Start shows the first frame.
  void Start();
  void Pause();
  void Resume();
  bool Paused() const;
  // Back to the beginning, the clock at 0.
  void Restart();
  void SetVolume(int32_t volume);

  // The movie time in milliseconds.
  uint32_t TimeMs();
  // Takes the frame due at the movie time; true when the picture changed.
  bool Update();
  // True once the last frame was shown for its time and the sound has played out (at once for a movie
  // whose streams could not be decoded).
  bool AtEnd();
  // Frames shown so far since the last start (for tests and statistics).
  uint64_t FramesShown() const;

  // The current picture (Width x Height in the pixel format); empty before the first frame.
  const uint8_t* Pixels() const;
  int Pitch() const;
  // Copies the current picture into the top-left corner of a picture of the same pixel format, clipped
  // to both sizes; false when there is no picture yet.
  bool CopyTo(uint8_t* target, int target_pitch, int target_width, int target_height) const;

  // Decodes the whole movie as fast as it can, counting frames (benchmarks); the movie is at its end then.
  // convert = false leaves the pictures in the codec's own format.
  uint64_t DecodeAll(bool convert);

  struct Impl;

 private:
  explicit MovieDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Writes MPEG-1 movies with MP2 sound in an MPEG program stream (the movie files of the sample game).
class MovieWriter {
 public:
  // sample_rate 0: a movie without sound. Pictures are given as bytes blue, green, red.
  static std::unique_ptr<MovieWriter> Create(const std::string& utf8_path, int width, int height, int fps,
                                             int sample_rate, std::string* error);
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  bool AddFrame(const uint8_t* bgr, int pitch);
  // Interleaved 16-bit stereo at the sample rate.
  bool AddSound(const int16_t* samples, size_t frames);
  // Flushes the encoders and closes the file (written to a temporary file and renamed); false on error.
  bool Finish();
  const std::string& Error() const;

  struct Impl;

 private:
  explicit MovieWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
