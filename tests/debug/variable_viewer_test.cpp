// The variable viewer changes a variable through the table's own setter: integers clamped to their range,
// strings cut to their size; text that is no number changes nothing.

#include "debug/variable_viewer.h"

#include <gtest/gtest.h>

namespace {

// Loads two integers and a string into a table, picks each with Choose, edits it with Apply and
// reads the result back from the table, not from the viewer.
TEST(VariableViewer, AnEditIsClampedToTheRangeAndTheTableHoldsIt) {
  script::VariableTable table;
  table.LoadDeclarations(
      "kind,name,initial,minimum,maximum\r\nint,count,5,0,99\r\nint,g_flag,0,-3,3\r\nstr,hero,あかね,0,0\r\n");
  debug::CViewerNumList viewer(&table);
  EXPECT_FALSE(viewer.Apply("1")) << "nothing chosen";
  ASSERT_TRUE(viewer.Choose("COUNT")) << "names compare without regard to case";
  EXPECT_EQ(viewer.Chosen(), "count");
  struct Case {
    const char* text;
    bool applied;
    int32_t value;
  };
  // The rows run in order on one table, so the refused "abc" and "" still find the 13 left by "13
  // ". A clamped edit counts as applied, even for digits too large for int32_t, which end at 99.
  for (Case c : std::vector<Case>{{"42", true, 42},
                                  {"150", true, 99},
                                  {"-7", true, 0},
                                  {" 12 ", true, 12},
                                  {"13 ", true, 13},
                                  {"abc", false, 13},
                                  {"", false, 13},
                                  {"99999999999999", true, 99}}) {
    EXPECT_EQ(viewer.Apply(c.text), c.applied) << c.text;
    EXPECT_EQ(table.GetInt("count"), c.value) << c.text;
  }
  ASSERT_TRUE(viewer.Choose("g_flag"));
  EXPECT_TRUE(viewer.Apply("-10"));
  EXPECT_EQ(table.GetInt("g_flag"), -3);
  ASSERT_TRUE(viewer.Choose("hero"));
  // The 0,0 in the declaration of hero does not limit its text: the new string reads back whole.
  EXPECT_TRUE(viewer.Apply("みどり"));
  char text[64] = {};
  ASSERT_EQ(table.GetStr("hero", text, sizeof text), 1);
  EXPECT_STREQ(text, "みどり");
  EXPECT_FALSE(viewer.Choose("nobody"));
}

}  // namespace
