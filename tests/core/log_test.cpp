/*
 * Checks two logs with different outputs. The game error log stamps each report, writes it to its
 * file and, depending on the first argument of Open, shows it in the window title or in a message
 * box; its tests therefore need the headless backend and a real window. The engine log keeps its
 * latest message in memory and touches its file only once its mode is 1. Since stamps vary with
 * the clock, the tests match them by pattern rather than by value.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;

class GameErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend()));
    platform::WindowCreateParams params;
    params.title = "Ferrowind体験版";
    params.proc = &platform::DefWindowProc;
    window = platform::CreateWindow(params);
    ASSERT_NE(window, nullptr);
    platform::ClearMessageBoxHistory();
  }
  void TearDown() override { platform::ShutdownBackend(); }

  TempDir dir;
  platform::WindowHandle window = nullptr;
};

// Matches a stamp such as "2024/01/31 09:05 : ", with a four-digit year and no seconds.
const char* const kStampPattern = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2} : )";

TEST_F(GameErrorLogTest, QuietLogWritesUtf8LinesAndShowsTheLastInTheTitle) {
  CGameErrorLog log;
  std::string path = dir.File("GameErrorLog.txt");
  log.Open(1, window, path);
  log.Log("[×]ファイルがアーカイブファイル内に見つかりませんでした", "a.ogg", 1);
  log.Log("[×]ファイルがアーカイブファイル内に見つかりませんでした", "b.ogg", 1);
  log.Log("[×]ファイルがアーカイブファイル内に見つかりませんでした", "c.ogg", 1);
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
  std::string file = ReadFileText(path);
  // The group captures the one letter before ".ogg", so the collected names show both that no line
  // was lost and that the order was kept.
  std::regex line(std::string(kStampPattern) +
                  u8"\\[×\\]ファイルがアーカイブファイル内に見つかりませんでした \\[(.)\\.ogg\\]\n");
  auto begin = std::sregex_iterator(file.begin(), file.end(), line);
  std::vector<std::string> names;
  for (auto it = begin; it != std::sregex_iterator(); ++it) names.push_back((*it)[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"})) << file;
  // The title comes back in Shift-JIS, while the pattern is UTF-8, so it is converted before
  // matching.
  std::string title = platform::SjisToUtf8(platform::GetWindowText(window));
  EXPECT_TRUE(std::regex_match(title, std::regex(std::string(kStampPattern) + u8".*\\[c\\.ogg\\]"))) << title;
}

TEST_F(GameErrorLogTest, AppendZeroStartsTheFileAnew) {
  CGameErrorLog log;
  std::string path = dir.File("log.txt");
  log.Open(1, window, path);
  log.Report("first", 1);
  log.Report("second", 1);
  // An append argument of 0 discards what the file held. The match below must cover the whole
  // file, so it fails if "first" or "second" survives.
  log.Report("only", 0);
  EXPECT_TRUE(std::regex_match(ReadFileText(path), std::regex(std::string(kStampPattern) + "only\n")));
}

TEST_F(GameErrorLogTest, NotQuietShowsOneBoxPerReportStartingWithTheTimestamp) {
  CGameErrorLog log;
  log.Open(0, window, dir.File("log.txt"));
  log.Report("missing", 1);
  log.Report("missing again", 1);
  const auto& boxes = platform::MessageBoxHistory();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].owner, window);
  EXPECT_TRUE(std::regex_match(boxes[1].text, std::regex(std::string(kStampPattern) + "missing again")));
}

TEST_F(GameErrorLogTest, BeforeOpenABoxWithoutOwnerAndNoFile) {
  CGameErrorLog log;
  log.Report("early", 1);
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(platform::MessageBoxHistory()[0].owner, nullptr);
  EXPECT_FALSE(log.IsOpened());
}

TEST_F(GameErrorLogTest, UnwritableFileStillReachesTheTitle) {
  CGameErrorLog log;
  // The parent folders do not exist, so the file cannot be opened; the report must still reach the
  // window.
  log.Open(1, window, dir.File("no/such/folder/log.txt"));
  log.Report("kept going", 1);
  EXPECT_NE(platform::GetWindowText(window).find("kept going"), std::string::npos);
}

TEST(EngineLog, KeepsTheLatestAndWritesOnlyInFileMode) {
  TempDir dir;
  CEngineLog log(dir.File("errorlog.txt"));
  log.Printf("DirectDrawCreate = %d", -5);
  EXPECT_EQ(log.GetLatest(), "DirectDrawCreate = -5");
  // Without file mode the message is only remembered. An absent file and an empty one both read as
  // "" here.
  EXPECT_EQ(ReadFileText(dir.File("errorlog.txt")), "");
  log.SetMode(1);
  log.PrintInt(42);
  log.Write("CDraw Initalized");
  std::string file = ReadFileText(dir.File("errorlog.txt"));
  // The raw string holds real line breaks, which match the newline ending each record. Because the
  // whole file must match, the message printed before SetMode cannot have been written later.
  std::regex lines(R"(\d{2}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} : 42
\d{2}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} : CDraw Initalized
)");
  EXPECT_TRUE(std::regex_match(file, lines)) << file;
}

TEST(EngineLog, LongFormattedMessagesAreCutNotOverrun) {
  TempDir dir;
  CEngineLog log(dir.File("errorlog.txt"));
  std::string huge(5000, 'x');
  // The full text would be 5007 characters, 7 for the prefix and 5000 for the argument; what is
  // kept is one less than the buffer size.
  log.Printf("prefix %s", huge.c_str());
  EXPECT_EQ(log.GetLatest().size(), CEngineLog::kFormatBuffer - 1);
}

TEST(EngineLog, WritesFromTwoThreadsNeverInterleave) {
  TempDir dir;
  CEngineLog log(dir.File("errorlog.txt"));
  log.SetMode(1);
  auto writer = [&log](char c) {
    // Each record repeats a single letter, so a record mixing both threads' text fails the pattern
    // below.
    std::string message(200, c);
    for (int i = 0; i < 200; ++i) log.Write(message);
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  std::string file = ReadFileText(dir.File("errorlog.txt"));
  std::regex line(R"(\d{2}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} : (a{200}|b{200}))");
  size_t count = 0, start = 0;
  // Walks the file newline by newline. Two writers with 200 messages each must give 400 complete
  // lines.
  for (size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1, ++count)
    ASSERT_TRUE(std::regex_match(file.substr(start, end - start), line)) << "line " << count;
  EXPECT_EQ(count, 400u);
}

}  // namespace
