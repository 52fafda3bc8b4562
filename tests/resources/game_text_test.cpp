// Text files as authors write them and as the game reads them.

#include "resources/game_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GameText, Utf8BecomesCp932WithCrLf) {
  std::string sjis, error;
  ASSERT_TRUE(Utf8ToGameText(u8"\uFEFF【あ】\nい\r\nう", &sjis, &error)) << error;
  EXPECT_EQ(sjis, "\x81\x79\x82\xA0\x81\x7A\r\n\x82\xA2\r\n\x82\xA4");
  EXPECT_EQ(GameTextToUtf8(sjis), u8"【あ】\nい\nう");
}

TEST(GameText, ATextThatCannotBeConvertedSaysWhereAndWhy) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      // A Shift-JIS file given as a source: its first byte that is no UTF-8, and the hint.
      {"<KW>\n\x83\x65\x83\x58\x83\x67<KW>\n",
       "line 2, column 1: the byte 0x83 is no UTF-8; the file looks like Shift-JIS, but sources are UTF-8 (iconv -f "
       "CP932 -t UTF-8 converts the file)"},
      // A stray byte in a UTF-8 file: no hint.
      {u8"あい\xFF\n", "line 1, column 3: the byte 0xFF is no UTF-8"},
      // A character the game's code page lacks, counted in characters.
      {u8"ok\r\nハート\U0001F600です\n", u8"line 2, column 4: '\U0001F600' (U+1F600) has no CP932 form"},
      {u8"\u00E9t\u00E9\n", u8"line 1, column 1: '\u00E9' (U+00E9) has no CP932 form"},
  };
  for (const Case& c : cases) {
    std::string sjis, error;
    EXPECT_FALSE(Utf8ToGameText(c.text, &sjis, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
