// Sound: the software mixer and the two decoders, each beside the best peer doing the same work in the
// same run.
//
// Mix20Channels: one second of output (30 calls of 1470 frames, as the headless device is driven) with 20
// looping stereo sounds playing at different volumes and pans, against SDL_MixAudioFormat adding the same
// 20 sounds with a volume each (SDL's own mixer; it has no pan, so it does a little less). The counter
// x_realtime is how many seconds of sound one second of one core mixes.
// OggDecode: the whole of the sample game's morning music through COggVorbis::Fill in the half-second
// refill size, against ov_read into a buffer on the same memory image.
// Mp3Decode: the same music four times over as a 128 kbit/s MP3 through the streaming converter (CMp3::CopyPcm),
// against mpg123 reading the same memory image in the same slices.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/mp3_converter.h"
#include "audio/ogg_vorbis.h"
#include "platform/audio_device.h"
#include "sndgen/synth.h"

namespace {

constexpr int kChannels = 20;
constexpr uint32_t kFrame = 1470;
constexpr uint32_t kRefill = 88200;  // half a second of 44100 Hz stereo

struct Music {
  std::vector<uint8_t> ogg, mp3;
  std::vector<int16_t> pcm;  // decoded, interleaved stereo
};

const Music& SampleMusic() {
  static Music music = [] {
    Music m;
    std::vector<sndgen::GeneratedSound> sounds;
    std::string error;
    sndgen::GenerateSoundSet(std::string(FERRO_GAME_DIR) + "/sounds", {}, &sounds, &error);
    for (sndgen::GeneratedSound& s : sounds)
      if (s.name == "bgm01.ogg") m.ogg = std::move(s.file);
    COggVorbis reader;
    reader.OpenStatic(m.ogg.data(), static_cast<uint32_t>(m.ogg.size()));
    m.pcm.resize(reader.GetTotalBytes() / 2);
    reader.Fill(reinterpret_cast<uint8_t*>(m.pcm.data()), reader.GetTotalBytes(), 0);
    // Four laps: a streamed MP3 must be longer than the converter's store (32 steps of ten frames).
    sndgen::Pcm pcm;
    for (int lap = 0; lap < 4; ++lap) pcm.samples.insert(pcm.samples.end(), m.pcm.begin(), m.pcm.end());
    sndgen::EncodeMp3(pcm, 128, &m.mp3, &error);
    return m;
  }();
  return music;
}

// ---- mixing ----

void BM_Mix20Channels_vs_sdl_mixaudio_music(benchmark::State& state) {
  const Music& music = SampleMusic();
  platform::HeadlessAudioDevice device;
  std::vector<std::unique_ptr<platform::AudioBuffer>> buffers;
  const uint32_t bytes = 44100 * 4 * 4;  // four seconds of each
  for (int i = 0; i < kChannels; ++i) {
    auto b = device.Mixer().CreateBuffer(platform::PcmFormat{2, 44100}, bytes, true);
    b->Write(0, reinterpret_cast<const uint8_t*>(music.pcm.data()) + 4410 * 4 * i, bytes);
    b->SetVolume(-100 * i);
    b->SetPan(i * 900 - 9000);
    b->Play(true);
    buffers.push_back(std::move(b));
  }
  std::vector<int16_t> out(kFrame * 2);
  for (auto _ : state) {
    for (int f = 0; f < 30; ++f) device.Render(out.data(), kFrame);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix20Channels_vs_sdl_mixaudio_music)->Unit(benchmark::kMicrosecond);

void BM_Mix20Channels_vs_sdl_mixaudio_music_Ref(benchmark::State& state) {
  const Music& music = SampleMusic();
  const uint8_t* pcm = reinterpret_cast<const uint8_t*>(music.pcm.data());
  const uint32_t frames = 44100 * 4;
  std::vector<uint32_t> position(kChannels, 0);
  std::vector<uint8_t> out(kFrame * 4);
  for (auto _ : state) {
    for (int f = 0; f < 30; ++f) {
      std::memset(out.data(), 0, out.size());
      for (int i = 0; i < kChannels; ++i) {
        uint32_t& at = position[static_cast<size_t>(i)];
        const uint8_t* src = pcm + 4410 * 4 * i + static_cast<size_t>(at) * 4;
        SDL_MixAudioFormat(out.data(), src, AUDIO_S16LSB, kFrame * 4, SDL_MIX_MAXVOLUME - 4 * i);
        at = (at + kFrame) % (frames - kFrame);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix20Channels_vs_sdl_mixaudio_music_Ref)->Unit(benchmark::kMicrosecond);

// ---- Ogg Vorbis ----

void BM_OggDecode_vs_vorbisfile_music(benchmark::State& state) {
  const Music& music = SampleMusic();
  std::vector<uint8_t> out(kRefill);
  for (auto _ : state) {
    COggVorbis reader;
    reader.OpenStatic(music.ogg.data(), static_cast<uint32_t>(music.ogg.size()));
    while (reader.Fill(out.data(), kRefill, 0) != COggVorbis::kEnd) benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(music.pcm.size() * 2));
}
BENCHMARK(BM_OggDecode_vs_vorbisfile_music)->Unit(benchmark::kMillisecond);

struct MemoryImage {
  const uint8_t* data;
  size_t size, at;
};

void BM_OggDecode_vs_vorbisfile_music_Ref(benchmark::State& state) {
  const Music& music = SampleMusic();
  ov_callbacks callbacks = {
      [](void* out, size_t size, size_t count, void* self) -> size_t {
        auto* m = static_cast<MemoryImage*>(self);
        size_t n = std::min(size * count, m->size - m->at);
        std::memcpy(out, m->data + m->at, n);
        m->at += n;
        return size ? n / size : 0;
      },
      [](void* self, ogg_int64_t offset, int whence) -> int {
        auto* m = static_cast<MemoryImage*>(self);
        int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(m->at)
                                            : static_cast<int64_t>(m->size);
        m->at = static_cast<size_t>(base + offset);
        return 0;
      },
      nullptr,
      [](void* self) -> long { return static_cast<long>(static_cast<MemoryImage*>(self)->at); },
  };
  std::vector<uint8_t> out(kRefill);
  for (auto _ : state) {
    MemoryImage image{music.ogg.data(), music.ogg.size(), 0};
    OggVorbis_File file;
    ov_open_callbacks(&image, &file, nullptr, 0, callbacks);
    int section = 0;
    for (;;) {
      size_t got = 0;
      long n = 0;
      while (got < kRefill &&
             (n = ov_read(&file, reinterpret_cast<char*>(out.data() + got),
                          static_cast<int>(std::min<size_t>(4096, kRefill - got)), 0, 2, 1, &section)) > 0)
        got += static_cast<size_t>(n);
      benchmark::DoNotOptimize(out.data());
      if (n <= 0) break;
    }
    ov_clear(&file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(music.pcm.size() * 2));
}
BENCHMARK(BM_OggDecode_vs_vorbisfile_music_Ref)->Unit(benchmark::kMillisecond);

// ---- MP3 ----

void BM_Mp3Decode_vs_mpg123_music(benchmark::State& state) {
  const Music& music = SampleMusic();
  std::vector<uint8_t> out(kRefill);
  for (auto _ : state) {
    CMp3 converter;
    // The store rule refuses sources shorter than 32 steps of PCM; the music is long enough.
    if (converter.OpenStream(music.mp3.data(), static_cast<uint32_t>(music.mp3.size())) != 0) {
      state.SkipWithError("the MP3 did not open for streaming");
      return;
    }
    while (converter.CopyPcm(out.data(), kRefill, 0) != CMp3::kEnd) benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(music.pcm.size() * 8));
}
BENCHMARK(BM_Mp3Decode_vs_mpg123_music)->Unit(benchmark::kMillisecond);

void BM_Mp3Decode_vs_mpg123_music_Ref(benchmark::State& state) {
  const Music& music = SampleMusic();
  mpg123_init();
  std::vector<uint8_t> out(kRefill);
  for (auto _ : state) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(h);
    mpg123_feed(h, music.mp3.data(), music.mp3.size());
    size_t done = 0;
    int r;
    while ((r = mpg123_read(h, out.data(), kRefill, &done)) == MPG123_OK || r == MPG123_NEW_FORMAT)
      benchmark::DoNotOptimize(out.data());
    mpg123_delete(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(music.pcm.size() * 8));
}
BENCHMARK(BM_Mp3Decode_vs_mpg123_music_Ref)->Unit(benchmark::kMillisecond);

}  // namespace
