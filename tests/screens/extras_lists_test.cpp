/*
 * Feeds list texts to the parsers behind the extras screens and checks the pages, entries and
 * reported problems that come out. Parsed gallery entries then go to the unlock check, which asks
 * two callbacks for variables and seen pictures, so the same entry can be locked and unlocked by
 * changing the test's set and map. Music lists are simpler: a flat row of file names, sorted into
 * kinds by extension.
 */
#include "screens/extras_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Three header lines come first. An entry is a number, a mode or script name, a source and its
// items; a line in 【】 starts the next page.
constexpr const char* kGallery =
    "header\r\nheader\r\nheader\r\n"
    "1,×,,\r\n"
    "2,全部,ＣＳＶ参照,ev_a.bmp,ev_b.bmp\r\n"
    "3,一枚,ＣＳＶ参照,ev_a.bmp,ev_c.bmp\r\n"
    "4,omake.txt,フラグ,g_x,g_y\r\n"
    "5\r\n"                       // short line: an empty slot, reported
    "6,一枚,なにか,ev_a.bmp\r\n"  // unknown source: locked, reported
    "【二枚目】\r\n"
    "7,一枚,ＣＳＶ参照,ev_zz.bmp\r\n";

TEST(ExtrasLists, GalleryEntriesPagesAndDamagedLines) {
  std::vector<std::string> problems;
  auto pages = ParseExtrasList(kGallery, kGalleryShape, &problems);
  ASSERT_EQ(pages.size(), 2u);
  // The first page lists six lines but is filled up to its twelve slots.
  ASSERT_EQ(pages[0].entries.size(), 12u);
  const auto& e = pages[0].entries;
  EXPECT_EQ(e[0].kind, ExtrasEntry::Kind::kEmpty);
  EXPECT_EQ(e[1].kind, ExtrasEntry::Kind::kPictures);
  EXPECT_TRUE(e[1].all_pictures);
  EXPECT_EQ(e[1].items, (std::vector<std::string>{"ev_a.bmp", "ev_b.bmp"}));
  EXPECT_FALSE(e[2].all_pictures);
  EXPECT_EQ(e[3].kind, ExtrasEntry::Kind::kScript);
  EXPECT_EQ(e[3].script, "omake.txt");
  EXPECT_EQ(e[4].kind, ExtrasEntry::Kind::kEmpty);
  EXPECT_EQ(e[5].kind, ExtrasEntry::Kind::kLocked);
  EXPECT_EQ(pages[1].entries[0].items[0], "ev_zz.bmp");
  // The short line and the unknown source are reported; the slot marked × is empty on purpose and
  // is not.
  EXPECT_EQ(problems.size(), 2u);

  std::set<std::string> seen{"ev_a.bmp"};
  // Entry 4 names g_x and g_y. g_x is missing and reads as 0, so its unlocking below shows that
  // one variable at 1 is enough.
  std::map<std::string, int> vars{{"g_y", 1}};
  auto is_seen = [&](std::string_view n) { return seen.count(std::string(n)) > 0; };
  auto var = [&](std::string_view n) {
    auto it = vars.find(std::string(n));
    return it == vars.end() ? 0 : it->second;
  };
  EXPECT_FALSE(ExtrasEntryUnlocked(e[1], var, is_seen));  // "全部" needs ev_b too
  // "一枚" asks for one seen picture: ev_a is seen, and ev_c, which is not, does not matter.
  EXPECT_TRUE(ExtrasEntryUnlocked(e[2], var, is_seen));
  EXPECT_TRUE(ExtrasEntryUnlocked(e[3], var, is_seen));
  EXPECT_FALSE(ExtrasEntryUnlocked(e[5], var, is_seen));
  EXPECT_FALSE(ExtrasEntryUnlocked(pages[1].entries[0], var, is_seen));
  seen.insert("ev_b.bmp");
  EXPECT_TRUE(ExtrasEntryUnlocked(e[1], var, is_seen));
  vars["g_y"] = 2;  // only the value 1 unlocks
  EXPECT_FALSE(ExtrasEntryUnlocked(e[3], var, is_seen));
}

TEST(ExtrasLists, PageAndSlotLimitsAndSceneListSources) {
  std::string text = "h\nh\nh\n";
  for (int page = 0; page < 5; ++page) {
    // The first page has no heading of its own, so one is written only between pages.
    if (page) text += "【次】\n";
    for (int i = 0; i < 12; ++i) text += "n,s" + std::to_string(page) + ".txt,フラグ,v\n";
  }
  text += "n,other.txt,ＣＳＶ参照,ev.bmp\n";
  std::vector<std::string> problems;
  auto pages = ParseExtrasList(text, kSceneListShape, &problems);
  ASSERT_EQ(pages.size(), 3u);  // the pages past the third are not read
  // Twelve lines were given, but this shape holds ten entries a page.
  EXPECT_EQ(pages[2].entries.size(), 10u);
  EXPECT_EQ(pages[2].entries[9].script, "s2.txt");  // lines 11 and 12 of a page are ignored
  EXPECT_EQ(problems.size(), 1u);

  // The scene list knows no picture entries: any other source than "フラグ" never unlocks.
  auto scene = ParseExtrasList("h\nh\nh\nn,a.txt,ＣＳＶ参照,ev.bmp\n", kSceneListShape);
  // The gallery shape accepts this source as pictures; the shape passed to the parser decides.
  EXPECT_EQ(scene[0].entries[0].kind, ExtrasEntry::Kind::kLocked);
}

TEST(ExtrasLists, MusicListItemsAndKinds) {
  std::string text = "5,x\nheading\n";
  // Three more than the list holds: items 30 to 32 must be dropped.
  for (int i = 0; i < 33; ++i) text += "n,bgm" + std::to_string(i) + ".ogg\n";
  auto items = ParseMusicList(text);
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items[0], "bgm0.ogg");
  EXPECT_EQ(items[29], "bgm29.ogg");
  // The extension is compared without regard to case.
  EXPECT_EQ(MusicItemKindOf("A.OGG"), MusicItemKind::kMusic);
  EXPECT_EQ(MusicItemKindOf("op.mpg"), MusicItemKind::kMovie);
  EXPECT_EQ(MusicItemKindOf("op.mpeg"), MusicItemKind::kMovie);
  EXPECT_EQ(MusicItemKindOf("sp.txt"), MusicItemKind::kScript);
  EXPECT_EQ(MusicItemKindOf("x.wav"), MusicItemKind::kNone);
  EXPECT_EQ(MusicItemKindOf("noext"), MusicItemKind::kNone);
}

}  // namespace
