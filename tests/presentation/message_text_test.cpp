// Message pages: cells, line breaking with kinsoku, ruby and icon placement, the stored record.

#include "presentation/message_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {

// The page as text: the characters of each line joined, lines separated by "|".
std::string Lines(const MessageRecord& r) {
  std::string out;
  for (int k = 0; k < r.count; ++k) {
    const MessageCell& c = r.cells[k];
    if (c.kind == kCellLineBreak)
      out += "|";
    else if (c.kind == kCellIcon)
      out += "@";
    else
      out += c.bytes;
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class MessageTextTest : public ::testing::Test {
 protected:
  bool Add(const std::string& text) { return engine.AddText(&record, text); }
  MessageText engine;
  MessageRecord record;
};

TEST_F(MessageTextTest, LineBreakingRules) {
  struct Case {
    std::string text;
    std::string lines;
  };
  std::string a29 = Repeat("あ", 29), a30 = Repeat("あ", 30);
  const std::vector<Case> cases = {
      // The automatic break at column 30.
      {a30 + "い", a30 + "|い"},
      // "。" and "、" never open a line: they hang at the end of the full line.
      {a30 + "。い", a30 + "。|い"},
      {a30 + "」』）。い", a30 + "」』）。|い"},
      // "「" never closes a line: it moves to the next one with the word it opens.
      {a29 + "「い」", a29 + "|「い」"},
      // A line end right after the automatic break is swallowed.
      {a30 + "\r\nい", a30 + "|い"},
      // A line end that does not follow the break directly is its own break.
      {"あ\r\nい\r\nう", "あ|い|う"},
      // Half-width characters count half a column: 60 of them fill a line.
      {Repeat("a", 60) + "b", Repeat("a", 60) + "|b"},
      // "ー" and two-byte characters whose trail byte is 0x5C ("表", "ソ") are one character each.
      {"ラーメン表ソ", "ラーメン表ソ"},
  };
  for (const Case& c : cases) {
    record = MessageRecord{};
    EXPECT_TRUE(Add(c.text));
    EXPECT_EQ(Lines(record), c.lines) << c.text;
  }
}

TEST_F(MessageTextTest, SwallowedLineEndLetsTheNextLineHoldThirtyTwoColumns) {
  EXPECT_TRUE(Add(Repeat("あ", 30) + "\r\n" + Repeat("い", 32) + "う"));
  EXPECT_EQ(Lines(record), Repeat("あ", 30) + "|" + Repeat("い", 32) + "|う");
  EXPECT_EQ(record.cells[31].kind, kCellSwallowedLineEnd);
}

TEST_F(MessageTextTest, PlacementOfCharactersAndLines) {
  Add("漢ab\r\n字");
  // Cells are packed one pixel tighter than their size; single-byte ones advance half.
  EXPECT_EQ(record.cells[0].x, 0);
  EXPECT_EQ(record.cells[1].x, 23);
  EXPECT_EQ(record.cells[2].x, 34);
  EXPECT_EQ(record.line_height[0], 27);
  EXPECT_EQ(record.line_end[0], 4);
  // Positions: the ruby reserve (14) above every line, characters on the bottom of their line.
  TextPoint first = engine.CellPosition(record, 0);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 14 + 3);
  TextPoint second_line = engine.CellPosition(record, 4);
  EXPECT_EQ(second_line.y, 27 + 28 + 3);
  // Centred lines: each in the area width on its own.
  engine.align = 1;
  engine.area_width = 500;
  EXPECT_EQ(engine.CellPosition(record, 0).x, (500 - 48) / 2);
  EXPECT_EQ(engine.CellPosition(record, 4).x, (500 - 24) / 2);
  // Vertical writing: the first line is the rightmost column.
  engine.align = 0;
  engine.vertical = 1;
  TextPoint v0 = engine.CellPosition(record, 0), v1 = engine.CellPosition(record, 4);
  EXPECT_GT(v0.x, v1.x);
  EXPECT_EQ(v0.x, 500 - 14 - 27);
  EXPECT_EQ(v0.y, 0);
}

TEST_F(MessageTextTest, RubyIsCentredOverItsBase) {
  Add("今日は");
  engine.AddRuby(&record, "紫苑", "しおん");
  ASSERT_EQ(record.ruby_count, 1);
  EXPECT_EQ(record.ruby[0].first, 3);
  EXPECT_EQ(record.ruby[0].last, 4);
  TextPoint base = engine.CellPosition(record, 3);
  // Base width 48, six ruby bytes of 5 pixels: the ruby starts 48 / 2 - 15 = 9 pixels in.
  TextPoint r0 = engine.RubyPosition(record, 0, 0);
  EXPECT_EQ(r0.x, base.x + 9);
  EXPECT_EQ(r0.y, base.y - 10 + (24 - 27) + 2);
  EXPECT_EQ(engine.RubyPosition(record, 0, 2).x, base.x + 19);
  // A 21st span is ignored.
  for (int i = 1; i < 25; ++i) engine.AddRuby(&record, "字", "じ");
  EXPECT_EQ(record.ruby_count, 20);
}

TEST_F(MessageTextTest, IconsComeFromTheList) {
  EXPECT_EQ(engine.ParseIconList("番号,名前,画像\r\n1,汗,icon_sweat.bmp\r\n2,音符,icon_note.bmp\r\n\r\n3,x,y\r\n"), 2);
  engine.AddIcon(&record, "音符");
  engine.AddIcon(&record, "ない");
  EXPECT_EQ(record.cells[0].kind, kCellIcon);
  EXPECT_EQ(record.cells[0].icon, 1);
  EXPECT_EQ(record.cells[1].icon, -1);
  EXPECT_EQ(Lines(record), "@@");
}

TEST_F(MessageTextTest, FullPagesDropTheRest) {
  // 400 cells at most, also when an automatic break would need the 401st.
  EXPECT_FALSE(Add(Repeat("a", 1000)));
  EXPECT_LE(record.count, kMessageCells);
  // 20 lines at most.
  record = MessageRecord{};
  EXPECT_FALSE(Add(Repeat("あ\r\n", 30)));
  int breaks = 0;
  for (int k = 0; k < record.count; ++k) breaks += record.cells[k].kind == kCellLineBreak;
  EXPECT_EQ(breaks, kMessageLines - 1);
  // A lead byte without its trail byte at the end of the text is dropped.
  record = MessageRecord{};
  Add(std::string("あ") + '\x82');
  EXPECT_EQ(record.count, 1);
}

TEST_F(MessageTextTest, StoredRecordRoundTripsByteForByte) {
  Add("【】は「ルビ」ab");
  engine.AddRuby(&record, "紫苑", "しおん");
  engine.AddIcon(&record, "x");
  engine.SetChoiceStart(&record, 2, -1);
  engine.SetChoiceText(&record, 2, "選択肢");
  engine.StartCell(&record, 0, 5);
  record.typing = 1;
  std::strcpy(record.speaker, "あかね");
  record.window_x = 12;
  record.window_y = -7;
  record.settings.font_size = 24;
  record.settings.colour[1] = 200;
  std::strcpy(record.settings.image, "window.bmp");
  record.settings.align = 2;

  std::vector<uint8_t> bytes(MessageRecord::kStoredSize, 0xEE);
  WriteMessageRecord(record, bytes.data());
  // Field offsets of the stored layout.
  auto i32 = [&](size_t at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  EXPECT_EQ(i32(14400), record.count);
  EXPECT_EQ(i32(15688), 1);  // ruby span count
  EXPECT_EQ(i32(14568 + 4), record.ruby[0].first);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[21136])), "あかね");
  EXPECT_EQ(i32(21168), 1);  // typing position
  EXPECT_EQ(i32(21172), 12);
  EXPECT_EQ(i32(21176), -7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[21180])), "window.bmp");
  EXPECT_EQ(bytes[21180 + 40 + 1], 200);  // font colour green
  EXPECT_EQ(i32(21180 + 76), 2);          // alignment

  MessageRecord back;
  ASSERT_TRUE(ReadMessageRecord(bytes.data(), bytes.size(), &back));
  std::vector<uint8_t> again(MessageRecord::kStoredSize, 0x11);
  WriteMessageRecord(back, again.data());
  EXPECT_EQ(again, bytes);
  EXPECT_FALSE(ReadMessageRecord(bytes.data(), bytes.size() - 1, &back));

  // Counts and spans from a damaged file are brought inside the record.
  auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  put(14400, 5000);
  put(21168, -3);
  put(15688, 77);
  put(14568 + 8, 999);  // last base cell of span 0
  bytes[0 + 3] = 'x';   // first cell's bytes without a NUL
  ASSERT_TRUE(ReadMessageRecord(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.count, kMessageCells);
  EXPECT_EQ(back.typing, 0);
  EXPECT_EQ(back.ruby_count, kRubySpans);
  EXPECT_EQ(back.ruby[0].active, 0);
  EXPECT_EQ(back.cells[0].bytes[3], '\0');
}

TEST_F(MessageTextTest, ShowAllAndStartCell) {
  Add("春の雪");
  engine.AddRuby(&record, "坂", "さか");
  EXPECT_FALSE(engine.AllShown(record));
  engine.StartCell(&record, 3, 1);
  EXPECT_EQ(record.ruby[0].fade, 1);
  EXPECT_TRUE(engine.ShowAll(&record));
  EXPECT_TRUE(engine.AllShown(record));
  EXPECT_EQ(record.typing, 4);
  EXPECT_FALSE(engine.ShowAll(&record));
}

}  // namespace
