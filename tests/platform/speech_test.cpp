// The voices of the self-voicing setting and the worker thread that speaks with them.

#include "platform/speech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

double Rms(const platform::SpeechSound& sound) {
  double sum = 0;
  for (int16_t s : sound.samples) sum += (s / 32768.0) * (s / 32768.0);
  return sound.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(sound.samples.size()));
}

TEST(Speech, TheToneLastsAsLongAsTheTextAndIsTheSameEveryTime) {
  auto tone = platform::MakeToneVoice();
  std::atomic<bool> stop{false};
  platform::SpeechSound a, b, c;
  ASSERT_TRUE(tone->Speak(u8"雪の坂道", stop, &a));  // four characters, twelve bytes
  ASSERT_TRUE(tone->Speak(u8"雪の坂道", stop, &b));
  ASSERT_TRUE(tone->Speak("", stop, &c));
  EXPECT_EQ(a.sample_rate, 22050);
  EXPECT_EQ(a.samples.size(), 4u * 22050 * 60 / 1000);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(c.samples.size(), 22050u / 5);  // the shortest
  EXPECT_GT(Rms(a), 0.1);
}

TEST(Speech, TheWorkerGivesTheLatestRequestOnceAndNothingAfterACancel) {
  platform::SpeechWorker worker(platform::MakeToneVoice());
  platform::SpeechSound sound;
  EXPECT_FALSE(worker.Take(&sound));
  worker.Request(u8"一つ目の長いページの文章");
  worker.Request(u8"二つ目");  // replaces the first
  worker.Wait();
  EXPECT_FALSE(worker.Busy());
  ASSERT_TRUE(worker.Take(&sound));
  EXPECT_EQ(sound.samples.size(), 22050u / 5);  // three characters: the shortest tone
  EXPECT_FALSE(worker.Take(&sound));            // once
  worker.Request(u8"三つ目");
  worker.Cancel();
  worker.Wait();
  EXPECT_FALSE(worker.Take(&sound));
}

TEST(Speech, TheLibrarySpeaksJapaneseAndStopsWhenAsked) {
  auto voice = platform::MakeLibraryVoice("ja");
  if (!voice) GTEST_SKIP() << "this build has no speech library (the tone speaks instead)";
  EXPECT_STREQ(voice->Name(), "espeak-ng");
  std::atomic<bool> stop{false};
  platform::SpeechSound sound;
  ASSERT_TRUE(voice->Speak(u8"おはよう。ゆきのさかみち。", stop, &sound));
  ASSERT_GT(sound.sample_rate, 0);
  const double seconds = static_cast<double>(sound.samples.size()) / sound.sample_rate;
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 10);
  EXPECT_GT(Rms(sound), 0.01);
  // Asked to stop from the start, it ends after its first piece of sound.
  stop = true;
  platform::SpeechSound cut;
  voice->Speak(u8"おはよう。ゆきのさかみち。おはよう。ゆきのさかみち。", stop, &cut);
  EXPECT_LT(cut.samples.size(), sound.samples.size());
  EXPECT_EQ(platform::MakeLibraryVoice("no-such-language"), nullptr);
}

}  // namespace
