// The choices of the first chapter played headless: each option of the way home picked by the mouse and by
// the keys, each region of the town map clicked, a second play that skips the pages read in the first and
// stops at the first new one, and auto mode turning the page by itself. What was read and chosen is checked
// in "sys/kidoku.dat" with a reader of its own: u32 0, u32 record count, then per record u32 p, p page
// flags, u32 c, c option flags.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

struct Record {
  std::vector<uint8_t> pages, options;
};

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(k)]);
  return v;
}

std::vector<Record> ReadKidoku(const std::string& path) {
  std::string b = ReadFileText(path);
  std::vector<Record> out;
  if (b.size() < 8 || U32(b, 0) != 0) return out;
  size_t at = 8;
  for (uint32_t i = 0, n = U32(b, 4); i < n; ++i) {
    Record r;
    for (std::vector<uint8_t>* flags : {&r.pages, &r.options}) {
      if (b.size() - at < 4) return {};
      uint32_t count = U32(b, at);
      at += 4;
      if (b.size() - at < count) return {};
      flags->assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
    }
    out.push_back(r);
  }
  return at == b.size() ? out : std::vector<Record>{};
}

// The page number of the first wait tag behind `marker` in the chapter's source: wait tags ("<KW>" and
// "<TW") counted in file order.
uint32_t PageAfter(const std::string& source, const std::string& marker) {
  size_t end = source.find(marker);
  EXPECT_NE(end, std::string::npos) << marker;
  uint32_t pages = 0;
  for (size_t at = source.find('<'); at < end; at = source.find('<', at + 1))
    pages += source.compare(at, 4, "<KW>") == 0 || source.compare(at, 3, "<TW") == 0;
  return pages;
}

int CountRead(const Record& r) {
  int n = 0;
  for (uint8_t f : r.pages) n += f;
  return n;
}

class ChoicesPlay : public ::testing::Test {
 protected:
  // The sample game with an entry that sets the window up and goes to `label` of the first chapter.
  static std::string Build(const TempDir& work, const std::string& label) {
    return BuildWith(work, "<JumpR ch1.txt," + label + ">\n<TitleReturn>\n");
  }
  // The same with `story` after the window set-up.
  static std::string BuildWith(const TempDir& work, const std::string& story) {
    std::string out = e2e::BuildSampleWithEntry(work.path(),
                                                u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn ON>\n"
                                                u8"<ImageLoad 0,bg_dusk.png>\n<Update Cross,100>\n" +
                                                    story);
    EXPECT_FALSE(out.empty()) << "the game did not build";
    return out;
  }
  e2e::RunResult Play(const std::string& game, const std::string& steps) {
    WriteFileText(runtime.File("play.txt"), steps + "quit\n");
    return e2e::RunGame(
        {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
        runtime.path());
  }
  std::vector<Record> Kidoku(const std::string& game) { return ReadKidoku(game + "/sys/kidoku.dat"); }

  TempDir runtime;
  const std::string chapter = ReadFileText(std::string(FERRO_GAME_SOURCE_DIR) + "/msg/ch1.txt");
};

// The prompt page is typed out, then one advance opens the list.
constexpr const char* kToTheList = "wait 150\nkey Return\nwait 10\n";
constexpr int kRowCentre = 122 + 24;

TEST_F(ChoicesPlay, EachWayHomeIsPickedByTheMouseAndByTheKeys) {
  TempDir work;
  const std::string game = Build(work, "ch1_way_home");
  const char* branches[] = {"[ch1_shop]", "[ch1_sea]", "[ch1_stairs]"};
  for (int option = 0; option < 3; ++option) {
    for (bool mouse : {true, false}) {
      SCOPED_TRACE(std::to_string(option) + (mouse ? " by the mouse" : " by the keys"));
      std::filesystem::remove_all(game + "/sys");
      std::string pick;
      if (mouse) {
        pick = "click 500 " + std::to_string(kRowCentre + 64 * option) + "\n";
      } else {
        for (int k = 0; k <= option; ++k) pick += "key Down\nwait 2\n";
        pick += "key Return\n";
      }
      e2e::RunResult r = Play(game, kToTheList + pick + "wait 60\n");
      ASSERT_EQ(r.exit_code, 0) << r.err;
      std::vector<Record> records = Kidoku(game);
      ASSERT_FALSE(records.empty());
      const Record& ch1 = records[0];  // ch1.txt comes first in the archive's name order
      ASSERT_EQ(ch1.options.size(), 3u);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ch1.options[static_cast<size_t>(k)], k == option ? 1 : 0) << k;
        EXPECT_EQ(ch1.pages.at(PageAfter(chapter, branches[k])), k == option ? 1 : 0) << branches[k];
      }
    }
  }
}

TEST_F(ChoicesPlay, EachRegionOfTheTownMapIsClickedAndLightsUpUnderTheMouse) {
  TempDir work;
  const std::string game = Build(work, "ch1_meeting");
  struct Region {
    const char* branch;
    int x, y;
  } regions[] = {{"[ch1_map_cafe]", 330, 545}, {"[ch1_map_light]", 840, 355}};
  for (const Region& region : regions) {
    SCOPED_TRACE(region.branch);
    std::filesystem::remove_all(game + "/sys");
    std::filesystem::remove_all(runtime.File("shots"));
    std::string at = std::to_string(region.x) + " " + std::to_string(region.y);
    e2e::RunResult r = Play(game, "wait 150\nkey Return\nwait 60\nmove 20 20\nwait 3\nshot plain.png\nmove " + at +
                                      "\nwait 3\nshot lit.png\nclick 60 700\nwait 10\nclick " + at + "\nwait 60\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    CDIB plain, lit;
    ASSERT_EQ(plain.ReadFile(runtime.File("shots/plain.png")), 0);
    ASSERT_EQ(lit.ReadFile(runtime.File("shots/lit.png")), 0);
    // The hover picture frames the region in gold: its border changes, the far corner does not.
    auto differs = [&](int x, int y) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(plain.Row(y)[3 * x + c] - lit.Row(y)[3 * x + c]);
      return d;
    };
    EXPECT_GT(differs(region.x, region.y - 40), 30);
    EXPECT_EQ(differs(1000, 740), 0);
    std::vector<Record> records = Kidoku(game);
    ASSERT_FALSE(records.empty());
    for (const Region& other : regions)
      EXPECT_EQ(records[0].pages.at(PageAfter(chapter, other.branch)), &other == &region ? 1 : 0) << other.branch;
  }
}

TEST_F(ChoicesPlay, ASecondPlaySkipsTheReadPagesAndStopsAtTheFirstNewOne) {
  TempDir work;
  const std::string game = Build(work, "ch1_way_home");
  // First play: the sea, its three pages and two more, advanced by clicks.
  std::string first = std::string(kToTheList) + "key Down\nwait 2\nkey Down\nwait 2\nkey Return\nwait 60\n";
  for (int page = 0; page < 5; ++page) first += "wait 120\nclick 500 300\n";
  first += "wait 120\n";
  ASSERT_EQ(Play(game, first).exit_code, 0);
  std::vector<Record> after_first = Kidoku(game);
  ASSERT_FALSE(after_first.empty());
  const int read_first = CountRead(after_first[0]);
  EXPECT_EQ(read_first, 7);  // the prompt, three pages of the sea and three after the ways join
  EXPECT_EQ(after_first[0].options, (std::vector<uint8_t>{0, 1, 0}));

  // Skip only over read pages: the skip-unread setting (offset 48 of the settings block in option.dat).
  std::string option = ReadFileText(game + "/sys/option.dat");
  ASSERT_GE(option.size(), 8u);
  size_t setting = 8 + 48 * size_t{U32(option, 0)} + 292 * size_t{U32(option, 4)} + 48;
  ASSERT_LT(setting + 4, option.size());
  option.replace(setting, 4, std::string(4, '\0'));
  WriteFileText(game + "/sys/option.dat", option);

  // Second play: F8 at the prompt skips to the list (it stops there, the sea written in cyan); after the
  // sea is clicked, F8 again skips its pages and stops at the first page never shown.
  std::filesystem::remove_all(runtime.File("shots"));
  e2e::RunResult r = Play(game, "wait 150\nkey F8\nwait 20\nshot list.png\nclick 500 " +
                                    std::to_string(kRowCentre + 64) + "\nwait 40\nkey F8\nwait 60\nshot stopped.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB list;
  ASSERT_EQ(list.ReadFile(runtime.File("shots/list.png")), 0);
  int cyan = 0, cyan_elsewhere = 0;
  for (int y = 122; y < 122 + 48 * 3 + 128; ++y)
    for (int x = 300; x < 724; ++x) {
      const uint8_t* p = list.Row(y) + 3 * x;
      bool is_cyan = p[2] < 90 && p[1] > 200 && p[0] > 200;
      (y >= 186 && y < 186 + 48 ? cyan : cyan_elsewhere) += is_cyan;
    }
  EXPECT_GT(cyan, 100);
  EXPECT_EQ(cyan_elsewhere, 0);
  std::vector<Record> after_second = Kidoku(game);
  ASSERT_FALSE(after_second.empty());
  EXPECT_EQ(CountRead(after_second[0]), read_first + 1);  // only the page where skipping stopped is new
}

TEST_F(ChoicesPlay, AutoModeTurnsThePageAfterItsDelay) {
  TempDir work;
  const std::string game = Build(work, "ch1_way_home");
  // F7 on the typed prompt: 1.5 s later the page turns by itself and the list opens.
  e2e::RunResult r = Play(game, "wait 150\nkey F7\nwait 30\nshot before.png\nwait 40\nshot after.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB before, after;
  ASSERT_EQ(before.ReadFile(runtime.File("shots/before.png")), 0);
  ASSERT_EQ(after.ReadFile(runtime.File("shots/after.png")), 0);
  // The first row of the list: the sky before, the row picture after.
  auto blue = [](const CDIB& shot) { return shot.Row(kRowCentre)[3 * 150]; };
  auto red = [](const CDIB& shot) { return shot.Row(kRowCentre)[3 * 150 + 2]; };
  EXPECT_GT(red(before), 100);
  EXPECT_LT(red(after), 80);
  EXPECT_GT(blue(after), red(after));
}

TEST_F(ChoicesPlay, AutoModeWaitsForTheVoiceToEnd) {
  TempDir work;
  // The second page speaks for about five seconds.
  const std::string game =
      BuildWith(work, u8"一頁目<KW><WinClear>\n<SoundPlay 5,v_akane_002.ogg>声の頁<KW><WinClear>\n三頁目<KW>\n");
  e2e::RunResult r = Play(game,
                          "wait 100\nkey F7\nwait 30\nshot first.png\nwait 60\nshot voice.png\nwait 50\n"
                          "shot still.png\nwait 140\nshot third.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<CDIB> shots(4);
  const char* names[] = {"first.png", "voice.png", "still.png", "third.png"};
  for (size_t k = 0; k < 4; ++k) ASSERT_EQ(shots[k].ReadFile(runtime.File("shots/") + names[k]), 0) << names[k];
  // The strokes of the text in the window tell the pages apart.
  auto text = [](const CDIB& shot) {
    std::string strokes;
    for (int y = 630; y < 670; ++y)
      for (int x = 52; x < 300; ++x) {
        const uint8_t* p = shot.Row(y) + 3 * x;
        strokes.push_back(p[0] < 60 && p[1] < 60 && p[2] < 60 ? '#' : '.');
      }
    return strokes;
  };
  EXPECT_NE(text(shots[0]), text(shots[1]));  // the first page turned after its delay
  // 2.7 s after the voice page appeared it still waits: the voice is speaking, although the delay is over.
  EXPECT_EQ(text(shots[1]), text(shots[2]));
  EXPECT_NE(text(shots[2]), text(shots[3]));  // and it turns once the voice has ended
  EXPECT_NE(text(shots[0]), text(shots[3]));
}

}  // namespace
