#include "resources/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

struct RawEntry {
  std::string name;  // up to 32 bytes, written as is (no terminator added when it has 32)
  std::vector<uint8_t> stored;
  uint32_t unpacked_size;
  uint32_t stored_size_field = UINT32_MAX;  // UINT32_MAX: stored.size()
  uint32_t offset_field = UINT32_MAX;       // UINT32_MAX: where the bytes are put
};

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An archive written by hand, independent of CArchiveWriter: the key is subtracted byte by byte over the
// whole index with one running key position.
std::vector<uint8_t> MakeArchive(const std::vector<RawEntry>& entries, uint32_t compressed, const std::string& key) {
  size_t index_size = 44 * entries.size();
  std::vector<uint8_t> file(8 + index_size, 0);
  Put32(&file, 0, static_cast<uint32_t>(entries.size()));
  Put32(&file, 4, compressed);
  for (size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    size_t at = 8 + 44 * i;
    std::memcpy(file.data() + at, e.name.data(), std::min<size_t>(32, e.name.size()));
    Put32(&file, at + 32, e.unpacked_size);
    Put32(&file, at + 36, e.stored_size_field == UINT32_MAX ? e.stored.size() : e.stored_size_field);
    Put32(&file, at + 40, e.offset_field == UINT32_MAX ? file.size() : e.offset_field);
    file.insert(file.end(), e.stored.begin(), e.stored.end());
  }
  for (size_t i = 0; i < index_size && !key.empty(); ++i)
    file[8 + i] = static_cast<uint8_t>(file[8 + i] - key[i % key.size()]);
  return file;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
RawEntry Stored(const std::string& name, const std::string& data) {
  return {name, Bytes(data), static_cast<uint32_t>(data.size())};
}

std::string ReadAll(const CArchive& archive, const std::string& name, int* result) {
  uint32_t size = 0;
  if (!archive.GetSize(name, &size)) {
    *result = -1;
    return "";
  }
  std::string out(size, '\x7F');
  *result = archive.Read(name, out.data());
  return out;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend()));
    platform::ClearMessageBoxHistory();
  }
  void TearDown() override { platform::ShutdownBackend(); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir.File(name);
    EXPECT_TRUE(platform::WriteFileAtomically(path, bytes.data(), bytes.size()));
    return path;
  }

  TempDir dir;
};

TEST_F(ArchiveTest, FindsEntriesByNameWithoutASCIICase) {
  // Three entries: 3 × 44 = 132 index bytes, not a multiple of the key length 5, so the key cycle runs
  // on across entry boundaries.
  std::string path = Write("gra.arc", MakeArchive({Stored("BG01.PNG", "picture"),
                                                   Stored("\x83\x41"
                                                          "B.txt",
                                                          "katakana"),
                                                   Stored("last.bin", "tail")},
                                                  0, "brask"));
  CArchive archive;
  archive.SetKey("brask");
  ASSERT_EQ(archive.Open(path), 1);
  EXPECT_EQ(archive.EntryCount(), 3u);
  int result = 0;
  for (const char* name : {"BG01.PNG", "bg01.png", "Bg01.Png"}) {
    EXPECT_EQ(ReadAll(archive, name, &result), "picture") << name;
    EXPECT_EQ(result, 1);
  }
  // The trail byte 'A' of 0x83 0x41 is kept as it is: 0x83 0x61 is another name.
  EXPECT_EQ(ReadAll(archive,
                    "\x83\x41"
                    "b.TXT",
                    &result),
            "katakana");
  EXPECT_EQ(archive.Find("\x83\x61"
                         "b.txt"),
            nullptr);
  EXPECT_EQ(ReadAll(archive, "LAST.BIN", &result), "tail");
  EXPECT_EQ(archive.Exists("last.bin"), 1);
  EXPECT_EQ(archive.Exists("none.bin"), 0);
  // The sorted index orders the normalised names by unsigned bytes.
  std::vector<std::string> sorted;
  for (const auto& [name, position] : archive.SortedIndex()) sorted.push_back(name);
  EXPECT_EQ(sorted, (std::vector<std::string>{"bg01.png", "last.bin",
                                              "\x83\x41"
                                              "b.txt"}));
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
}

TEST_F(ArchiveTest, LaterDuplicatesWinAndEmptyEntriesAreAbsent) {
  std::string path = Write(
      "dat.arc",
      MakeArchive({Stored("a.csv", "first"), Stored("A.CSV", "second"), RawEntry{"zero.csv", {}, 4}}, 0, "brask"));
  CArchive archive;
  archive.SetKey("brask");
  ASSERT_EQ(archive.Open(path), 1);
  int result = 0;
  EXPECT_EQ(ReadAll(archive, "a.csv", &result), "second");
  EXPECT_EQ(archive.Entries().size(), 3u);
  uint32_t size = 99;
  EXPECT_EQ(archive.GetSize("zero.csv", &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(archive.Exists("zero.csv"), 0);
}

TEST_F(ArchiveTest, ReadsCompressedEntries) {
  std::string text = "決定,スキップ,決定,スキップ,決定,スキップ\r\n";
  std::vector<uint8_t> packed = LzssEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // A hand-made stream whose last reference would run past the unpacked size of 4.
  RawEntry past{"past.bin", {0x01, 'x', 0xEE, 0xFF}, 4};
  std::string path =
      Write("msg.arc", MakeArchive({{"main.txt", packed, static_cast<uint32_t>(text.size())}, past}, 1, "brask"));
  CArchive archive;
  archive.SetKey("brask");
  ASSERT_EQ(archive.Open(path), 1);
  EXPECT_TRUE(archive.IsCompressed());
  int result = 0;
  EXPECT_EQ(ReadAll(archive, "MAIN.TXT", &result), text);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadAll(archive, "past.bin", &result), "xxxx");
  EXPECT_EQ(result, 1);
}

TEST_F(ArchiveTest, DamagedIndexesAreRefused) {
  std::vector<uint8_t> good = MakeArchive({Stored("a.txt", "aaaa")}, 0, "");
  std::vector<uint8_t> too_many = good;
  Put32(&too_many, 0, 2);  // two entries claimed, one present
  std::vector<uint8_t> huge = good;
  Put32(&huge, 0, 0xFFFFFFFF);  // 44 × N overflows 32 bits
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty.arc", {}}, {"short.arc", {1, 0, 0}}, {"count.arc", too_many}, {"huge.arc", huge}};
  for (const Case& c : cases) {
    platform::ClearMessageBoxHistory();
    CArchive archive;
    EXPECT_EQ(archive.Open(Write(c.name, c.bytes)), 0) << c.name;
    EXPECT_EQ(archive.IsOpened(), 0);
    EXPECT_EQ(archive.Find("a.txt"), nullptr);
    ASSERT_EQ(platform::MessageBoxHistory().size(), 1u) << c.name;
    EXPECT_NE(platform::MessageBoxHistory()[0].text.find(c.name), std::string::npos);
  }
}

TEST_F(ArchiveTest, AMissingFileShowsTheMessageBox) {
  CArchive archive;
  std::string path = dir.File("snd.arc");
  EXPECT_EQ(archive.Open(path), 0);
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(platform::MessageBoxHistory()[0].text, path + "ファイルが見当たりません\n");
  EXPECT_EQ(platform::MessageBoxHistory()[0].owner, nullptr);
}

TEST_F(ArchiveTest, EntriesWhoseBytesAreNotAllThereAreFailedReads) {
  // Name of 32 bytes without a terminator: byte 31 is taken as the terminator.
  std::string long_name(32, 'n');
  std::vector<RawEntry> entries = {
      Stored("fine.txt", "fine"),
      {"offset.txt", Bytes("zz"), 2, UINT32_MAX, 0x7FFFFFF0},  // offset past the end
      {"size.txt", Bytes("zz"), 2, 5000},                      // stored size past the end
      {"short.txt", Bytes("ab"), 10},                          // fewer stored bytes than unpacked
      Stored(long_name, "long"),
  };
  std::string path = Write("broken.arc", MakeArchive(entries, 0, "gromp"));
  CArchive archive;
  archive.SetKey("gromp");
  ASSERT_EQ(archive.Open(path), 1);
  int result = 0;
  EXPECT_EQ(ReadAll(archive, "fine.txt", &result), "fine");
  EXPECT_EQ(result, 1);
  // Their sizes are not believed: GetSize fails, so no caller allocates for them, and a read into a
  // buffer of the claimed size fails and leaves zeros.
  for (const char* name : {"offset.txt", "size.txt", "short.txt"}) {
    ReadAll(archive, name, &result);
    EXPECT_EQ(result, -1) << name;
    const CArchive::Entry* entry = archive.Find(name);
    ASSERT_NE(entry, nullptr);
    std::string out(entry->unpacked_size, '\x7F');
    EXPECT_EQ(archive.Read(name, out.data()), 0) << name;
    EXPECT_EQ(out, std::string(out.size(), '\0')) << name;
  }
  EXPECT_EQ(ReadAll(archive, std::string(31, 'N'), &result), "long");
  // A compressed stream that runs out before the unpacked size.
  path = Write("lzss.arc", MakeArchive({{"cut.txt", {0xFF, 'a', 'b'}, 8}}, 1, ""));
  archive.SetKey("");
  ASSERT_EQ(archive.Open(path), 1);
  EXPECT_EQ(ReadAll(archive, "cut.txt", &result), std::string(8, '\0'));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
}

TEST_F(ArchiveTest, TheFileIsReopenedForEveryRead) {
  std::string path = Write("gra.arc", MakeArchive({Stored("a.bmp", "one")}, 0, "brask"));
  CArchive archive;
  archive.SetKey("brask");
  ASSERT_EQ(archive.Open(path), 1);
  // Nothing holds the file: it can be replaced, and the next read sees the new bytes.
  Write("gra.arc", MakeArchive({Stored("a.bmp", "two")}, 0, "brask"));
  int result = 0;
  EXPECT_EQ(ReadAll(archive, "a.bmp", &result), "two");
  // When it has vanished, Read reports it in the message box and fails.
  std::remove(platform::DiskPath(path).c_str());
  EXPECT_EQ(archive.Exists("a.bmp"), 0);
  EXPECT_EQ(ReadAll(archive, "a.bmp", &result), std::string(3, '\0'));
  EXPECT_EQ(result, 0);
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(platform::MessageBoxHistory()[0].text, path + "ファイルが見当たりません\n");
}

TEST_F(ArchiveTest, WriterOutputReadsBackByteForByte) {
  for (bool compressed : {false, true}) {
    CArchiveWriter writer("brask", compressed);
    std::string error;
    std::vector<uint8_t> zeros(70000, 0), noise(5000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
    ASSERT_TRUE(writer.Add("zeros.bin", zeros, &error)) << error;
    ASSERT_TRUE(writer.Add("イベントＣＧリスト.csv", noise, &error)) << error;
    std::string path = dir.File(compressed ? "packed.arc" : "stored.arc");
    ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
    CArchive archive;
    archive.SetKey("brask");
    ASSERT_EQ(archive.Open(path), 1);
    EXPECT_EQ(archive.IsCompressed(), compressed ? 1 : 0);
    int result = 0;
    EXPECT_EQ(ReadAll(archive, "ZEROS.BIN", &result), std::string(zeros.begin(), zeros.end()));
    EXPECT_EQ(ReadAll(archive, "イベントＣＧリスト.csv", &result), std::string(noise.begin(), noise.end()));
    if (compressed) {
      EXPECT_LT(archive.Find("zeros.bin")->stored_size, 70000u / 8);
    }
  }
}

TEST_F(ArchiveTest, WriterRefusesWhatTheReaderCouldNotGiveBack) {
  CArchiveWriter writer("", false);
  std::string error;
  EXPECT_TRUE(writer.Add("Same.txt", Bytes("x"), &error));
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> refused = {
      {"same.TXT", Bytes("y")},            // equal without ASCII case
      {"", Bytes("y")},                    // no name
      {std::string(32, 'a'), Bytes("y")},  // 32 bytes
      {"dir/a.txt", Bytes("y")},           // not a bare name
      {"..", Bytes("y")},
      {"half\x82", Bytes("y")},  // broken two-byte character
      {"empty.txt", {}},         // would read as absent
  };
  for (const auto& [name, data] : refused) {
    error.clear();
    EXPECT_FALSE(writer.Add(name, data, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  // A trail byte 0x5C is no folder separator: "表" is 0x95 0x5C.
  EXPECT_TRUE(writer.Add("表.txt", Bytes("y"), &error)) << error;
  EXPECT_EQ(writer.EntryCount(), 2u);
  EXPECT_EQ(DefaultArchiveKey("SYSTEM.ARC", "brask", "gromp"), "gromp");
  EXPECT_EQ(DefaultArchiveKey("msg.arc", "brask", "gromp"), "brask");
}

}  // namespace

namespace {

TEST_F(ArchiveTest, UnpackedSizesAreBelievedOnlyAsFarAsTheStoredBytesGo) {
  // A tiny archive whose index claims a 4 GB entry, and the bounds of both kinds of archive: an LZSS
  // entry gives at most 9 bytes per stored byte, an uncompressed one exactly its stored bytes.
  struct Case {
    uint32_t compressed;
    uint32_t stored;
    uint32_t unpacked;
    bool believed;
  } cases[] = {
      {0, 10, 0xFFFFFFFFu, false}, {1, 10, 0xFFFFFFFFu, false}, {1, 10, 90, true},
      {1, 10, 91, false},          {0, 10, 10, true},           {0, 10, 11, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stored(c.stored, 0xFF);  // LZSS: all literals
    std::string path = Write("big.arc", MakeArchive({{"big.bin", stored, c.unpacked}}, c.compressed, "brask"));
    CArchive archive;
    archive.SetKey("brask");
    ASSERT_EQ(archive.Open(path), 1);
    uint32_t size = 7;
    EXPECT_EQ(archive.GetSize("big.bin", &size), c.believed ? 1 : 0) << c.stored << " -> " << c.unpacked;
    EXPECT_EQ(size, c.believed ? c.unpacked : 0u);
    std::string why;
    EXPECT_EQ(archive.CheckEntry(archive.Entries()[0], &why), c.believed) << why;
    if (!c.believed) {
      EXPECT_NE(EngineLog().GetLatest().find("big.bin"), std::string::npos);
    }
  }
}

TEST_F(ArchiveTest, EntriesOverTheSizeLimitAreRefused) {
  // A sparse file: 40 MiB of stored LZSS bytes could give 360 MiB, more than the limit.
  const uint32_t stored = 40u << 20;
  std::vector<uint8_t> head = MakeArchive({{"huge.bin", {}, 300u << 20, stored, 8 + 44}}, 1, "");
  std::string path = Write("huge.arc", head);
  ASSERT_EQ(::truncate(path.c_str(), 8 + 44 + stored), 0);
  CArchive archive;
  archive.SetKey("");
  ASSERT_EQ(archive.Open(path), 1);
  uint32_t size = 0;
  EXPECT_EQ(archive.GetSize("huge.bin", &size), 0);
  std::string why;
  EXPECT_FALSE(archive.CheckEntry(archive.Entries()[0], &why));
  EXPECT_NE(why.find("limit"), std::string::npos) << why;
  // An index that claims more entries than any game has is damage, whatever the file's size.
  std::vector<uint8_t> many(8, 0);
  Put32(&many, 0, CArchive::kMaxEntries + 1);
  std::string error;
  EXPECT_FALSE(archive.LoadFromMemory(many, &error));
  EXPECT_NE(error.find("entries"), std::string::npos) << error;
}

TEST_F(ArchiveTest, AnEmptyEntryIsReadWithoutTouchingTheDestination) {
  // Unpacked size 0 with stored bytes (so the entry is present): nothing is copied, not even to null.
  for (uint32_t compressed : {0u, 1u}) {
    std::string path = Write("zero.arc", MakeArchive({{"zero.txt", Bytes("abc"), 0}}, compressed, ""));
    CArchive archive;
    archive.SetKey("");
    ASSERT_EQ(archive.Open(path), 1);
    uint32_t size = 9;
    ASSERT_EQ(archive.GetSize("zero.txt", &size), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(archive.Read("zero.txt", nullptr), 1);
    std::string error;
    ASSERT_TRUE(archive.LoadFromMemory(MakeArchive({{"zero.txt", Bytes("abc"), 0}}, compressed, ""), &error));
    EXPECT_EQ(archive.Read("zero.txt", nullptr), 1);
  }
}

TEST_F(ArchiveTest, NamesWithControlBytesAreFound) {
  EXPECT_FALSE(ArchiveNameHasControlByte("bg01.png"));
  EXPECT_FALSE(
      ArchiveNameHasControlByte("\x83\x1F"
                                "a"));  // a trail byte is no control byte
  EXPECT_TRUE(ArchiveNameHasControlByte("a\x1b[2J"));
  EXPECT_TRUE(ArchiveNameHasControlByte("a\x7F"));
  EXPECT_TRUE(ArchiveNameHasControlByte("line\nbreak"));
}

}  // namespace
