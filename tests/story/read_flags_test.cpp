// The read-flag store: "kidoku.dat" checked by a reader of its own (field by field, as the format is laid
// out), files the store must honour or set aside, page and option numbering, and a writer killed in the
// middle of a write.

#include "story/read_flags.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/temp_dir.h"

namespace {

using story::CReadFlagStore;
using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// ---- the test's own view of the file ----

struct FileRecord {
  std::vector<uint8_t> pages;
  std::vector<uint8_t> options;
};

uint32_t LittleEndian(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Reads the layout: u32 reserved 0, u32 F, then F times (u32 p, p bytes, u32 c, c bytes), nothing after.
bool ReadKidoku(const std::string& bytes, std::vector<FileRecord>* out) {
  if (bytes.size() < 8 || LittleEndian(bytes, 0) != 0) return false;
  uint32_t count = LittleEndian(bytes, 4);
  size_t at = 8;
  out->clear();
  for (uint32_t i = 0; i < count; ++i) {
    FileRecord r;
    for (std::vector<uint8_t>* flags : {&r.pages, &r.options}) {
      if (bytes.size() - at < 4) return false;
      uint32_t n = LittleEndian(bytes, at);
      at += 4;
      if (bytes.size() - at < n) return false;
      flags->assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    out->push_back(std::move(r));
  }
  return at == bytes.size();
}

std::string WriteKidoku(const std::vector<FileRecord>& records) {
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<char>(v >> s));
  };
  u32(0);
  u32(static_cast<uint32_t>(records.size()));
  for (const FileRecord& r : records) {
    u32(static_cast<uint32_t>(r.pages.size()));
    b.append(r.pages.begin(), r.pages.end());
    u32(static_cast<uint32_t>(r.options.size()));
    b.append(r.options.begin(), r.options.end());
  }
  return b;
}

// Three scripts in archive order: two with pages and options, one without any (no record), ver.txt and a
// picture list that are never scripts of the store.
const std::vector<std::pair<std::string, std::string>> kScripts = {
    {"a.txt", "一<KW>二<kw>三<TW 10><SltAdd 0,x,はい><SltAdd 1,y,いいえ><SltRun>[x]四<KW>[y]五<KW>\r\n"},
    {"b.txt", "<Mov a,1>\r\n"},
    {"c", "<sltadd 0,z,一つ><SltRun>[z]<TW500>\r\n"},
    {"ver.txt", "<KW>"},
    {"list.csv", "<KW>"},
};

CReadFlagStore BuiltStore() {
  CReadFlagStore store;
  std::vector<std::string> names;
  for (const auto& s : kScripts) names.push_back(s.first);
  store.Build(names, [](std::string_view name, std::vector<char>* text) {
    for (const auto& s : kScripts)
      if (s.first == name) {
        text->assign(s.second.begin(), s.second.end());
        return true;
      }
    return false;
  });
  store.SetTracking(true);
  return store;
}

std::string_view ScriptText(const char* name) {
  for (const auto& s : kScripts)
    if (s.first == name) return s.second;
  return {};
}

TEST(ReadFlags, RecordsCountPagesAndOptionsOfEachScriptInArchiveOrder) {
  CReadFlagStore store = BuiltStore();
  ASSERT_EQ(store.FileCount(), 2u);
  EXPECT_EQ(store.Files()[0].name, "a.txt");
  EXPECT_EQ(store.Files()[0].pages.size(), 5u);
  EXPECT_EQ(store.Files()[0].options.size(), 2u);
  EXPECT_EQ(store.Files()[1].name, "c");
  EXPECT_EQ(store.Files()[1].first_page, 5u);
  EXPECT_EQ(store.Files()[1].pages.size(), 1u);
  EXPECT_EQ(store.Files()[1].options.size(), 1u);
}

TEST(ReadFlags, PagesAreNumberedByTheFileNotByTheRouteTaken) {
  CReadFlagStore store = BuiltStore();
  std::string_view a = ScriptText("a.txt");
  // Entering at label y (the fifth page) marks page 4, whatever came before.
  store.EnterScript("A.TXT", a, static_cast<uint32_t>(a.find("[y]") + 3));
  EXPECT_EQ(store.PageCursor(), 4u);
  EXPECT_EQ(store.OptionCursor(), 2u);
  EXPECT_FALSE(store.IsPageRead());
  store.MarkPageRead();
  EXPECT_EQ(store.Files()[0].pages, (std::vector<uint8_t>{0, 0, 0, 0, 1}));
  // A script without a record leaves the cursor where it was; past the end nothing is read or marked.
  store.EnterScript("b.txt", ScriptText("b.txt"), 0);
  EXPECT_EQ(store.CurrentFile(), 0);
  EXPECT_FALSE(store.IsPageRead());
  store.MarkPageRead();
  EXPECT_FALSE(store.IsOptionChosen());
  store.MarkOptionChosen(7);
  // Not tracking (loose files): every page counts as read.
  store.SetTracking(false);
  store.EnterScript("a.txt", a, 0);
  EXPECT_TRUE(store.IsPageRead());
}

TEST(ReadFlags, TheWrittenFileIsTheLayoutAndAFileWrittenByOthersIsHonoured) {
  TempDir dir;
  const std::string path = dir.File("sys/kidoku.dat");
  CReadFlagStore store = BuiltStore();
  store.EnterScript("a.txt", ScriptText("a.txt"), 0);
  store.MarkPageRead();
  store.MarkPageRead();
  store.MarkOptionChosen(1);
  store.EnterScript("c", ScriptText("c"), 0);
  store.MarkPageRead();
  ASSERT_TRUE(store.Save(path));  // creates sys/
  std::vector<FileRecord> records;
  ASSERT_TRUE(ReadKidoku(ReadFileText(path), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].pages, (std::vector<uint8_t>{1, 1, 0, 0, 0}));
  EXPECT_EQ(records[0].options, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(records[1].pages, (std::vector<uint8_t>{1}));
  EXPECT_EQ(records[1].options, (std::vector<uint8_t>{0}));

  WriteFileText(path, WriteKidoku({{{0, 0, 1, 0, 1}, {1, 0}}, {{0}, {1}}}));
  CReadFlagStore next = BuiltStore();
  EXPECT_EQ(next.Load(path, nullptr), CReadFlagStore::ParseResult::kLoaded);
  next.EnterScript("a.txt", ScriptText("a.txt"), 0);
  EXPECT_TRUE(next.IsOptionChosen());
  std::string_view a = ScriptText("a.txt");
  // Inside the third page's text: the two wait tags before it are counted.
  next.EnterScript("a.txt", a, static_cast<uint32_t>(a.find("三") + 1));
  EXPECT_TRUE(next.IsPageRead());
  EXPECT_EQ(next.Files()[1].options, (std::vector<uint8_t>{1}));
  EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

TEST(ReadFlags, DamagedFilesAreSetAsideAndOtherCountsStartEmpty) {
  const std::string good = WriteKidoku({{{1, 1, 1, 1, 1}, {1, 1}}, {{1}, {1}}});
  struct Case {
    const char* what;
    std::string bytes;
    bool set_aside;
    bool first_record_kept;
  } cases[] = {
      {"truncated in the flags", good.substr(0, good.size() - 3), true, false},
      {"truncated in the header", good.substr(0, 6), true, false},
      {"empty", "", true, false},
      {"bytes after the last record", good + "x", true, false},
      {"a count beyond the end", WriteKidoku({{std::vector<uint8_t>(5, 1), {}}}).replace(8, 4, "\xff\xff\xff\x7f"),
       true, false},
      {"a record count beyond the file", good.substr(0, 4) + std::string("\xff\xff\xff\xff", 4) + good.substr(8), true,
       false},
      {"another number of scripts", WriteKidoku({{{1}, {}}}), false, false},
      {"a changed script keeps only the others", WriteKidoku({{{1, 1, 1, 1, 1}, {1, 1}}, {{1, 1}, {1}}}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("kidoku.dat");
    WriteFileText(path, c.bytes);
    CReadFlagStore store = BuiltStore();
    store.Load(path, nullptr);
    EXPECT_EQ(std::filesystem::exists(path + ".bad"), c.set_aside);
    EXPECT_EQ(std::filesystem::exists(path), !c.set_aside);
    if (c.set_aside) {
      EXPECT_EQ(ReadFileText(path + ".bad"), c.bytes);
      EXPECT_NE(EngineLog().GetLatest().find("kidoku.dat is damaged"), std::string::npos);
    }
    EXPECT_EQ(store.Files()[0].pages[0], c.first_record_kept ? 1 : 0);
    EXPECT_EQ(store.Files()[1].pages[0], 0);
    // The next write gives a good file again.
    ASSERT_TRUE(store.Save(path));
    std::vector<FileRecord> records;
    EXPECT_TRUE(ReadKidoku(ReadFileText(path), &records));
  }
}

TEST(ReadFlags, AWriterKilledInTheMiddleLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const std::string path = dir.File("kidoku.dat");
  // Two stores whose files differ in every flag byte and are large enough for a write to take a while.
  auto store_of = [](uint8_t flag) {
    CReadFlagStore store;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "<KW>";
    store.Build({"a.txt"}, [&text](std::string_view, std::vector<char>* out) {
      out->assign(text.begin(), text.end());
      return true;
    });
    store.SetTracking(true);
    store.EnterScript("a.txt", text, 0);
    if (flag)
      for (int i = 0; i < 200000; ++i) store.MarkPageRead();
    return store;
  };
  const CReadFlagStore old_store = store_of(0), new_store = store_of(1);
  ASSERT_TRUE(old_store.Save(path));
  const std::string old_bytes = ReadFileText(path);
  const std::vector<uint8_t> new_serialised = new_store.Serialise();
  const std::string new_bytes(new_serialised.begin(), new_serialised.end());
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        new_store.Save(path);
        old_store.Save(path);
      }
    }
    usleep(static_cast<useconds_t>(1500 + 1700 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::string now = ReadFileText(path);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ": " << now.size() << " bytes";
  }
  // What the killed writers left behind is cleared away by the next write.
  ASSERT_TRUE(old_store.Save(path));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
