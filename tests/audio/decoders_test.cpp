// The Ogg Vorbis reader, the MP3/WAVE converter and the RIFF reader: fill contracts, end rules, loops and
// damaged input.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/mp3_converter.h"
#include "audio/ogg_vorbis.h"
#include "audio/riff.h"
#include "audio_fixture.h"

namespace {

using audio_test::Mp3;
using audio_test::Ogg;
using audio_test::Ramp;

bool AllZero(const std::vector<uint8_t>& v, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (v[i]) return false;
  return true;
}

TEST(OggVorbis, OpenChecksTheImage) {
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(440, 300, 44100, 2, 0.5));
  COggVorbis reader;
  EXPECT_EQ(reader.OpenStatic(nullptr, 10), 1);
  EXPECT_EQ(reader.OpenStatic(ogg.data(), 3), 2);  // too short to hold "OggS"
  std::vector<uint8_t> not_ogg(ogg);
  not_ogg[0] = 'X';
  EXPECT_EQ(reader.OpenStatic(not_ogg.data(), static_cast<uint32_t>(not_ogg.size())), 2);
  std::vector<uint8_t> headless(ogg.begin(), ogg.begin() + 60);  // "OggS" and then nothing usable
  EXPECT_EQ(reader.OpenStatic(headless.data(), 60), 3);
  EXPECT_EQ(reader.OpenStream(headless.data(), 60), 1);
  ASSERT_EQ(reader.OpenStream(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  EXPECT_EQ(reader.GetFormat().channels, 2);
  EXPECT_EQ(reader.GetFormat().rate, 44100);
  EXPECT_EQ(reader.GetTotalBytes(), 44100u * 3 / 10 * 4);
}

TEST(OggVorbis, EndFillsSilenceAndReports99Forever) {
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(440, 200, 44100, 1, 0.5));
  COggVorbis reader;
  ASSERT_EQ(reader.OpenStream(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  const uint32_t total = reader.GetTotalBytes();
  std::vector<uint8_t> out(total + 1000, 0xAA);
  EXPECT_EQ(reader.Fill(out.data(), static_cast<uint32_t>(out.size()), 0), COggVorbis::kEnd);
  EXPECT_FALSE(AllZero(out, 0, total));
  EXPECT_TRUE(AllZero(out, total, out.size()));
  for (int i = 0; i < 3; ++i) {
    std::fill(out.begin(), out.end(), 0xAA);
    EXPECT_EQ(reader.Fill(out.data(), 500, 0), COggVorbis::kEnd);
    EXPECT_TRUE(AllZero(out, 0, 500));
  }
}

TEST(OggVorbis, FillsOfAnySizeGiveTheSameStreamAsOneFill) {
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(300, 500, 22050, 2, 0.5));
  COggVorbis whole, pieces;
  ASSERT_EQ(whole.OpenStream(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  ASSERT_EQ(pieces.OpenStream(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  uint32_t total = whole.GetTotalBytes();
  std::vector<uint8_t> a(total), b;
  whole.Fill(a.data(), total, 0);
  // Small fills come from the carry (result 0) until it runs short.
  bool saw_carry = false;
  for (uint32_t n : {4u, 100u, 4096u, 3u * 4u, 9000u}) {
    while (b.size() + n <= total) {
      std::vector<uint8_t> part(n);
      int r = pieces.Fill(part.data(), n, 0);
      saw_carry = saw_carry || r == COggVorbis::kFromCarry;
      b.insert(b.end(), part.begin(), part.end());
      if (b.size() > total / 5 * (n % 5 + 1)) break;
    }
  }
  ASSERT_LE(b.size(), a.size());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin()));
  EXPECT_TRUE(saw_carry);
}

TEST(OggVorbis, LoopStartsOverAndLoopPositionContinuesThere) {
  // 1 s of sound; the loop position 500 ms goes back to the middle after the end, again and again.
  std::vector<uint8_t> ogg = Ogg(Ramp(44100, 44100, 1), 0.9f);
  COggVorbis reader;
  ASSERT_EQ(reader.OpenStream(ogg.data(), static_cast<uint32_t>(ogg.size())), 0);
  const uint32_t total = reader.GetTotalBytes();
  std::vector<uint8_t> first(total), lap(total / 2);
  reader.Fill(first.data(), total, 0);
  reader.SetLoopPosition(500);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(reader.Fill(lap.data(), total / 2, 0), COggVorbis::kEnd);
    EXPECT_TRUE(std::equal(lap.begin(), lap.end(), first.begin() + total / 2)) << "lap " << i;
  }
  // Loop flag 1 starts over from the first sample.
  reader.SetLoopPosition(0);
  reader.Rewind();
  std::vector<uint8_t> again(total * 2);
  EXPECT_EQ(reader.Fill(again.data(), total * 2, 1), COggVorbis::kDecoded);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin() + total));
  // A loop position past the end ends the sound instead of spinning.
  reader.SetLoopPosition(5000);
  std::vector<uint8_t> tail(total * 2);
  EXPECT_EQ(reader.Fill(tail.data(), total * 2, 0), COggVorbis::kEnd);
}

TEST(OggVorbis, DamagedStreamsEndCleanly) {
  std::vector<uint8_t> ogg = Ogg(sndgen::SineTone(440, 1000, 44100, 2, 0.5));
  // Cut short, and with garbage in the middle: every fill returns, the end comes as 99.
  for (int damage = 0; damage < 2; ++damage) {
    std::vector<uint8_t> bad(ogg);
    if (damage == 0)
      bad.resize(bad.size() / 2);
    else
      for (size_t i = bad.size() / 3; i < bad.size() / 3 + 2000; ++i) bad[i] = static_cast<uint8_t>(i * 31);
    COggVorbis reader;
    if (reader.OpenStream(bad.data(), static_cast<uint32_t>(bad.size())) != 0) continue;
    std::vector<uint8_t> out(44100 * 4);
    int r = 0;
    for (int i = 0; i < 10 && r != COggVorbis::kEnd; ++i)
      r = reader.Fill(out.data(), static_cast<uint32_t>(out.size()), 0);
    EXPECT_EQ(r, COggVorbis::kEnd) << "damage " << damage;
    EXPECT_EQ(reader.Fill(out.data(), 100, 1), COggVorbis::kEnd) << "even looping, a stream that ends early ends";
  }
}

std::vector<uint8_t> Mp3Header(std::vector<uint8_t> body, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t head[] = {0xFF, b1, b2, b3};
  body.insert(body.begin(), std::begin(head), std::end(head));
  return body;
}

TEST(MpegFrame, FirstFrameRulesAndRefusalCodes) {
  std::vector<uint8_t> pad(300, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int code;
  } cases[] = {
      {"128 bytes or less", std::vector<uint8_t>(128, 0xFF), 5},
      {"no sync", std::vector<uint8_t>(300, 0x12), 7},
      {"MPEG-2 is below 0xF8", Mp3Header(pad, 0xF3, 0x90, 0x00), 8},
      {"layer bits 00", Mp3Header(pad, 0xF9, 0x90, 0x00), 1},
      {"free format bit rate", Mp3Header(pad, 0xFB, 0x00, 0x00), 8},
      {"bad bit rate index", Mp3Header(pad, 0xFB, 0xF0, 0x00), 8},
      {"reserved rate", Mp3Header(pad, 0xFB, 0x9C, 0x00), 8},
      {"MPEG-1 layer 3 128 kbit/s 44100 stereo", Mp3Header(pad, 0xFB, 0x90, 0x00), 0},
  };
  for (const Case& c : cases) {
    MpegFrameInfo info;
    EXPECT_EQ(ParseMpegFrame(c.image.data(), static_cast<uint32_t>(c.image.size()), &info), c.code) << c.what;
  }
  MpegFrameInfo info;
  std::vector<uint8_t> good = Mp3Header(pad, 0xFB, 0x90, 0xC0);
  ASSERT_EQ(ParseMpegFrame(good.data(), static_cast<uint32_t>(good.size()), &info), 0);
  EXPECT_EQ(info.bit_rate, 128);
  EXPECT_EQ(info.sample_rate, 44100);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.block_size, 417u);

  // An ID3v2 tag (syncsafe size 0x101 = 257) is skipped and an ID3v1 trailer left out.
  std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
  tagged.resize(10 + 257, 0);
  std::vector<uint8_t> frame = Mp3Header(pad, 0xFB, 0x90, 0x00);
  tagged.insert(tagged.end(), frame.begin(), frame.end());
  std::vector<uint8_t> trailer(128, 0);
  std::memcpy(trailer.data(), "TAG", 3);
  tagged.insert(tagged.end(), trailer.begin(), trailer.end());
  ASSERT_EQ(ParseMpegFrame(tagged.data(), static_cast<uint32_t>(tagged.size()), &info), 0);
  EXPECT_EQ(info.data_offset, 267u);
  EXPECT_EQ(info.data_end, tagged.size() - 128);
  // A tag that leaves no room for a frame.
  tagged[8] = 0x7F;
  EXPECT_EQ(ParseMpegFrame(tagged.data(), static_cast<uint32_t>(tagged.size()), &info), 6);
}

TEST(Mp3Converter, StaticDecodeAndTheStreamStoreRule) {
  sndgen::Pcm tone = sndgen::SineTone(440, 2000, 44100, 2, 0.5);
  std::vector<uint8_t> mp3 = Mp3(tone);
  CMp3 converter;
  ASSERT_EQ(converter.OpenStaticMp3(mp3.data(), static_cast<uint32_t>(mp3.size())), 0);
  EXPECT_EQ(converter.GetFormat().channels, 2);
  std::vector<uint8_t> pcm(converter.GetStepOutputSize());
  ASSERT_EQ(converter.ConvertAll(pcm.data()), 0);
  // mpg123 gives the encoder's frames: the tone plus the encoder's padding, within a few frames.
  EXPECT_NEAR(static_cast<double>(converter.GetConvertedSize()), 2.0 * 44100 * 4, 6 * 1152 * 4);
  // Streaming needs a source at least as long as the PCM store (32 steps of ten frames).
  EXPECT_EQ(converter.OpenStream(mp3.data(), static_cast<uint32_t>(mp3.size())), 1);
  std::vector<uint8_t> long_mp3 = Mp3(sndgen::SineTone(440, 100000, 44100, 2, 0.5));
  ASSERT_EQ(converter.OpenStream(long_mp3.data(), static_cast<uint32_t>(long_mp3.size())), 0);
  EXPECT_EQ(converter.GetStepOutputSize(), 10u * 1152 * 4);
  // A request larger than the store is served in several passes.
  std::vector<uint8_t> big(32u * 10 * 1152 * 4 + 5000);
  EXPECT_NE(converter.CopyPcm(big.data(), static_cast<uint32_t>(big.size()), 0), CMp3::kEnd);
  EXPECT_FALSE(AllZero(big, big.size() - 5000, big.size()));
}

TEST(Mp3Converter, WaveOfAnyFormatStreamsThroughSndfile) {
  // IMA ADPCM decoded by the converter. The source must hold at least the store's 32 steps of PCM, each
  // the PCM of one block: at four bits a sample, a bit over 6 s here.
  sndgen::Pcm short_tone = sndgen::SineTone(440, 3000, 22050, 1, 0.5);
  std::vector<uint8_t> short_ima = audio_test::ImaWav(short_tone);
  CMp3 refused;
  EXPECT_EQ(refused.OpenStream(short_ima.data(), static_cast<uint32_t>(short_ima.size())), 1);
  sndgen::Pcm tone = sndgen::SineTone(440, 8000, 22050, 1, 0.5);
  std::vector<uint8_t> ima = audio_test::ImaWav(tone);
  CMp3 converter;
  ASSERT_EQ(converter.OpenStream(ima.data(), static_cast<uint32_t>(ima.size())), 0);
  EXPECT_EQ(converter.GetFormat().rate, 22050);
  std::vector<uint8_t> out(22050 * 2 * 4);
  int r = 0;
  uint32_t sound = 0;
  for (int i = 0; i < 8 && r != CMp3::kEnd; ++i) {
    r = converter.CopyPcm(out.data(), static_cast<uint32_t>(out.size()), 0);
    if (r != CMp3::kEnd) sound += static_cast<uint32_t>(out.size());
  }
  EXPECT_EQ(r, CMp3::kEnd);
  // Rewind starts again at the first sample.
  converter.Rewind();
  EXPECT_NE(converter.CopyPcm(out.data(), 1000, 0), CMp3::kEnd);
}

TEST(RiffWave, ChunkSizesAreCheckedAgainstTheImage) {
  std::vector<uint8_t> wav = audio_test::Wav(Ramp(100, 44100, 2));
  RiffWave w;
  ASSERT_EQ(ParseRiffWave(wav.data(), static_cast<uint32_t>(wav.size()), &w), kRiffOk);
  EXPECT_EQ(w.data_size, 400u);
  EXPECT_EQ(w.format.tag, 1);
  // A data chunk that claims more than the image is cut to what is there.
  std::vector<uint8_t> lying(wav);
  lying[40] = 0xFF, lying[41] = 0xFF, lying[42] = 0xFF, lying[43] = 0x7F;
  ASSERT_EQ(ParseRiffWave(lying.data(), static_cast<uint32_t>(lying.size()), &w), kRiffOk);
  EXPECT_EQ(w.data_size, 400u);
  // A format chunk shorter than 16 bytes, a degenerate format, no data.
  std::vector<uint8_t> short_fmt(wav);
  short_fmt[16] = 12;
  EXPECT_EQ(ParseRiffWave(short_fmt.data(), static_cast<uint32_t>(short_fmt.size()), &w), kRiffNoFormat);
  std::vector<uint8_t> no_channels(wav);
  no_channels[22] = 0;
  EXPECT_EQ(ParseRiffWave(no_channels.data(), static_cast<uint32_t>(no_channels.size()), &w), kRiffNoFormat);
  std::vector<uint8_t> no_data(wav.begin(), wav.begin() + 36);
  no_data[4] = 28;
  EXPECT_EQ(ParseRiffWave(no_data.data(), static_cast<uint32_t>(no_data.size()), &w), kRiffNoData);
  EXPECT_EQ(ParseRiffWave(wav.data(), 11, &w), kRiffNotRiff);
}

}  // namespace
