// The sample game's sound generator: recipes, their errors, and files that decode to what was written.

#include <gtest/gtest.h>

#include "audio/sound_buffer.h"
#include "audio_fixture.h"
#include "sndgen/synth.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// Runs the generator over the recipes in dir. The result says whether it succeeded, with the
// sounds or the error text returned through the pointers; notes may be null when the caller
// doesn't check them.
bool Generate(const TempDir& dir, std::vector<sndgen::GeneratedSound>* sounds, std::string* error,
              std::vector<std::string>* notes = nullptr) {
  sndgen::GenerateOptions options;
  options.notes = notes;  // no speech: voices are left out
  return sndgen::GenerateSoundSet(dir.path(), options, sounds, error);
}

TEST(SoundGenerator, RecipeErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"tempo 90\n", "a.snd:1: a setting before the first sound"},
      {"sound x.ogg\ntrack wave=harp : C4/1\n", "a.snd:2: unknown wave harp"},
      {"sound x.ogg\ntrack : H4/1\n", "a.snd:2: bad note H4"},
      {"sound x.ogg\ntrack : C4/0\n", "a.snd:2: bad length C4/0"},
      {"sound x.ogg\n\n# comment\nrate 5\n", "a.snd:4: value out of range"},
      {"sound x.ogg\nformat flac\n", "a.snd:2: unknown format flac"},
      {"sound x.ogg\nvolume 3\n", "a.snd:2: unknown line volume"},
      {"voice v.ogg : \n", "a.snd:1: a voice needs its kana after ':'"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileText(dir.File("a.snd"), c.text);
    std::vector<sndgen::GeneratedSound> sounds;
    std::string error;
    EXPECT_FALSE(Generate(dir, &sounds, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SoundGenerator, EveryFormatDecodesAndTheSameRecipeGivesTheSameFile) {
  TempDir dir;
  // The first four sounds cover Ogg, MP3, PCM and IMA ADPCM; only the last needs a format line, as
  // the others go by their extension. The fifth entry is a voice, which yields a note instead of a
  // sound.
  WriteFileText(dir.File("a.snd"),
                "sound a.ogg\ntempo 120\nloop 1\ntrack wave=bell volume=0.3 : C5/1 E5+G5/1 R/0.5 F#4/0.5\n"
                "sound b.mp3\nchannels 1\ntrack wave=pluck : A3/1\n"
                "sound c.wav\nrate 22050\ntrack wave=noise lowpass=800 decay=50 : C4/1\n"
                "sound d.wav\nformat ima\nchannels 1\nrate 22050\ntrack wave=organ : C3/2\n"
                "voice e.ogg voice=ja pitch=50 : こんにちは\n");
  std::vector<sndgen::GeneratedSound> first, second;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(Generate(dir, &first, &error, &notes)) << error;
  // No notes pointer here, so the count checked below comes from the first run alone.
  ASSERT_TRUE(Generate(dir, &second, &error)) << error;
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("e.ogg: left out"), std::string::npos);
  platform::HeadlessAudioDevice device;
  for (size_t i = 0; i < first.size(); ++i) {
    // Compares whole files byte for byte, so even noise must come out the same on each run.
    EXPECT_EQ(first[i].file, second[i].file) << first[i].name;
    EXPECT_GT(first[i].peak, 0.05) << first[i].name;
    EXPECT_LT(first[i].peak, 1.0) << first[i].name;
    CSoundBuffer b;
    // Only the bytes are passed, not the name, so the loader must recognise the format from the
    // content.
    EXPECT_EQ(b.CreateStaticSoundBuffer(&device, first[i].file.data(), static_cast<uint32_t>(first[i].file.size())), 0)
        << first[i].name;
  }
  // 1 + 1 + 0.5 + 0.5 beats of 0.5 s each; the chord E5+G5 counts once.
  EXPECT_NEAR(first[0].seconds, 1.5, 0.001);  // three beats at 120 per minute
  std::string ogg(first[0].file.begin(), first[0].file.end());
  // Loop 1 is one beat in: 0.5 s x 44100 = sample 22050.
  EXPECT_NE(ogg.find("LOOPSTART=22050"), std::string::npos);
}

}  // namespace
