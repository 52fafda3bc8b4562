/*
 * Exercises file lookup by slot and name against real files in a temporary folder, once through
 * archives and once through a tree of loose files. A test lays out its folder, lets SetupPaths fix
 * the archive paths and load the profile with its keys, opens the archives, and then loads, sizes
 * or searches. That order matters, because opening uses both the paths and the keys. Results are
 * checked by return value and also through the error log and the recorded message boxes, where
 * failures leave their trace. Later tests cover the installed layout, path helpers and damaged
 * folders.
 */
#include "resources/game_files.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Gives each test a headless backend, an empty message box history and a data folder of its own. A
// fatal assertion in SetUp keeps the test body from running, but TearDown still runs.
class GameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend()));
    platform::ClearMessageBoxHistory();
    // The log lives inside the data folder, where LogLines reads it back.
    log.Open(1, nullptr, data.File("GameErrorLog.txt"));
    ASSERT_TRUE(files.SetDataFolder(data.path()));
  }
  void TearDown() override { platform::ShutdownBackend(); }

  // Writes an archive of the data folder with the default key of its name.
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                    bool compressed = false, std::string key = "") {
    // An empty key selects the default for the archive's name, so this helper cannot write an
    // archive with a truly empty key. AProfileNamesOtherKeys builds its writer by hand for that.
    if (key.empty()) key = std::string(DefaultArchiveKey(name, "brask", "gromp"));
    CArchiveWriter writer(key, compressed);
    std::string error;
    // A failed ASSERT here returns only from this helper. The calling test is marked as failed but
    // runs on.
    for (const auto& [entry, content] : entries) ASSERT_TRUE(writer.Add(entry, Bytes(content), &error)) << error;
    ASSERT_TRUE(writer.WriteFile(data.File(name), &error)) << error;
  }

  // The lines of the error log without their timestamps, as Shift-JIS.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::string text = ReadFileText(data.File("GameErrorLog.txt"));
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      // The file holds UTF-8, while the plain literals the lines are compared with are CP932,
      // hence the conversion. The 3 is the length of " : ", so the text after the timestamp
      // remains.
      lines.push_back(platform::Utf8ToSjis(line.substr(line.find(" : ") + 3)));
      start = end + 1;
    }
    return lines;
  }

  // Returns the content as a string. A miss gives "", just as an empty file would, so a caller
  // that expects a failure has to look at result.
  std::string Load(const std::string& name, int slot, int* result) {
    CFileBuffer file;
    *result = files.LoadFile(name, slot, &file);
    // The byte after the data is looked at only on success, since a failed load need not leave a
    // buffer.
    if (*result) {
      EXPECT_EQ(file.data[file.size], 0) << "a NUL follows the data";
    }
    return std::string(file.Text());
  }

  // Members are built in this order and destroyed in reverse: files holds a pointer to log, and
  // log writes into data, so each must outlive the one after it.
  TempDir data;
  CGameErrorLog log;
  CGameFiles files{&log};
};

TEST_F(GameFilesTest, ArchiveModeReadsEachSlotFromItsArchive) {
  // Only this archive is compressed; the others are stored plain, so both forms pass through the
  // same loading path.
  WriteArchive("msg.arc", {{"main.txt", "<KW>"}}, true);
  WriteArchive("gra.arc", {{"BG01.PNG", "png"}});
  WriteArchive("snd.arc", {{"bgm02.ogg", "ogg"}});
  WriteArchive("dat.arc", {{"variable.csv", "kind,name\r\n"}});
  WriteArchive("system.arc", {{"system2.lib", "keys"}});
  ASSERT_EQ(files.SetupPaths(CGameFiles::kFolderLayout), 1);
  EXPECT_EQ(files.ArchivePath(kSlotSystem), data.File("system.arc"));
  EXPECT_EQ(files.OpenArchives(), 1);
  int result = 0;
  // Names are asked for in another case than they were stored in: main.txt as MAIN.TXT here,
  // BG01.PNG as bg01.png next.
  EXPECT_EQ(Load("MAIN.TXT", kSlotScripts, &result), "<KW>");
  EXPECT_EQ(Load("bg01.png", kSlotPictures, &result), "png");
  EXPECT_EQ(Load("bgm02.ogg", kSlotSounds, &result), "ogg");
  EXPECT_EQ(Load("variable.csv", kSlotData, &result), "kind,name\r\n");
  EXPECT_EQ(Load("system2.lib", kSlotSystem, &result), "keys");
  EXPECT_EQ(result, 1);
  // 11 bytes: nine for "kind,name" and two for CR LF.
  EXPECT_EQ(files.GetFileSize("Variable.CSV", kSlotData), 11u);
  EXPECT_EQ(files.FileExists("bgm02.OGG", kSlotSounds), 1);
  // The sound exists, but in another slot. A lookup stays within the slot it is given.
  EXPECT_EQ(files.FileExists("bgm02.ogg", kSlotData), 0);
  EXPECT_EQ(files.FindPicture("Bg01.png"), &files.Archive(kSlotPictures));
  EXPECT_EQ(files.FindPicture("main.txt"), nullptr);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
}

TEST_F(GameFilesTest, FailedLookupsAreLoggedWithTheirName) {
  WriteArchive("snd.arc", {{"a.ogg", "ogg"}});
  WriteArchive("dat.arc", {{"a.csv", "csv"}});
  files.SetupPaths(CGameFiles::kFolderLayout);
  files.OpenArchives();
  // msg.arc, gra.arc and system.arc are missing: a box each from the reader and a log line each.
  EXPECT_EQ(platform::MessageBoxHistory().size(), 3u);
  int result = 0;
  Load("missing.csv", kSlotData, &result);
  EXPECT_EQ(result, 0);
  // A sound missing from slot 2 fails without touching the caller's buffer.
  uint8_t sentinel = 0;
  // A pointer to a local and a size of 7 are values no successful read would leave, so any write
  // by the failing call shows.
  uint8_t* buffer = &sentinel;
  size_t size = 7;
  EXPECT_EQ(files.ReadFromArchive("missing.ogg", kSlotSounds, &buffer, &size), 0);
  EXPECT_EQ(buffer, &sentinel);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(files.GetFileSize("missing.csv", kSlotData), 0u);
  // Five lines in order of the calls: three missing archives, then the failed load, then the
  // failed read. The last GetFileSize returns 0 and adds no line.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "[×]アーカイブデータがありませんでした [" + data.File("msg.arc") + "]",
                            "[×]アーカイブデータがありませんでした [" + data.File("gra.arc") + "]",
                            "[×]アーカイブデータがありませんでした [" + data.File("system.arc") + "]",
                            "[×]ファイルのサイズが取得できませんでした [missing.csv]",
                            "[×]ファイルがアーカイブファイル内に見つかりませんでした [missing.ogg]",
                        }));
}

TEST_F(GameFilesTest, LoadFileFreesTheOldBufferAndLeavesNoDanglingPointer) {
  WriteArchive("dat.arc", {{"a.csv", "abc"}});
  files.SetupPaths(CGameFiles::kFolderLayout);
  // The key must be the one WriteArchive chose for dat.arc, or the index could not be read.
  files.OpenArchive(kSlotData, files.ArchivePath(kSlotData), "brask");
  uint8_t* buffer = nullptr;
  size_t size = 0;
  ASSERT_EQ(files.LoadFile("a.csv", kSlotData, &buffer, &size), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "abc");
  // The buffer of the first load goes in again. Although b.csv does not exist, the call must leave
  // a null pointer and size 0, not the old address.
  EXPECT_EQ(files.LoadFile("b.csv", kSlotData, &buffer, &size), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);
  CGameFiles::FreeFile(&buffer);  // harmless on a cleared pointer
}

TEST_F(GameFilesTest, FolderModeSearchesTheTreeInSortedOrder) {
  // b is created before a, so an order of creation would give the wrong file below.
  ASSERT_EQ(::mkdir(data.File("b").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(data.File("a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(data.File("a/deep").c_str(), 0755), 0);
  WriteFileText(data.File("b/Same.txt"), "from b");
  WriteFileText(data.File("a/deep/same.TXT"), "from a/deep");
  // Names on disk are UTF-8 (u8 literals), while the game asks with CP932 names (plain literals).
  // The search has to bridge the two, also for the case of the ASCII letters.
  WriteFileText(data.File(u8"b/決定A.txt"), "kanji");
  // This name cannot be expressed in CP932. It must not upset the search for the others.
  WriteFileText(data.File(u8"b/emoji\U0001F600.txt"), "no CP932 form");
  // A link back up the tree is never followed, and a file behind a link is not found.
  ASSERT_EQ(::symlink(".", data.File("a/loop").c_str()), 0);
  ASSERT_EQ(::mkdir(data.File("hidden").c_str(), 0755), 0);
  WriteFileText(data.File("hidden/target.txt"), "x");
  ASSERT_EQ(::symlink("hidden/target.txt", data.File("c_link.txt").c_str()), 0);
  files.SetReadFromArchives(0);
  int result = 0;
  // a sorts before b and is searched to its full depth first, so a/deep/same.TXT wins over
  // b/Same.txt although it lies deeper.
  EXPECT_EQ(Load("same.txt", kSlotScripts, &result), "from a/deep");
  EXPECT_EQ(Load("決定a.TXT", kSlotData, &result), "kanji");
  std::string found;
  ASSERT_EQ(files.FindInFolders("SAME.TXT", &found), 1);
  // The path comes back in the spelling found on disk, not in the one asked for.
  EXPECT_EQ(found, data.File("a/deep/same.TXT"));
  EXPECT_EQ(files.FindInFolders("c_link.txt", &found), 0);
  // The same file is found under its real name in hidden, but not through c_link.txt.
  EXPECT_EQ(files.FileExists("target.txt", kSlotData), 1);
  EXPECT_EQ(files.GetFileSize("決定A.txt", kSlotPictures), 5u);
  EXPECT_EQ(Load("nothing.txt", kSlotData, &result), "");
  EXPECT_EQ(result, 0);
  // The search folder is logged once, however many lookups follow. The miss of c_link.txt in
  // FindInFolders leaves no line; the failed load does.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"[▽]検索フォルダ [" + data.path() + "/]",
                                                  "[×]ファイルが検索先から見つかりませんでした [nothing.txt]"}));
  // Another search root (the custom data path of the startup settings).
  files.SetSearchRoot(data.File("b"));
  // With b as the root, a/deep lies outside the search, so the same name now gives the other file.
  EXPECT_EQ(Load("same.txt", kSlotScripts, &result), "from b");
}

TEST_F(GameFilesTest, FolderModeReadsUtf8ScriptsAndListsAsTheBuilderWritesThem) {
  files.SetReadFromArchives(0);
  const std::string sjis_text = "\x82\xA0\x82\xA2\r\n";  // "あい" in CP932 with CR LF
  // Conversion needs both a text extension (.txt and .csv here) and content that is UTF-8 with a
  // CP932 form throughout. Then a leading BOM is dropped and a lone LF becomes CR LF, while an
  // existing CR LF is not doubled and a last line without an end gets none. Otherwise the bytes
  // stay as they are, line ends included, which is why emoji.txt keeps its single LF.
  struct Case {
    const char* name;
    std::string on_disk;
    std::string read;
  } cases[] = {
      {"utf8.txt", u8"【ゆき】\nこんにちは<KW>\n",
       "\x81\x79\x82\xE4\x82\xAB\x81\x7A\r\n"
       "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD<KW>\r\n"},
      {"bom.csv", u8"\uFEFFINT,a,0,0,1\nINT,b,0,0,1", "INT,a,0,0,1\r\nINT,b,0,0,1"},
      {"crlf.txt", "<KW>\r\n", "<KW>\r\n"},
      {"sjis.txt", sjis_text, sjis_text},                 // no UTF-8: as it is
      {"plain.bmp", u8"あ\n", u8"あ\n"},                  // not text
      {"layout.lib", u8"あ\n", u8"あ\n"},                 // scrambled data
      {"emoji.txt", u8"\U0001F600\n", u8"\U0001F600\n"},  // no CP932 form: as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(data.File(c.name), c.on_disk);
    int result = 0;
    EXPECT_EQ(Load(c.name, kSlotData, &result), c.read);
    EXPECT_EQ(result, 1);
  }
}

TEST_F(GameFilesTest, SystemFilesComeFromTheArchiveAlsoInFolderMode) {
  WriteArchive("system.arc", {{"system1.lib", "buttons"}});
  WriteFileText(data.File("system1.lib"), "loose copy");
  files.SetupPaths(CGameFiles::kFolderLayout);
  files.SetReadFromArchives(0);
  files.OpenArchive(kSlotSystem, files.ArchivePath(kSlotSystem), "gromp");
  int result = 0;
  EXPECT_EQ(Load("system1.lib", kSlotSystem, &result), "buttons");
  // "buttons" has 7 bytes and "loose copy" has 10, so the size tells which source answered.
  EXPECT_EQ(files.GetFileSize("system1.lib", kSlotSystem), 7u);
  // The data slot follows folder mode, so the same name gives the loose file there.
  EXPECT_EQ(Load("system1.lib", kSlotData, &result), "loose copy");
}

// Runs `check` in a child process that cannot read past file permissions, as any user but root (root
// gives up its right to override them there); true when the check held.
bool HoldsWithoutPermissionOverride(const std::function<bool()>& check) {
  // The child works on a copy of the process. Only its exit status comes back, so a failed EXPECT
  // inside the check does not reach the parent's test result. It leaves through _exit, which runs
  // no destructors, so the temporary folder stays for the parent.
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Version 3 of this interface passes 64 capability bits in two structs of 32, hence the array
    // of two. The pid 0 means the caller itself.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (::syscall(SYS_capget, &header, caps) == 0) {
      // Both capabilities have numbers below 32 and so lie in the first struct. For a user without
      // them, clearing the bits changes nothing.
      caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      ::syscall(SYS_capset, &header, caps);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  // A signal can interrupt waitpid, so it is called again.
  while (::waitpid(child, &status, 0) < 0) {}
  // A child that died of a signal did not exit normally and counts as a check that failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(GameFilesTest, AFoundFileThatCannotBeReadIsAFailure) {
  WriteFileText(data.File("locked.csv"), "secret");
  ASSERT_EQ(::chmod(data.File("locked.csv").c_str(), 0), 0);
  files.SetReadFromArchives(0);
  // Finding the file needs rights on the folder only, so the search succeeds and opening fails.
  // The log therefore names the full path, whereas a name that was never found is logged as it was
  // asked for.
  EXPECT_TRUE(HoldsWithoutPermissionOverride([&] {
    int result = 0;
    Load("locked.csv", kSlotData, &result);
    return result == 0 &&
           LogLines().back() == "[×]ファイルが検索先から見つかりませんでした [" + data.File("locked.csv") + "]";
  }));
}

TEST_F(GameFilesTest, FormatArchiveTimeShowsTheArchiveDate) {
  char text[64] = "untouched";
  // Without an archive the call returns 0 but still fills the buffer with a fixed text.
  EXPECT_EQ(files.FormatArchiveTime(kSlotPictures, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), "ファイル実行");
  WriteArchive("gra.arc", {{"a.bmp", "x"}});
  // 2024-03-05 (a Tuesday) 07:08 local time.
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  // -1 lets mktime work out whether daylight saving time applies, so the hour holds in any time
  // zone.
  when.tm_isdst = -1;
  utimbuf times{std::mktime(&when), std::mktime(&when)};
  // Set after the archive is written, which would renew the time, and before it is opened.
  ASSERT_EQ(::utime(data.File("gra.arc").c_str(), &times), 0);
  files.SetupPaths(CGameFiles::kFolderLayout);
  files.OpenArchives();
  EXPECT_EQ(files.FormatArchiveTime(kSlotPictures, text, sizeof text), 1);
  // Month and day are padded with a space, hour and minute with a zero.
  EXPECT_EQ(std::string(text), "2024/ 3/ 5(火) 07:08");
  // Cut to the buffer without splitting the weekday.
  char small[13];
  // 13 bytes hold 12 and the NUL. The text up to "(" takes 11, and the weekday needs two more, so
  // only its first half would fit and it is left out whole.
  files.FormatArchiveTime(kSlotPictures, small, sizeof small);
  EXPECT_EQ(std::string(small), "2024/ 3/ 5(");
  files.ClearArchiveRecords();
  // The date comes from what was recorded on opening: the file is still there, yet nothing is
  // shown once the records are cleared.
  EXPECT_EQ(files.FormatArchiveTime(kSlotPictures, text, sizeof text), 0);
}

TEST_F(GameFilesTest, MovieSettingsFile) {
  // Only the exact word "off" disables movies; "OFF" does not. MPEG is chosen by the word "mpg" or
  // by having no file at all, so an empty file differs from a missing one: movies on, MPEG off.
  // Blanks before the word and whatever follows it are ignored.
  struct Case {
    const char* content;  // null: no file
    int enabled;
    int mpeg;
  } cases[] = {{nullptr, 1, 1}, {"off", 0, 0}, {"OFF", 1, 0}, {"mpg\r\n", 1, 1}, {"  wmv other", 1, 0}, {"", 1, 0}};
  for (const Case& c : cases) {
    // Removes the previous row's file, so a row without content has none wherever it stands in the
    // table.
    std::remove(data.File("movie.ini").c_str());
    if (c.content) WriteFileText(data.File("movie.ini"), c.content);
    EXPECT_EQ(files.MoviesEnabled(), c.enabled) << (c.content ? c.content : "(none)");
    EXPECT_EQ(files.MpegMovies(), c.mpeg) << (c.content ? c.content : "(none)");
  }
}

TEST_F(GameFilesTest, DataPathsAndTheDataFolder) {
  EXPECT_EQ(files.DataFolder(), data.path() + "/");
  EXPECT_EQ(files.DataPath("sys/option.dat"), data.path() + "/sys/option.dat");
  EXPECT_EQ(files.MakeDataFolder("save"), 1);
  // A folder that already exists counts as success.
  EXPECT_EQ(files.MakeDataFolder("save"), 1);
  struct stat st;
  EXPECT_EQ(::stat(data.File("save").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A relative folder is taken from the working folder.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The test does not create this folder; setting it works all the same.
  ASSERT_TRUE(files.SetDataFolder("game"));
  EXPECT_EQ(files.DataFolder(), platform::Utf8ToSjis(cwd) + "/game/");
}

TEST_F(GameFilesTest, AProfileNamesOtherKeys) {
  // Covers a comment line, blanks around "=", an empty value and a hexadecimal number. The empty
  // system key is a real value that replaces the default, as the unscrambled system.arc below
  // shows.
  WriteFileText(data.File("ferrowind.ini"), "; another title\n[keys]\narchive = other\nsystem=\nlib = 0x20\n");
  WriteArchive("dat.arc", {{"a.csv", "csv"}}, false, "other");
  CArchiveWriter plain("", false);  // an empty key: the index is not scrambled
  std::string error;
  ASSERT_TRUE(plain.Add("b.lib", Bytes("lib"), &error));
  ASSERT_TRUE(plain.WriteFile(data.File("system.arc"), &error));
  files.SetupPaths(CGameFiles::kFolderLayout);
  // No test code called LoadProfile yet: SetupPaths reads the profile, and must do so before
  // OpenArchives uses the keys.
  EXPECT_EQ(files.Profile().lib_key, 0x20);
  files.OpenArchives();
  int result = 0;
  EXPECT_EQ(Load("a.csv", kSlotData, &result), "csv");
  EXPECT_EQ(Load("b.lib", kSlotSystem, &result), "lib");

  // 300 does not fit in a byte. The load fails and the key becomes 0x51, neither a cut 300 nor the
  // 0x20 read before.
  WriteFileText(data.File("ferrowind.ini"), "[keys]\nlib = 300\n");
  EXPECT_EQ(files.LoadProfile(), 0);
  EXPECT_EQ(files.Profile().lib_key, 0x51);
  EXPECT_EQ(LogLines().back(), "[×]ゲーム設定の値が正しくありません [" + data.File("ferrowind.ini") + "]");
}

// Points the settings store at a temporary folder through XDG_CONFIG_HOME, so the user's own
// settings are neither read nor changed.
class InstalledLayoutTest : public GameFilesTest {
 protected:
  void SetUp() override {
    GameFilesTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv that follows may invalidate the pointer from getenv. had_
    // keeps a variable that was unset apart from one that was empty.
    saved_ = old ? old : "";
    had_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ASSERT_EQ(::mkdir(config.File("quenlow").c_str(), 0755), 0);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would see the temporary path if
    // it were not put back.
    if (had_)
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    GameFilesTest::TearDown();
  }

  TempDir config;
  std::string saved_;
  bool had_ = false;
};

TEST_F(InstalledLayoutTest, ReadsThePathsFromTheSettingsStore) {
  std::string values =
      u8"INSTALL_PATH = /opt/ゲーム\nPICT_ARC=/opt/g/gra.arc\nSCRIPT_ARC=/opt/g/msg.arc\n"
      "SOUND_ARC=/opt/g/snd.arc\nDATA_ARC=/opt/g/dat.arc\nLIB_ARC=/opt/g/system.arc\n"
      "MEDIA_TYPE=DVD\nINSTALL_TYPE=0x2\n";
  WriteFileText(config.File("quenlow/quillmere.ini"), values);
  // The test creates none of these paths. SetupPaths only takes them over and opens no archive.
  ASSERT_EQ(files.SetupPaths(CGameFiles::kInstalledLayout), 1);
  // The store is UTF-8 and the result is CP932, with a slash added at the end.
  EXPECT_EQ(files.DataFolder(), "/opt/ゲーム/");
  EXPECT_EQ(files.ArchivePath(kSlotScripts), "/opt/g/msg.arc");
  EXPECT_EQ(files.ArchivePath(kSlotPictures), "/opt/g/gra.arc");
  EXPECT_EQ(files.ArchivePath(kSlotSystem), "/opt/g/system.arc");
  EXPECT_EQ(files.MediaType(), "DVD");
  EXPECT_EQ(files.InstallType(), 2u);
  EXPECT_TRUE(platform::MessageBoxHistory().empty());

  // Any value missing: the message box, and the setup fails.
  WriteFileText(config.File("quenlow/quillmere.ini"), values.substr(0, values.find("INSTALL_TYPE")));
  // INSTALL_TYPE is the last entry, so cutting the text there removes just that one value.
  EXPECT_EQ(files.SetupPaths(CGameFiles::kInstalledLayout), 0);
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(platform::MessageBoxHistory()[0].text, "『Ferrowind体験版』がインストールされていません。");
  EXPECT_EQ(platform::MessageBoxHistory()[0].caption, "Ferrowind体験版");
  EXPECT_EQ(platform::MessageBoxHistory()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
}

TEST(PathHelpers, NamesAndExtensions) {
  // Both "/" and "\" separate folders. An extension starts at the last dot of the base name, so
  // the dot in "dir.d/file" does not count and "op.png.bmp" gives "bmp".
  struct Case {
    const char* path;
    const char* base;
    const char* extension;
  } cases[] = {
      {"a/b\\c.png", "c.png", "png"}, {"movie\\op.png.bmp", "op.png.bmp", "bmp"},
      {"dir.d/file", "file", ""},     {"表\\x.lib", "x.lib", "lib"},  // 表 ends in 0x5C, which is not a separator there
      {"表.bmp", "表.bmp", "bmp"},    {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(Extension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(HasExtension("SYSTEM2.LIB", "lib"), 1);
  EXPECT_EQ(HasExtension("system2.lib.txt", "lib"), 0);
}

}  // namespace

namespace {

// The four-gigabyte claim of a tiny archive: one uncompressed entry whose index says 0xFFFFFFFF bytes.
std::string HugeClaimArchive(const std::string& name) {
  // 8 bytes of header and one index entry of 44: 32 for the name, then three 4-byte numbers.
  std::string image(8 + 44, '\0');
  image[0] = 1;
  image.replace(8, name.size(), name);
  // These four bytes are the claimed size; the next number, 4, is the length of "data", which is
  // all that follows.
  for (int i = 0; i < 4; ++i) image[8 + 32 + i] = '\xFF';
  image[8 + 36] = 4;
  // The data is appended right after the index, so it starts at the present size, 8 + 44 = 52.
  image[8 + 40] = static_cast<char>(image.size());
  // Scrambled last, when every field of the entry is in place. The 8 header bytes stay plain.
  ScrambleArchiveIndex(reinterpret_cast<uint8_t*>(image.data() + 8), 44, "brask");
  return image + "data";
}

TEST_F(GameFilesTest, ADamagedGameFolderIsReportedAndCostsNothing) {
  // Every name the game reads stands for something hostile: FIFOs without writer (a blocking open would
  // hang for good), a folder, a device that never ends, a link that loops, an index that claims 4 GB.
  ASSERT_EQ(::mkfifo(data.File("msg.arc").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(data.File("gra.arc").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/dev/zero", data.File("snd.arc").c_str()), 0);
  WriteFileText(data.File("dat.arc"), HugeClaimArchive("variable.csv"));
  // The link points to itself, so opening it fails.
  ASSERT_EQ(::symlink("ferrowind.ini", data.File("ferrowind.ini").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", data.File("movie.ini").c_str()), 0);
  // An unreadable profile is logged but does not fail the setup; the default keys stay in force.
  EXPECT_EQ(files.SetupPaths(CGameFiles::kFolderLayout), 1);
  EXPECT_EQ(LogLines().back(), "[×]ゲーム設定が読めません [" + data.File("ferrowind.ini") + "]");
  EXPECT_EQ(files.Profile().archive_key, "brask");
  files.OpenArchives();
  std::vector<std::string> lines = LogLines();
  for (const char* name : {"msg.arc", "gra.arc", "snd.arc"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[×]アーカイブデータがありませんでした [" + data.File(name) + "]"),
              lines.end())
        << name;
  // Starts at 1, so the 0 below must have been written by the failed load.
  int result = 1;
  Load("variable.csv", kSlotData, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LogLines().back(), "[×]ファイルのサイズが取得できませんでした [variable.csv]");
  // The reason goes to the engine's log, a different one from the game error log read by LogLines.
  EXPECT_NE(EngineLog().GetLatest().find("stored bytes can give"), std::string::npos) << EngineLog().GetLatest();
  EXPECT_EQ(files.GetFileSize("variable.csv", kSlotData), 0u);
  std::string word = "x";
  EXPECT_EQ(files.MovieSetting(&word), 0);
  // A device in place of movie.ini counts as no file, so movies stay enabled.
  EXPECT_EQ(files.MoviesEnabled(), 1);
  // In folder mode a FIFO under a data file's name is no file.
  files.SetReadFromArchives(0);
  ASSERT_EQ(::mkfifo(data.File("list.csv").c_str(), 0600), 0);
  Load("list.csv", kSlotData, &result);
  EXPECT_EQ(result, 0);
}

TEST_F(GameFilesTest, AKeyWithANulByteIsAProblemNotACutKey) {
  // The length is given because a plain literal would end at the NUL: 7 for "[keys]" with its LF,
  // 12 for "archive = ab", 1 for the NUL and 3 for "cd" with its LF make 23.
  WriteFileText(data.File("ferrowind.ini"), std::string("[keys]\narchive = ab\0cd\n", 23));
  EXPECT_EQ(files.LoadProfile(), 0);
  // The whole value is refused and the default stays, not the "ab" before the NUL.
  EXPECT_EQ(files.Profile().archive_key, "brask");
  EXPECT_NE(EngineLog().GetLatest().find("NUL"), std::string::npos) << EngineLog().GetLatest();
}

}  // namespace
