#include "resources/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list the way the game reads one: header lines, then fields of each line.
std::vector<std::vector<std::string>> ReadList(const std::string& text, int header_lines, int fields) {
  std::vector<std::vector<std::string>> rows;
  size_t position = SkipLines(text.data(), text.size(), header_lines);
  while (position < text.size()) {
    char line[260];
    position += ReadLine(text.data() + position, text.size() - position, line, sizeof line);
    std::vector<std::string> row;
    for (int n = 0; n < fields; ++n) {
      char field[1024];
      row.push_back(GetField(line, field, sizeof field, ',', n) ? field : "<none>");
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(TextLines, ReadsAListAfterItsHeaderLines) {
  std::string text = "title\r\nname,file\r\na,b.bmp\r\nc,,e\r\n表示,ソ\x83\x5C\r\n";
  EXPECT_EQ(ReadList(text, 2, 3),
            (Rows{{"a", "b.bmp", "<none>"}, {"c", "<none>", "e"}, {"表示", "ソ\x83\x5C", "<none>"}}));
  // A header count larger than the number of lines leaves nothing to read.
  EXPECT_TRUE(ReadList(text, 9, 1).empty());
  // The last line may lack its line end.
  EXPECT_EQ(ReadList("h\r\nx,y", 1, 2), (Rows{{"x", "y"}}));
}

TEST(TextLines, ATrailByteThatLooksLikeADelimiterStaysInItsCharacter) {
  // 0x8A 0x2C: the 0x2C is the second byte of a character, not a comma.
  std::string line =
      "a\x8A\x2C"
      "b,c";
  char field[32];
  ASSERT_EQ(GetField(line, field, sizeof field, ',', 0), 1);
  EXPECT_EQ(std::string(field),
            "a\x8A\x2C"
            "b");
  ASSERT_EQ(GetField(line, field, sizeof field, ',', 1), 1);
  EXPECT_EQ(std::string(field), "c");
  EXPECT_EQ(FieldEnd(line, ','), 5u);
}

TEST(TextLines, MissingAndEmptyFieldsReadAsNothing) {
  char field[16] = "stale";
  struct Case {
    const char* line;
    int n;
    int result;
    const char* text;
  } cases[] = {
      {"a,b", 2, 0, ""},   // third field of a line with two
      {"a,,c", 1, 0, ""},  // empty field between two delimiters
      {"a,b,", 2, 0, ""},  // empty last field
      {"", 0, 0, ""},     {"only", 1, 0, ""}, {"a,b", 1, 1, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetField(c.line, field, sizeof field, ',', c.n), c.result) << c.line << " " << c.n;
    EXPECT_EQ(std::string(field), c.text) << c.line << " " << c.n;
  }
}

TEST(TextLines, CopiesAreCutOnACharacterBoundaryAndTerminated) {
  char small[4];
  // "あい" is four bytes: only "あ" fits in three.
  EXPECT_EQ(GetField("あい,x", small, sizeof small, ',', 0), 1);
  EXPECT_EQ(std::string(small), "あ");
  std::string buffer = "abcdef";
  EXPECT_EQ(ExtractToken(buffer.data(), buffer.size(), 0, small, sizeof small, ','), buffer.size());
  EXPECT_EQ(std::string(small), "abc");
}

TEST(TextLines, ALeadByteAtTheEndNeverReadsPastIt) {
  // Each buffer is copied into a vector of exactly its size, so a read past the end is caught by the
  // sanitizer builds; the broken character is dropped.
  std::vector<char> data = {'a', ',', 'b', '\x82'};
  char out[16];
  EXPECT_EQ(ExtractToken(data.data(), data.size(), 2, out, sizeof out, ','), data.size());
  EXPECT_EQ(std::string(out), "b");
  std::string line;
  EXPECT_EQ(ReadLine(data.data(), data.size(), &line), data.size());
  EXPECT_EQ(line, "a,b");
  EXPECT_EQ(GetField(std::string_view(data.data(), data.size()), out, sizeof out, ',', 1), 1);
  EXPECT_EQ(std::string(out), "b");
  EXPECT_EQ(SjisLowerAscii(std::string_view(data.data(), data.size())), "a,b");
  // A lead byte just before the NUL of a line does not swallow the terminator.
  EXPECT_EQ(GetField(std::string_view("x,\x82\0,y", 6), out, sizeof out, ',', 2), 0);
}

TEST(TextLines, PositionsNeverPassTheEnd) {
  std::string text = "abc";
  char out[8];
  EXPECT_EQ(LineLength(text.data(), text.size()), 3u);
  EXPECT_EQ(ReadLine(text.data(), text.size(), out, sizeof out), 3u);
  EXPECT_EQ(ExtractToken(text.data(), text.size(), 1, out, sizeof out, ';', '|'), 3u);
  EXPECT_EQ(std::string(out), "bc");
  EXPECT_EQ(ExtractToken(text.data(), text.size(), 7, out, sizeof out, ','), 3u);
  EXPECT_EQ(std::string(out), "");
  EXPECT_EQ(FieldEnd("abc", ','), 3u);
  EXPECT_EQ(SkipLines(text.data(), text.size(), 5), 3u);
}

TEST(TextLines, ExtractTokenStopsAtEitherDelimiter) {
  std::string text = "key=value;next";
  char out[16];
  size_t p = ExtractToken(text.data(), text.size(), 0, out, sizeof out, '=', ';');
  EXPECT_EQ(std::string(out), "key");
  p = ExtractToken(text.data(), text.size(), p, out, sizeof out, '=', ';');
  EXPECT_EQ(std::string(out), "value");
  EXPECT_EQ(p, 10u);
}

TEST(TextLines, LineEnds) {
  // CR LF is one line end; so is a lone LF or CR (files saved by other editors lose no character).
  struct Case {
    std::string text;
    std::string line;
    size_t advance;
  } cases[] = {
      {"ab\r\ncd", "ab", 4}, {"ab\ncd", "ab", 3}, {"ab\rcd", "ab", 3}, {"\r\nx", "", 2}, {"ab\r", "ab", 3},
  };
  for (const Case& c : cases) {
    std::string line;
    EXPECT_EQ(ReadLine(c.text.data(), c.text.size(), &line), c.advance) << c.text;
    EXPECT_EQ(line, c.line);
  }
  // A line longer than a fixed buffer is cut there; the string form keeps it whole.
  std::string longer(600, 'x');
  char fixed[260];
  std::string whole;
  EXPECT_EQ(ReadLine(longer.data(), longer.size(), fixed, sizeof fixed), 600u);
  EXPECT_EQ(std::string(fixed).size(), 259u);
  ReadLine(longer.data(), longer.size(), &whole);
  EXPECT_EQ(whole.size(), 600u);
}

TEST(TextLines, NamesCompareWithoutASCIICaseButKeepTrailBytes) {
  EXPECT_TRUE(SjisEqualNoCase("BG01.PNG", "bg01.png"));
  EXPECT_TRUE(SjisEqualNoCase("Bg01.Png", "bG01.pNG"));
  // 0x83 0x41 is "ア": its trail byte 'A' must not be lowered.
  EXPECT_EQ(SjisLowerAscii("\x83\x41"
                           "A"),
            "\x83\x41"
            "a");
  EXPECT_FALSE(SjisEqualNoCase("\x83\x41", "\x83\x61"));
}

}  // namespace
