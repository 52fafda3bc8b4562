/*
 * Checks the lookup from image name to list index, with its header, limit and empty-line end, and
 * the bit field that marks an index as seen.
 */
#include "story/event_cg_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EventCgList, NamesMatchWithoutCaseUpToTheLimit) {
  std::string text = "h\nh\nh\nEV_Sea.BMP,海\nev_room.bmp\n";
  for (int i = 0; i < 1100; ++i) text += "p" + std::to_string(i) + ".bmp\n";
  CEventCgList list;
  list.Parse(text);
  EXPECT_EQ(list.Count(), CEventCgList::kMaxNames);
  EXPECT_EQ(list.Find("ev_sea.bmp"), 0);
  EXPECT_EQ(list.Find("EV_ROOM.bmp"), 1);
  // Three header lines are skipped, so pN has index N + 2 and p997 takes the last slot, 999.
  EXPECT_EQ(list.Find("p997.bmp"), 999);
  EXPECT_EQ(list.Find("p998.bmp"), -1);  // the 1001st name is not kept
  EXPECT_EQ(list.Find("none.bmp"), -1);

  list.Parse("h\nh\nh\na.bmp\n\nb.bmp\n");  // an empty line ends the list
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(CEventCgList().Find("a.bmp"), -1);  // nothing loaded
}

TEST(EventCgList, SeenBitsIgnoreIndexesOutsideTheField) {
  SeenImageBits seen{};
  MarkSeen(seen, -1);
  MarkSeen(seen, 1008);
  for (uint8_t b : seen) EXPECT_EQ(b, 0);
  MarkSeen(seen, 9);
  EXPECT_TRUE(IsSeen(seen, 9));
  // Index 9 is bit 1 of byte 1, hence 2.
  EXPECT_EQ(seen[1], 2);
  EXPECT_FALSE(IsSeen(seen, -1));
  EXPECT_FALSE(IsSeen(seen, 8));
}

}  // namespace
