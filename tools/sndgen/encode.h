#pragma once
// Encoders of the sound generator: 16-bit PCM to Ogg Vorbis (libvorbisenc), MP3 (libmp3lame), PCM WAVE and
// IMA-ADPCM WAVE (libsndfile).

#include <cstdint>
#include <string>
#include <vector>

namespace sndgen {

struct Pcm {
  int rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// quality -0.1 .. 1.0 (vorbisenc's VBR quality). A LOOPSTART comment is written when loop_start >= 0.
bool EncodeOgg(const Pcm& pcm, float quality, std::vector<uint8_t>* out, std::string* error, int64_t loop_start = -1);
// Constant bit rate in kbit/s, no tags.
bool EncodeMp3(const Pcm& pcm, int kbps, std::vector<uint8_t>* out, std::string* error);
void EncodeWav(const Pcm& pcm, std::vector<uint8_t>* out);
bool EncodeImaAdpcmWav(const Pcm& pcm, std::vector<uint8_t>* out, std::string* error);

}  // namespace sndgen
