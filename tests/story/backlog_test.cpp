#include "story/backlog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "presentation/message_text.h"
#include "story/command_codes.h"
#include "story/game_main.h"
#include "story/game_main_fixture.h"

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

namespace {

// The backlog screen over a game main task playing four pages.
class HistoryTest : public story_testing::GameMainFixture<> {
 protected:
  void SetUp() override {
    GameMainFixture::SetUp();
    if (HasFatalFailure()) return;
    files.Add(script::kDataSlot, "variable.csv", "種類,名前,初期値,最小値,最大値\r\nINT,flag,0,0,9\r\n");
    files.Add(script::kScriptSlot, "main.txt", "一頁<KW><WinClear>二頁<KW><WinClear>三頁<KW><WinClear>四頁<KW>\r\n");
    game = std::make_unique<CGameMain>(Services());
    game->Settings().SetInt(CSettingsBlock::kTextSpeed, 12);
    ASSERT_TRUE(game->StartGame(""));
  }
  void Key(uint32_t vk) { game->History().OnMessage(nullptr, platform::WM_KEYDOWN, vk, 0); }
};

TEST_F(HistoryTest, OpensOnTheNewestPageScrollsAndPageDownTwiceReturnsToTheStory) {
  EXPECT_FALSE(game->PerformCommand(kCmdBacklog) && game->History().IsOpen());  // nothing read yet
  Frames(2);
  for (int page = 0; page < 3; ++page) {
    game->PerformCommand(kCmdDecide);
    Frames(3);
  }
  ASSERT_EQ(game->Backlog().Count(), 3);
  game->PerformCommand(kCmdBacklog);
  EXPECT_TRUE(game->History().IsOpen());
  Frames(2);
  EXPECT_FALSE(game->IsGameMainRunning());
  EXPECT_EQ(game->History().Position(), 2);  // the newest at the top
  EXPECT_EQ(game->History().Layouts()[0].index, 2);
  // The wheel away from the player goes back, toward the player forward.
  game->History().OnMessage(nullptr, platform::WM_MOUSEWHEEL, platform::MakeWParam(0, platform::WHEEL_DELTA), 0);
  EXPECT_EQ(game->History().Position(), 1);
  EXPECT_EQ(game->History().Layouts()[1].index, 2);
  Key(platform::VK_PRIOR);
  Key(platform::VK_PRIOR);
  EXPECT_EQ(game->History().Position(), 0);
  Key(platform::VK_NEXT);
  Key(platform::VK_NEXT);
  Key(platform::VK_NEXT);  // past the last entry: nothing shown
  EXPECT_EQ(game->History().Position(), 3);
  EXPECT_EQ(game->History().Layouts()[0].index, -1);
  Key(platform::VK_NEXT);  // and once more: back to the story
  Frames(3);
  EXPECT_FALSE(game->History().IsOpen());
  EXPECT_TRUE(game->IsGameMainRunning());
  // A new game starts with an empty backlog.
  game->LeaveGame();
  ASSERT_TRUE(game->StartGame(""));
  EXPECT_EQ(game->Backlog().Count(), 0);
}

}  // namespace
