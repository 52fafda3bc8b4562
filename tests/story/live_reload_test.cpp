// Where the story goes on in a script that was changed on disk.

#include "story/live_reload.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both versions get the same name, so only their text differs. The vector takes exactly the bytes
// of the string, with no terminating zero, so offsets found in the string hold in the script.
script::LoadedScript Script(const std::string& text) {
  script::LoadedScript s;
  s.Assign("main.txt", std::vector<char>(text.begin(), text.end()));
  return s;
}

TEST(MapScriptPosition, FollowsThePageThroughTheEditsAnAuthorMakes) {
  const std::string old = "<WinOn>\r\n[a]\r\nfirst<KW>\r\n[b]\r\nsecond<KW>\r\nthird<KW>\r\n";
  const uint32_t third = static_cast<uint32_t>(old.find("third"));
  // The 3 is the length of "[b]", which gives 28, the offset just behind the bracket; "third"
  // starts at 42, 14 further on.
  const uint32_t behind_b = static_cast<uint32_t>(old.find("[b]") + 3);
  struct Case {
    const char* what;
    std::string fresh;
    uint32_t position;  // in `old`
    uint32_t expected;  // in `fresh`
  };
  // The added line is 11 bytes, so "[b]" ends at 39 and the page is expected at 39 + 14 = 53.
  const std::string grown = "<WinOn>\r\n<Mov x,1>\r\n[a]\r\nfirst<KW>\r\n[b]\r\nsecond<KW>\r\nthird<KW>\r\n";
  const std::string edited = "<WinOn>\r\n[a]\r\nfirst<KW>\r\n[b]\r\nsecond, longer<KW>\r\nthird<KW>\r\n";
  // Offset 28 now falls inside "second", whose line starts at 25.
  const std::string no_b = "<WinOn>\r\n[a]\r\nfirst<KW>\r\nsecond<KW>\r\nthe third<KW>\r\n";
  const Case cases[] = {
      {"the page itself edited: the same offset", "<WinOn>\r\n[a]\r\nfirst<KW>\r\n[b]\r\nsecond<KW>\r\nthe 3rd<KW>\r\n",
       third, third},
      {"text added before the label: the same distance behind it", grown, third,
       static_cast<uint32_t>(grown.find("third"))},
      {"text between the label and the page edited: the label", edited, third,
       static_cast<uint32_t>(edited.find("[b]") + 3)},
      {"the label gone: the start of the line the offset falls in", no_b, behind_b,
       static_cast<uint32_t>(no_b.rfind("\n", behind_b - 1) + 1)},
      {"the script cut short: within the new text", "<WinOn>\r\n", third, 9},
  };
  const script::LoadedScript before = Script(old);
  for (const Case& c : cases) {
    const script::LoadedScript after = Script(c.fresh);
    const uint32_t got = story::MapScriptPosition(before, after, c.position);
    EXPECT_EQ(got, c.expected) << c.what;
    // A position equal to the size is allowed: the script cut to 9 bytes gives 9.
    EXPECT_LE(got, after.Size()) << c.what;
  }
}

}  // namespace
