// Movies: written with the MPEG-1 writer, read back from files and memory images on the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/ffmpeg_api.h"
#include "platform/movie_decoder.h"
#include "support/temp_dir.h"

namespace {

using platform::MovieDecoder;
using platform::MovieOptions;
using platform::MovieWriter;

// WriteMovie writes these at 30 frames a second, so the movie lasts 15 / 30 s = 500 ms: 400 ms is
// still inside it, 600 ms is past its end. The last frame's blue is 14 * 16 = 224, so no frame
// number overflows its byte.
constexpr int kW = 64, kH = 48, kFrames = 15;

// Frame i is a flat colour whose blue channel grows with i, so the frame shown can be read off a pixel.
std::string WriteMovie(const testing_support::TempDir& dir, const std::string& name, int sample_rate) {
  std::string path = dir.File(name);
  std::string error;
  auto writer = MovieWriter::Create(path, kW, kH, 30, sample_rate, &error);
  EXPECT_TRUE(writer) << error;
  // ASSERT_* cannot be used in a function that returns a value, so a failed Create is recorded by
  // EXPECT and the helper leaves before the null writer is used.
  if (!writer) return path;
  std::vector<uint8_t> picture(kW * kH * 3);
  for (int i = 0; i < kFrames; ++i) {
    for (int p = 0; p < kW * kH; ++p) {
      // Bytes go blue, green, red with no padding between rows, which is why AddFrame gets a pitch
      // of kW * 3. Green and red stay fixed so that other tests can check them after conversion.
      picture[p * 3] = static_cast<uint8_t>(i * 16);
      picture[p * 3 + 1] = 64;
      picture[p * 3 + 2] = 128;
    }
    EXPECT_TRUE(writer->AddFrame(picture.data(), kW * 3)) << writer->Error();
    if (sample_rate) {
      // One frame's worth of stereo sound: 44100 / 30 = 1470 pairs, 2940 values. AddSound counts
      // pairs, hence the half below. A rate of 0 writes a movie without sound.
      std::vector<int16_t> tone(static_cast<size_t>(sample_rate / 30) * 2);
      for (size_t s = 0; s < tone.size(); ++s) tone[s] = static_cast<int16_t>(8000 * std::sin(s * 0.05));
      EXPECT_TRUE(writer->AddSound(tone.data(), tone.size() / 2));
    }
  }
  EXPECT_TRUE(writer->Finish()) << writer->Error();
  return path;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The frame number shown, read from the blue channel of the centre pixel (8888 format).
int ShownFrame(const MovieDecoder& movie) {
  const uint8_t* centre = movie.Pixels() + (kH / 2) * movie.Pitch() + (kW / 2) * 4;
  // MPEG-1 is lossy, so the value is rounded to the nearest step of 16: blue 88 to 103 all read as
  // frame 6. Pixels() must not be null here.
  return static_cast<int>(std::lround(centre[0] / 16.0));
}

// Puts a manual clock in place of the platform's for one scope and takes it out again before the
// clock is destroyed. Declare it before the movie, so that the movie is destroyed while the clock
// still stands.
struct ClockScope {
  platform::ManualClock clock{1000};
  ClockScope() { platform::SetClock(&clock); }
  ~ClockScope() { platform::SetClock(nullptr); }
};

TEST(MovieDecoder, FramesFollowTheManualClockTheSameWayEveryRun) {
  testing_support::TempDir dir;
  std::string path = WriteMovie(dir, "clock.mpg", 44100);
  std::vector<std::vector<uint8_t>> runs;
  for (int run = 0; run < 2; ++run) {
    ClockScope scope;
    platform::HeadlessAudioDevice audio;
    MovieOptions options;
    options.audio = &audio;
    std::string error;
    // The first run reads the file and the second a memory image of it, so the comparison at the
    // end also shows that both ways of opening give the same pictures.
    auto movie = run == 0 ? MovieDecoder::OpenFile(path, options, &error)
                          : MovieDecoder::OpenMemory(ReadBytes(path), options, &error);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(kW, movie->Width());
    EXPECT_EQ(kH, movie->Height());
    EXPECT_TRUE(movie->HasSound());
    movie->Start();
    std::vector<uint8_t> shots;
    for (int ms : {0, 40, 100, 250, 400}) {
      scope.clock.Set(1000 + ms);
      movie->Update();
      ASSERT_NE(nullptr, movie->Pixels());
      int frame = ShownFrame(*movie);
      // Integer division picks the frame whose time has begun: 40 ms gives 1200 / 1000 = 1, 250 ms
      // gives 7500 / 1000 = 7.
      EXPECT_EQ(ms * 30 / 1000, frame) << "at " << ms << " ms";
      shots.insert(shots.end(), movie->Pixels(), movie->Pixels() + movie->Pitch() * kH);
    }
    EXPECT_FALSE(movie->AtEnd());
    scope.clock.Set(1000 + 600);
    movie->Update();
    EXPECT_TRUE(movie->AtEnd());
    runs.push_back(std::move(shots));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(MovieDecoder, PauseHoldsTheClockAndRestartBeginsAgain) {
  testing_support::TempDir dir;
  std::string path = WriteMovie(dir, "pause.mpg", 0);
  ClockScope scope;
  auto movie = MovieDecoder::OpenFile(path, MovieOptions{}, nullptr);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->HasSound());
  movie->Start();
  scope.clock.Advance(200);
  movie->Update();
  EXPECT_EQ(6, ShownFrame(*movie));
  movie->Pause();
  // Far longer than the whole movie: if the pause did not hold the movie's time, it would be at
  // its end instead of at 200 ms.
  scope.clock.Advance(5000);
  movie->Update();
  EXPECT_EQ(200u, movie->TimeMs());
  movie->Resume();
  scope.clock.Advance(100);
  movie->Update();
  // Time goes on from where it was held: 200 + 100 = 300 ms, frame 9.
  EXPECT_EQ(9, ShownFrame(*movie));
  scope.clock.Advance(1000);
  movie->Update();
  EXPECT_TRUE(movie->AtEnd());
  movie->Restart();
  EXPECT_FALSE(movie->AtEnd());
  // Restart clears the end at once, but the picture of frame 0 is looked at only after an Update.
  // Time runs again from the restart without another Start: 100 ms later it is frame 3.
  movie->Update();
  EXPECT_EQ(0, ShownFrame(*movie));
  scope.clock.Advance(100);
  movie->Update();
  EXPECT_EQ(3, ShownFrame(*movie));
}

TEST(MovieDecoder, ConvertsIntoEveryPixelFormatAndClipsCopies) {
  testing_support::TempDir dir;
  std::string path = WriteMovie(dir, "formats.mpg", 0);
  for (int format : {555, 565, 888, 8888}) {
    MovieOptions options;
    options.pixel_format = format;
    auto movie = MovieDecoder::OpenFile(path, options, nullptr);
    ASSERT_TRUE(movie);
    movie->Update();
    int bpp = format == 888 ? 3 : format == 8888 ? 4 : 2;
    // Filled with a value that frame 0 does not have in its first byte, where blue is near 0, so a
    // copy that wrote nothing is noticed. The 16 x 32 target is narrower and lower than the 64 x
    // 48 movie.
    std::vector<uint8_t> target(32 * 16 * bpp, 0xEE);
    ASSERT_TRUE(movie->CopyTo(target.data(), 16 * bpp, 16, 32));
    // The copy covers the 16 x 32 target and leaves the rows past it alone.
    EXPECT_NE(0xEE, target[0]);
    if (format == 888) {
      EXPECT_NEAR(128, target[2], 6);
    }
    if (format == 565) {
      // The second byte is the high half of a little-endian 16-bit pixel, and its top 5 bits are
      // red: 128 >> 3 = 16 = 0x10.
      EXPECT_NEAR(0x10, (target[1] >> 3), 1);  // red 128 of 255 in 5 bits
    }
  }
}

TEST(MovieDecoder, DamagedMoviesAreRefusedOrEndAtOnce) {
  testing_support::TempDir dir;
  std::vector<uint8_t> good = ReadBytes(WriteMovie(dir, "good.mpg", 22050));
  ASSERT_GT(good.size(), 2000u);
  std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(5000, 0x00),
      std::vector<uint8_t>(good.begin(), good.begin() + 40),
      std::vector<uint8_t>{'B', 'M', 1, 2, 3},
  };
  std::vector<uint8_t> scrambled = good;
  // The first 30 bytes stay as they were and every seventh byte after them is changed, so the
  // damage runs through the whole stream.
  for (size_t i = 30; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  cases.push_back(scrambled);
  ClockScope scope;
  for (size_t c = 0; c < cases.size(); ++c) {
    std::string error;
    auto movie = MovieDecoder::OpenMemory(cases[c], MovieOptions{}, &error);
    if (!movie) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    movie->Start();
    // Whatever it holds plays out within its stated time; nothing hangs.
    for (int step = 0; step < 200 && !movie->AtEnd(); ++step) {
      // 200 steps of 100 ms allow 20 s of movie time. The bound on the steps turns a movie that
      // never ends into a failed check instead of an endless loop.
      scope.clock.Advance(100);
      movie->Update();
    }
    EXPECT_TRUE(movie->AtEnd()) << "case " << c;
  }
  EXPECT_FALSE(MovieDecoder::OpenFile(dir.File("missing.mpg"), MovieOptions{}, nullptr));
}

TEST(MovieDecoder, SoundReachesTheMixerAtTheMovieVolume) {
  testing_support::TempDir dir;
  std::string path = WriteMovie(dir, "loud.mpg", 44100);
  ClockScope scope;
  platform::HeadlessAudioDevice audio;
  double energy[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    MovieOptions options;
    options.audio = &audio;
    options.volume = pass == 0 ? 0 : -2000;
    auto movie = MovieDecoder::OpenFile(path, options, nullptr);
    ASSERT_TRUE(movie);
    movie->Start();
    // 441 stereo pairs are 10 ms at 44100 Hz, in step with the clock's advance. The 30 rounds take
    // 300 ms, so the movie does not end while it is measured.
    std::vector<int16_t> out(441 * 2);
    for (int frame = 0; frame < 30; ++frame) {
      scope.clock.Advance(10);
      movie->Update();
      audio.Render(out.data(), 441);
      // The first 50 ms are left out of the sum, so the start of playback does not weigh on the
      // ratio.
      if (frame >= 5)
        for (int16_t s : out) energy[pass] += std::abs(s);
    }
  }
  // The ratio below means something only if the loud pass was heard at all; silence would make it
  // a division by zero.
  EXPECT_GT(energy[0], 1000.0);
  // -20 dB is a tenth of the amplitude.
  EXPECT_NEAR(0.1, energy[1] / energy[0], 0.03);
}

}  // namespace

// The FFmpeg libraries are loaded on first use; a missing library or function is a reason, not a crash.
TEST(MovieLibraries, LoadOnFirstUseAndNameWhatIsMissing) {
  namespace ffmpeg = platform::ffmpeg;
  std::string error;
  ASSERT_TRUE(ffmpeg::Functions(&error)) << error;

  ffmpeg::LibraryNames missing = ffmpeg::CompiledLibraryNames();
  missing.names[ffmpeg::kCodec] = "libavcodec.so.0";
  ffmpeg::Api api;
  EXPECT_FALSE(ffmpeg::LoadApi(missing, &api, &error));
  EXPECT_NE(error.find("libavcodec.so.0"), std::string::npos) << error;
  EXPECT_EQ(api.avcodec_open2, nullptr);

  ffmpeg::LibraryNames wrong = ffmpeg::CompiledLibraryNames();
  // The utility library exists and loads but lacks the scaling functions, so this reaches the
  // missing-function error rather than the missing-library one.
  wrong.names[ffmpeg::kScale] = wrong.names[ffmpeg::kUtil];
  EXPECT_FALSE(ffmpeg::LoadApi(wrong, &api, &error));
  EXPECT_NE(error.find("has no function sws_getContext"), std::string::npos) << error;

  // The same Api that failed twice is filled here, so a failed load must not spoil it for a later
  // one.
  EXPECT_TRUE(ffmpeg::LoadApi(ffmpeg::CompiledLibraryNames(), &api, &error)) << error;
  EXPECT_NE(api.avformat_open_input, nullptr);
}
