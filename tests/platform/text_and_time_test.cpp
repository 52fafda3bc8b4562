#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

TEST(Sjis, RoundTripsJapaneseAndAscii) {
  // Literals in this file are compiled to CP932: "表" ends in 0x5C, the byte a backslash has.
  const std::string sjis = "決定 表示 abc ｱｲｳ";
  EXPECT_EQ(std::string(sjis.substr(0, 2)), "\x8C\x88");
  std::string utf8 = SjisToUtf8(sjis);
  EXPECT_EQ(utf8, u8"決定 表示 abc ｱｲｳ");
  EXPECT_EQ(Utf8ToSjis(utf8), sjis);
  EXPECT_EQ(SjisToUtf32("決a"), U"決a");
}

TEST(Sjis, BadBytesAreReplacedNotDropped) {
  std::string out;
  EXPECT_FALSE(TrySjisToUtf8("a\x81", &out));       // a lone lead byte at the end
  EXPECT_EQ(SjisToUtf8("a\x81 b"), u8"a\uFFFD b");  // 0x20 cannot follow a lead byte
  // (Outside the macro: its stringified expression is a narrow literal, and the emoji has no CP932 form.)
  const std::string emoji = u8"a😀b";
  EXPECT_EQ(Utf8ToSjis(emoji), "a?b");
}

TEST(Sjis, AsciiEqualNoCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"IPAGothic", "ipagothic", true},
      {"Software\\", "SOFTWARE\\", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"@", "`", false},  // 0x40 and 0x60 are not a letter pair
      {"[", "{", false},  // neither are 0x5B and 0x7B
  };
  for (const Case& c : cases) EXPECT_EQ(platform::AsciiEqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  ManualClock clock(0xFFFFFFF0u);
  SetClock(&clock);
  uint32_t start = GetTickCount();
  Sleep(100);
  EXPECT_EQ(GetTickCount(), start);
  EXPECT_EQ(clock.TotalSlept(), 100u);
  clock.Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);          // wrapped
  EXPECT_EQ(GetTickCount() - start, 0x20u);  // differences still hold
  clock.SetAdvanceOnSleep(true);
  Sleep(33);
  EXPECT_EQ(GetTickCount() - start, 0x20u + 33u);
  SetClock(nullptr);
}

TEST(Files, AtomicWriteReplacesAndGamePathsUseSlashes) {
  testing_support::TempDir dir;
  std::string path = dir.path() + "\\表.dat";  // a backslash separator, and a 0x5C trail byte
  ASSERT_TRUE(WriteFileAtomically(path, "one", 3));
  ASSERT_TRUE(WriteFileAtomically(path, "second", 6));
  EXPECT_EQ(testing_support::ReadFileText(dir.path() + u8"/表.dat"), "second");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
  EXPECT_FALSE(WriteFileAtomically(dir.path() + "/missing/x.dat", "x", 1));
}

}  // namespace
