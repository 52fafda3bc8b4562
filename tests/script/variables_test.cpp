// The variable table, its stored records, the option file's variable section and the variable commands.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "script/variable_commands.h"
#include "script/variables.h"

namespace script {
namespace {

constexpr char kDeclarations[] =
    "kind,name,initial,minimum,maximum\r\n"
    "INT,flag,0,0,1\r\n"
    "STR,DATE,4月1日,,\r\n"
    "int,wide,0,-2147483648,2147483647\r\n"
    "INT,over,50,0,10\r\n"
    "str,title,タイトル,0,0\r\n"
    "INT,empty,4,5,3\r\n"
    "INT,G_global,3,0,9\r\n"
    "STR,G_text,global,,\r\n"
    "INT,missing\r\n"
    "INT,Shared,7,0,100\r\n"
    "STR,shared,str,,\r\n"
    "\r\n"
    "INT,after_blank,1,0,9\r\n";

class Variables : public ::testing::Test {
 protected:
  void SetUp() override { table.LoadDeclarations(kDeclarations); }
  VariableTable table;
};

TEST_F(Variables, DeclarationsUpToTheFirstEmptyLine) {
  EXPECT_EQ(table.LineCount(), 11);
  EXPECT_EQ(table.IntCount(), 7);
  EXPECT_EQ(table.StrCount(), 4);
  EXPECT_EQ(table.FindInt("after_blank"), nullptr);
  // Declaration indexes count both kinds.
  EXPECT_EQ(table.FindInt("wide")->index, 2u);
  EXPECT_EQ(table.FindStr("title")->index, 4u);
  EXPECT_EQ(table.FindInt("wide")->minimum, INT_MIN);
  EXPECT_EQ(table.GetInt("over"), 50);  // the initial value is not clamped
  char text[64];
  ASSERT_EQ(table.GetStr("date", text, sizeof text), 1);
  EXPECT_STREQ(text, "4月1日");
  // Fields the line does not have read as 0, never as the previous line's text.
  const IntVariable* missing = table.FindInt("missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->value, 0);
  EXPECT_EQ(missing->maximum, 0);
  // One name may be both an integer and a string variable.
  EXPECT_EQ(table.GetInt("SHARED"), 7);
  ASSERT_EQ(table.GetStr("SHARED", text, sizeof text), 1);
  EXPECT_STREQ(text, "str");
}

TEST_F(Variables, LoadingFromTheDataArchive) {
  MemoryFiles files;
  EXPECT_EQ(table.LoadVariables(files), 0);
  EXPECT_EQ(table.IntCount(), 0);
  files.Add(kDataSlot, "variable.csv", "h\r\nINT,a,1,0,5");  // no line end after the last line
  EXPECT_EQ(table.LoadVariables(files), 1);
  EXPECT_EQ(table.GetInt("a"), 1);
}

TEST_F(Variables, SetIntClampsMinimumFirstThenMaximum) {
  struct Case {
    const char* name;
    int32_t value;
    int32_t stored;
  };
  for (const Case& c : {Case{"flag", 5, 1}, Case{"flag", -3, 0}, Case{"flag", 1, 1}, Case{"empty", 4, 3},
                        Case{"empty", 0, 3}, Case{"empty", 10, 3}, Case{"wide", INT_MIN, INT_MIN}}) {
    EXPECT_EQ(table.SetInt(c.name, c.value), 1);
    EXPECT_EQ(table.GetInt(c.name), c.stored) << c.name << " " << c.value;
  }
  EXPECT_EQ(table.SetInt("nothing", 1), 0);
  EXPECT_EQ(table.GetInt("nothing"), 0);
  EXPECT_EQ(table.SetInt("", 1), 0);
}

TEST_F(Variables, Strings) {
  char buffer[8] = "keep";
  EXPECT_EQ(table.GetStr("nothing", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(table.SetStr("nothing", "x"), 0);
  // 254 bytes and a two-byte character: the character does not fit in 255 and is dropped whole.
  std::string text = std::string(254, 'a') + "あ";
  EXPECT_EQ(table.SetStr("title", text), 1);
  EXPECT_EQ(std::string(table.FindStr("title")->value), std::string(254, 'a'));
  ASSERT_EQ(table.GetStr("title", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "aaaaaaa");
}

TEST(VariableNames, ANameFillsAllThirtyTwoBytesAndIsFoundByIt) {
  VariableTable table;
  const std::string name32(32, 'v');
  const std::string kanji32 = std::string(30, 'k') + "名";  // ends on a two-byte character at byte 32
  const std::string text = "kind,name,initial,minimum,maximum\r\nINT," + name32 + ",5,0,9\r\nSTR," + kanji32 +
                           ",abc\r\nINT," + std::string(31, 'w') + "名,1,0,9\r\n";
  table.LoadDeclarations(text);
  IntVariable* v = table.FindInt(name32);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value, 5);
  EXPECT_EQ(std::string(v->name, kNameSize), name32);
  uint8_t record[kIntRecordSize];
  StoreRecord(*v, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 4), kNameSize), name32);
  ASSERT_NE(table.FindStr(kanji32), nullptr);
  EXPECT_EQ(std::string(table.FindStr(kanji32)->name, kNameSize), kanji32);
  // A two-byte character that would cross byte 32 is left out whole.
  IntVariable* cut = table.FindInt(std::string(31, 'w'));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->name[31], '\0');
}

TEST_F(Variables, StoredRecordLayout) {
  IntVariable v;
  v.index = 0x01020304;
  std::memset(v.name, 'n', sizeof v.name);  // a full name has no terminator
  v.value = -2;
  v.minimum = INT_MIN;
  v.maximum = 0x7F000001;
  uint8_t record[kIntRecordSize];
  StoreRecord(v, record);
  const uint8_t expected_head[] = {4, 3, 2, 1, 'n'};
  EXPECT_EQ(std::memcmp(record, expected_head, sizeof expected_head), 0);
  const uint8_t expected_tail[] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 1, 0, 0, 0x7F};
  EXPECT_EQ(std::memcmp(record + 36, expected_tail, sizeof expected_tail), 0);
  IntVariable back = ParseIntRecord(record);
  EXPECT_EQ(std::memcmp(back.name, v.name, kNameSize), 0);
  EXPECT_EQ(back.value, -2);
  EXPECT_EQ(back.minimum, INT_MIN);
  EXPECT_EQ(back.maximum, 0x7F000001);

  uint8_t str_record[kStrRecordSize];
  std::memset(str_record, 'x', sizeof str_record);  // a damaged record: no terminator anywhere
  StrVariable s = ParseStrRecord(str_record);
  EXPECT_EQ(std::strlen(s.value), kStrValueSize - 1);
  StoreRecord(s, str_record);
  EXPECT_EQ(str_record[36 + 255], 0);
  EXPECT_EQ(str_record[36 + 254], 'x');
}

TEST_F(Variables, RestoreOverwritesTheWholeRecord) {
  IntVariable saved = *table.FindInt("flag");
  saved.value = 7;
  saved.maximum = 20;
  uint8_t record[kIntRecordSize];
  StoreRecord(saved, record);
  EXPECT_EQ(table.RestoreInt("FLAG", record), 1);
  EXPECT_EQ(table.GetInt("flag"), 7);
  EXPECT_EQ(table.FindInt("flag")->maximum, 20);
  EXPECT_EQ(table.RestoreInt("nothing", record), 0);
}

TEST_F(Variables, ArgValueReadsVariablesThenNumbers) {
  table.SetInt("wide", -42);
  EXPECT_EQ(ArgValue("WIDE", table), -42);
  EXPECT_EQ(ArgValue("17", table), 17);
  EXPECT_EQ(ArgValue("none", table), 0);
  EXPECT_EQ(ArgValue("", table), 0);
  EXPECT_EQ(ArgValue("99999999999", table), INT_MAX);
}

TEST_F(Variables, OptionSectionKeepsOnlyGlobals) {
  table.SetInt("G_global", 8);
  table.SetStr("G_text", "saved");
  table.SetInt("flag", 1);
  std::vector<uint8_t> section;
  WriteVariableSection(table, &section);
  ASSERT_EQ(section.size(), 8 + 7 * kIntRecordSize + 4 * kStrRecordSize);

  // A later version declares G_global with a narrower range and no longer declares G_text as global text.
  VariableTable next;
  next.LoadDeclarations("h\r\nINT,flag,0,0,1\r\nINT,g_GLOBAL,0,0,5\r\nSTR,g_text,,,\r\n");
  EXPECT_EQ(ReadVariableSection(section.data(), section.size(), next), section.size());
  EXPECT_EQ(next.GetInt("g_global"), 5);  // clamped into the range declared now
  EXPECT_EQ(next.GetInt("flag"), 0);      // not global: not taken
  char text[16];
  next.GetStr("g_text", text, sizeof text);
  EXPECT_STREQ(text, "saved");
}

TEST_F(Variables, DamagedOptionSectionsChangeNothing) {
  std::vector<uint8_t> section;
  table.SetInt("G_global", 8);
  WriteVariableSection(table, &section);
  VariableTable fresh;
  fresh.LoadDeclarations(kDeclarations);
  // Too short for its counts, or for the blocks that must follow it.
  EXPECT_EQ(ReadVariableSection(section.data(), section.size() - 1, fresh), 0u);
  EXPECT_EQ(ReadVariableSection(section.data(), section.size(), fresh, 390), 0u);
  // Negative or huge counts.
  std::vector<uint8_t> bad = section;
  bad[3] = 0x80;
  EXPECT_EQ(ReadVariableSection(bad.data(), bad.size(), fresh), 0u);
  bad = section;
  bad[4] = bad[5] = bad[6] = 0xFF;
  bad[7] = 0x7F;
  EXPECT_EQ(ReadVariableSection(bad.data(), bad.size(), fresh), 0u);
  EXPECT_EQ(ReadVariableSection(section.data(), 7, fresh), 0u);
  EXPECT_EQ(fresh.GetInt("G_global"), 3);
}

TEST_F(Variables, Arithmetic) {
  struct Case {
    void (*command)(VariableTable&, std::string_view, std::string_view);
    int32_t start;
    const char* source;
    int32_t result;
  };
  const Case cases[] = {
      {CommandSub, 5, "7", -2},
      {CommandSub, INT_MIN, "1", INT_MAX},  // wraps
      {CommandMul, 65536, "65536", 0},      // wraps
      {CommandMul, -3, "wide_src", -21},
      {CommandDiv, -7, "2", -3},  // truncates toward zero
      {CommandDiv, 9, "0", 9},    // by 0: unchanged
      {CommandDiv, INT_MIN, "-1", INT_MIN},
      {CommandMod, -7, "3", -1},  // the sign of the dividend
      {CommandMod, 9, "0", 9},
      {CommandMod, INT_MIN, "-1", 0},
      {CommandMod, 7, "none", 7},  // a source that is no number gives 0: unchanged
  };
  table.LoadDeclarations("h\r\nINT,wide,0,-2147483648,2147483647\r\nINT,wide_src,7,0,9\r\n");
  for (const Case& c : cases) {
    table.SetInt("wide", c.start);
    c.command(table, "wide", c.source);
    EXPECT_EQ(table.GetInt("wide"), c.result) << c.start << " " << c.source;
  }
  table.SetInt("wide", INT_MAX);
  CommandAdd(table, "wide", "1");
  EXPECT_EQ(table.GetInt("wide"), INT_MIN);
  CommandDec(table, "wide");
  EXPECT_EQ(table.GetInt("wide"), INT_MAX);
  CommandInc(table, "nothing");  // no such variable: nothing happens
}

TEST_F(Variables, IncAndDecStayInTheRange) {
  table.SetInt("flag", 1);
  CommandInc(table, "flag");
  EXPECT_EQ(table.GetInt("flag"), 1);
  table.SetInt("flag", 0);
  CommandDec(table, "flag");
  EXPECT_EQ(table.GetInt("flag"), 0);
  CommandMov(table, "flag", "99");
  EXPECT_EQ(table.GetInt("flag"), 1);
}

TEST_F(Variables, Rnd) {
  CommandRnd(table, "wide", "1", "6", 7);
  EXPECT_EQ(table.GetInt("wide"), 2);
  CommandRnd(table, "wide", "4", "4", 32767);
  EXPECT_EQ(table.GetInt("wide"), 4);
  CommandRnd(table, "wide", "-2147483648", "2147483647", 5);  // the span does not fit 32 bits
  EXPECT_EQ(table.GetInt("wide"), INT_MIN + 5);
  table.SetInt("wide", 77);
  CommandRnd(table, "wide", "9", "3", 1);  // high < low: unchanged
  EXPECT_EQ(table.GetInt("wide"), 77);
}

TEST_F(Variables, StringForms) {
  table.SetInt("wide", -5);
  char text[kStrValueSize];
  auto str = [&](const char* name) {
    table.GetStr(name, text, sizeof text);
    return std::string(text);
  };
  EXPECT_TRUE(CommandMov(table, "title", "wide"));
  EXPECT_EQ(str("title"), "-5");
  EXPECT_TRUE(CommandMov(table, "title", "DATE"));
  EXPECT_EQ(str("title"), "4月1日");
  EXPECT_TRUE(CommandMov(table, "title", "literal text"));
  EXPECT_EQ(str("title"), "literal text");
  EXPECT_TRUE(CommandAdd(table, "title", "wide"));
  EXPECT_EQ(str("title"), "literal text-5");
  CommandSub(table, "title", "1");  // no string form: nothing happens
  EXPECT_EQ(str("title"), "literal text-5");
  // The string form wins when the destination is both kinds.
  EXPECT_TRUE(CommandMov(table, "shared", "1"));
  EXPECT_EQ(table.GetInt("shared"), 7);
  // Concatenations are cut at 255 bytes.
  CommandMov(table, "title", std::string(250, 'a'));
  CommandAdd(table, "title", "bcdefgh");
  EXPECT_EQ(str("title"), std::string(250, 'a') + "bcdef");
}

}  // namespace
}  // namespace script
