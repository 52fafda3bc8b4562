#include "story/backlog.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/message_text.h"

namespace {

MessageRecord Page(MessageText& text, const std::string& words) {
  MessageRecord r;
  r.Clear();
  text.AddText(&r, words, static_cast<int>(words.size()), 24, 1, 2, 3);
  return r;
}

TEST(BacklogRing, KeepsTheLast99PagesWithTheirVoicesOldestFirst) {
  MessageText text;
  text.vertical = 1;  // a window in vertical writing: the backlog still lays its pages out across
  text.home_x = 50;
  auto ring = std::make_unique<CBacklogRing>();
  for (int page = 0; page < 150; ++page) {
    if (page % 3 == 0) ring->RegisterVoice(page % 15, "v" + std::to_string(page) + ".ogg");
    ring->Add(Page(text, "頁" + std::to_string(page)), text);
    ASSERT_EQ(ring->Count(), std::min(page + 1, CBacklogRing::kMaxEntries));
  }
  EXPECT_EQ(text.vertical, 1);  // the story's settings are given back
  EXPECT_EQ(text.home_x, 50);
  // Entries 0..98 are pages 51..149; the write slot (the page being read now) is not among them.
  for (int i = 0; i < ring->Count(); ++i) {
    int page = 51 + i;
    const MessageRecord& r = ring->Entry(i);
    EXPECT_EQ(std::string(r.cells[r.count - 1].bytes), std::to_string(page % 10)) << i;
    EXPECT_EQ(r.cells[0].size, 18);
    EXPECT_EQ(r.vertical, 0);
    const CBacklogRing::VoiceNames& voices = ring->EntryVoices(i);
    int named = 0;
    for (const std::string& v : voices) named += !v.empty();
    if (page % 3 == 0) {
      EXPECT_EQ(named, 1) << i;
      EXPECT_EQ(voices[static_cast<size_t>(page % 15)], "v" + std::to_string(page) + ".ogg");
    } else {
      EXPECT_EQ(named, 0) << i;
    }
  }
  // The page shown now collects its own voices; names that do not fit are not kept.
  ring->RegisterVoice(2, "now.ogg");
  ring->RegisterVoice(3, std::string(32, 'x'));
  ring->RegisterVoice(15, "out.ogg");
  EXPECT_EQ(ring->CurrentVoices()[2], "now.ogg");
  EXPECT_TRUE(ring->CurrentVoices()[3].empty());
  ring->Clear();
  EXPECT_EQ(ring->Count(), 0);
  EXPECT_TRUE(ring->CurrentVoices()[2].empty());
}

}  // namespace
