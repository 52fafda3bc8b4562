/*
 * Checks the option file from both sides: bytes written by the game's code are taken apart by an
 * independent reader, and bytes built by hand are given to the game's code to read. Each test
 * starts from the same declarations, default settings and cleared seen bits in a temporary folder.
 * Writing stores every variable, but reading takes back only those whose names begin with "g_" in
 * either case, along with the settings and seen bits. Damaged files must change nothing and be
 * moved aside, so that a later write can start afresh.
 */
#include "story/option_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// The order matters, because a record's index is its line among both kinds. The names mix "G_" and
// "g_" to show that case is ignored, and flag and memo lack the prefix, so they are not restored.
constexpr const char* kDeclarations =
    "種類,名前,初期値,最小値,最大値\r\n"
    "INT,G_clear,0,0,5\r\n"
    "INT,flag,0,0,99\r\n"
    "STR,g_name,はじめ,,\r\n"
    "STR,memo,,,\r\n"
    "INT,g_route,2,0,9\r\n";

// Puts the number together low byte first, whatever the machine's own order: bytes 01 02 00 00
// give 1 + 2 * 256 = 513.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // A failed assertion returns from this helper only, so the bytes are left alone but the calling
  // test goes on.
  ASSERT_LE(at + 4, b.size());
  uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                   static_cast<uint8_t>(v >> 24)};
  std::copy(le, le + 4, b.begin() + static_cast<long>(at));
}
// Cuts a fixed-size field at its first zero byte. A field filled to the end has none and is
// returned whole.
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string s(reinterpret_cast<const char*>(&b[at]), size);
  return s.substr(0, s.find('\0'));
}
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string s = testing_support::ReadFileText(path);
  return {s.begin(), s.end()};
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  testing_support::WriteFileText(path, std::string(b.begin(), b.end()));
}

// The file as the layout describes it, read without the game's code: counts, 48-byte integer records,
// 292-byte string records, the 264-byte settings block and 126 bytes of seen bits.
struct ReadBack {
  // Offsets within the record are 0 for the index, 4 for the 32-byte name, then 36, 40 and 44 for
  // the three numbers.
  struct Int {
    uint32_t index;
    std::string name;
    int32_t value, minimum, maximum;
  };
  struct Str {
    uint32_t index;
    std::string name, value;
  };
  std::vector<Int> ints;
  std::vector<Str> strs;
  std::vector<uint8_t> settings, seen;
};
ReadBack ReadLayout(const std::vector<uint8_t>& b) {
  ReadBack r;
  uint32_t n = U32(b, 0), m = U32(b, 4);
  // The fixed part is 8 bytes of counts + 264 of settings + 126 of seen bits = 398. Three integers
  // and two strings add 144 and 584, making 1126.
  EXPECT_EQ(b.size(), 398 + 48 * n + 292 * m);
  size_t at = 8;
  for (uint32_t i = 0; i < n; ++i, at += 48)
    r.ints.push_back({U32(b, at), Text(b, at + 4, 32), static_cast<int32_t>(U32(b, at + 36)),
                      static_cast<int32_t>(U32(b, at + 40)), static_cast<int32_t>(U32(b, at + 44))});
  for (uint32_t i = 0; i < m; ++i, at += 292)
    r.strs.push_back({U32(b, at), Text(b, at + 4, 32), Text(b, at + 36, 256)});
  r.settings.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 264));
  r.seen.assign(b.begin() + static_cast<long>(at + 264), b.end());
  return r;
}

class OptionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    variables.LoadDeclarations(kDeclarations);
    // The folder "sys" does not exist yet, so tests that place a file by hand must make it first.
    file.SetPath(dir.File("sys/option.dat"));
  }
  TempDir dir;
  script::VariableTable variables;
  CSettingsBlock settings;
  SeenImageBits seen{};
  COptionFile file;
};

TEST_F(OptionFileTest, TheWrittenFileHasTheStoredLayout) {
  variables.SetInt("G_clear", 3);
  variables.SetInt("flag", 42);
  variables.SetStr("memo", "メモ");
  settings.SetByte(CSettingsBlock::kWindowOpacity, 55);
  settings.SetInt(CSettingsBlock::kTextSpeed, 4);
  // Each character's volume takes four bytes, so this is entry 14, found at 132 + 56 = 188 in the
  // stored block.
  settings.SetInt(CSettingsBlock::kCharacterVoiceVolume + 4 * 14, 2);
  seen[0] = 0x81;
  // The number is the byte times 8 plus the bit: 124 * 8 + 7 = 999.
  seen[124] = 0x80;                                    // event CG 999
  ASSERT_TRUE(file.Write(variables, settings, seen));  // the folder "sys" is made

  std::vector<uint8_t> bytes = ReadBytes(dir.File("sys/option.dat"));
  ASSERT_EQ(bytes.size(), 398u + 3 * 48 + 2 * 292);
  ReadBack r = ReadLayout(bytes);
  ASSERT_EQ(r.ints.size(), 3u);
  ASSERT_EQ(r.strs.size(), 2u);
  // Declaration lines count both kinds: G_clear 0, flag 1, g_name 2, memo 3, g_route 4.
  EXPECT_EQ(r.ints[0].index, 0u);
  EXPECT_EQ(r.ints[0].name, "G_clear");
  EXPECT_EQ(r.ints[0].value, 3);
  EXPECT_EQ(r.ints[0].maximum, 5);
  EXPECT_EQ(r.ints[1].name, "flag");  // every variable is written, global or not
  EXPECT_EQ(r.ints[1].value, 42);
  // The third integer carries index 4, not 2, since the two string lines before it took 2 and 3.
  EXPECT_EQ(r.ints[2].index, 4u);
  EXPECT_EQ(r.ints[2].value, 2);
  EXPECT_EQ(r.strs[0].index, 2u);
  EXPECT_EQ(r.strs[0].value, "はじめ");
  EXPECT_EQ(r.strs[1].value, "メモ");
  // Settings block: a few fields at their offsets, defaults elsewhere.
  ASSERT_EQ(r.settings.size(), 264u);
  EXPECT_EQ(U32(r.settings, 0), 1u);
  EXPECT_EQ(r.settings[4], 255);
  EXPECT_EQ(r.settings[7], 55);
  EXPECT_EQ(r.settings[11], 255);
  EXPECT_EQ(r.settings[12], 0);
  EXPECT_EQ(r.settings[13], 255);
  EXPECT_EQ(U32(r.settings, 36), 1u);
  EXPECT_EQ(U32(r.settings, 72), 4u);
  EXPECT_EQ(U32(r.settings, 84), 5u);
  EXPECT_EQ(U32(r.settings, 92), 8u);
  // The first character's volume keeps its default of 9 while entry 14 holds 2, so setting one
  // does not touch its neighbours.
  EXPECT_EQ(U32(r.settings, 132), 9u);
  EXPECT_EQ(U32(r.settings, 132 + 56), 2u);
  EXPECT_EQ(U32(r.settings, 252), 10u);
  EXPECT_EQ(U32(r.settings, 260), 1u);
  ASSERT_EQ(r.seen.size(), 126u);
  EXPECT_EQ(r.seen[0], 0x81);
  EXPECT_EQ(r.seen[124], 0x80);
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.File("sys"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(OptionFileTest, AFileMadeByHandIsHonouredForGlobalsSettingsAndSeenBits) {
  // Two integer records and two string records, in another order than declared now, with a name unknown
  // today and a value outside today's range.
  std::vector<uint8_t> b(8 + 3 * 48 + 2 * 292 + 264 + 126, 0);
  PutU32(b, 0, 3);
  PutU32(b, 4, 2);
  // The index, minimum and maximum stay zero. Records must therefore be matched by name, and
  // values limited by today's declarations and not by the range in the file.
  auto put_int = [&](size_t at, const char* name, int32_t value) {
    std::memcpy(&b[at + 4], name, std::strlen(name));
    PutU32(b, at + 36, static_cast<uint32_t>(value));
  };
  put_int(8, "g_ROUTE", 7);     // global, case does not matter
  put_int(56, "flag", 50);      // not global: ignored
  // Records are 48 bytes apart, at 8, 56 and 104. The strings follow at 8 + 144 = 152 and, 292
  // bytes on, at 444.
  put_int(104, "G_clear", 80);  // clamped to 0..5
  auto put_str = [&](size_t at, const char* name, const char* value) {
    std::memcpy(&b[at + 4], name, std::strlen(name));
    std::memcpy(&b[at + 36], value, std::strlen(value));
  };
  put_str(152, "G_NAME", "ふたたび");
  put_str(444, "memo", "消えない");
  size_t block = 8 + 3 * 48 + 2 * 292;
  b[block + 7] = 30;           // window opacity
  PutU32(b, block + 72, 3);    // text speed
  PutU32(b, block + 84, 0);    // BGM volume
  PutU32(b, block + 104, 0);   // wheel off
  // Bit 2 of byte 10 is 10 * 8 + 2 = 82.
  b[block + 264 + 10] = 0x04;  // event CG 82
  std::filesystem::create_directories(dir.File("sys"));
  WriteBytes(dir.File("sys/option.dat"), b);

  // Set to a value that is neither the default nor the one in the file, so either kind of
  // overwriting would show.
  variables.SetStr("memo", "そのまま");
  EXPECT_EQ(file.Read(variables, settings, seen), COptionFile::ReadResult::kRead);
  EXPECT_EQ(variables.GetInt("g_route"), 7);
  EXPECT_EQ(variables.GetInt("flag"), 0);
  EXPECT_EQ(variables.GetInt("G_clear"), 5);
  char text[256];
  ASSERT_EQ(variables.GetStr("g_name", text, sizeof text), 1);
  EXPECT_STREQ(text, "ふたたび");
  ASSERT_EQ(variables.GetStr("memo", text, sizeof text), 1);
  EXPECT_STREQ(text, "そのまま");
  EXPECT_EQ(settings.Byte(CSettingsBlock::kWindowOpacity), 30);
  EXPECT_EQ(settings.Int(CSettingsBlock::kTextSpeed), 3);
  EXPECT_EQ(settings.Int(CSettingsBlock::kBgmVolume), 0);
  EXPECT_EQ(settings.Int(CSettingsBlock::kMouseWheel), 0);
  EXPECT_EQ(seen[10], 0x04);
}

TEST_F(OptionFileTest, ADamagedFileIsSetAsideAndTheDefaultsStay) {
  std::vector<uint8_t> good;
  {
    script::VariableTable v;
    v.LoadDeclarations(kDeclarations);
    // This value and the text speed below differ from the defaults, so a damaged file that was
    // applied in part would be noticed.
    v.SetInt("G_clear", 4);
    CSettingsBlock s;
    s.SetInt(CSettingsBlock::kTextSpeed, 1);
    good = EncodeOptionFile(v, s, SeenImageBits{});
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"only the counts", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  std::vector<uint8_t> negative = good;
  // All bits set reads as -1 when signed and as a huge count when unsigned. Both must be refused.
  PutU32(negative, 0, 0xFFFFFFFFu);
  cases.push_back({"negative count", negative});
  std::vector<uint8_t> huge = good;
  // This count times 292 does not fit in 32 bits, so a size check that wrapped around could let it
  // through.
  PutU32(huge, 4, 0x7FFFFFFFu);
  cases.push_back({"count past the end", huge});
  std::filesystem::create_directories(dir.File("sys"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("sys/option.dat"), c.bytes);
    script::VariableTable v;
    v.LoadDeclarations(kDeclarations);
    CSettingsBlock s;
    SeenImageBits bits{};
    EXPECT_EQ(file.Read(v, s, bits), COptionFile::ReadResult::kDamaged);
    EXPECT_EQ(v.GetInt("G_clear"), 0);
    EXPECT_EQ(s.Int(CSettingsBlock::kTextSpeed), 10);
    EXPECT_FALSE(std::filesystem::exists(dir.File("sys/option.dat")));
    // Each case replaces the ".bad" file of the one before, and the bytes are kept exactly as they
    // were.
    EXPECT_EQ(ReadBytes(dir.File("sys/option.dat.bad")), c.bytes);  // kept for whoever wants to look
  }
  // The next write makes a complete file again, and it reads back.
  ASSERT_TRUE(file.Write(variables, settings, seen));
  EXPECT_EQ(file.Read(variables, settings, seen), COptionFile::ReadResult::kRead);
  // A missing file is no damage and leaves everything as it is.
  std::filesystem::remove(dir.File("sys/option.dat"));
  EXPECT_EQ(file.Read(variables, settings, seen), COptionFile::ReadResult::kMissing);
}

TEST_F(OptionFileTest, ALongerFileIsReadAndItsExtraBytesIgnored) {
  // The bytes hold g_route at its initial 2. The variable is then set to 9, so getting 2 back
  // proves that the longer data was really decoded.
  std::vector<uint8_t> bytes = EncodeOptionFile(variables, settings, seen);
  bytes.resize(bytes.size() + 10, 0xEE);
  variables.SetInt("g_route", 9);
  ASSERT_TRUE(DecodeOptionFile(bytes.data(), bytes.size(), variables, settings, seen));
  EXPECT_EQ(variables.GetInt("g_route"), 2);
}

}  // namespace
