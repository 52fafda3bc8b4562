// The startup settings record: its words at their offsets, read back as written; at the start of the game
// its flags choose folder mode and the debug window, a record that asks to be offered opens the settings in
// the debug window, their "OK" asks the Yes/No question and writes the answer, and a data reset sets the
// read flags aside once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/launch.h"
#include "game_folder.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

// Joins four bytes into a word, lowest byte first, so 01 00 00 00 gives 1. The top byte is cast
// before its shift because a byte of 0x80 or more, promoted to int, would be shifted into the sign
// bit. Nothing here checks the range: `at` + 3 must lie inside the record.
uint32_t WordAt(const std::vector<uint8_t>& record, size_t at) {
  return record[at] | record[at + 1] << 8 | record[at + 2] << 16 | static_cast<uint32_t>(record[at + 3]) << 24;
}

// Writing and reading use separate objects over one path, so what `read` reports has come through
// the file and not from memory that `written` still holds.
TEST(StartupRecord, WordsAtTheirOffsetsReadBackAsWritten) {
  testing_support::TempDir dir;
  const std::string path = dir.File("config/ferrowind/startup.dat");
  CStartupSettings missing(path);
  EXPECT_FALSE(missing.Load());
  EXPECT_FALSE(missing.Loaded());
  EXPECT_FALSE(missing.GetFlags().debug_window);

  CStartupSettings written(path);
  CStartupSettings::Flags flags;
  flags.debug_window = true;
  flags.error_dialogs = true;
  flags.do_not_show = true;
  written.SetFlags(flags);
  written.SetCustomDataPath(1, "データ/ゲーム");
  ASSERT_TRUE(written.Save()) << "the folders on the way are made";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
  // Asserted and not merely expected, because WordAt() below indexes the bytes without a check of
  // its own.
  ASSERT_EQ(bytes.size(), CStartupSettings::kRecordSize);
  EXPECT_EQ(WordAt(bytes, CStartupSettings::kDebugWindowOffset), 1u);
  EXPECT_EQ(WordAt(bytes, CStartupSettings::kFolderModeOffset), 0u);
  // No member of `flags` was set for this word; it comes from the 1 passed to SetCustomDataPath().
  EXPECT_EQ(WordAt(bytes, CStartupSettings::kCustomPathFlagOffset), 1u);
  EXPECT_EQ(WordAt(bytes, CStartupSettings::kErrorDialogsOffset), 1u);
  EXPECT_EQ(WordAt(bytes, CStartupSettings::kDoNotShowOffset), 1u);

  CStartupSettings read(path);
  ASSERT_TRUE(read.Load());
  EXPECT_TRUE(read.GetFlags().debug_window && read.GetFlags().error_dialogs && read.GetFlags().do_not_show);
  EXPECT_FALSE(read.GetFlags().folder_mode || read.GetFlags().data_reset);
  std::string custom;
  ASSERT_EQ(read.GetCustomDataPath(&custom), 1);
  EXPECT_EQ(custom, "データ/ゲーム");
  // The menu command clears only the "do not show" word.
  read.ShowSettingsNextTime();
  // No Save() stands between the menu command and this Load(). If the command changed memory
  // alone, the reload would bring "do not show" back as true.
  ASSERT_TRUE(read.Load());
  EXPECT_FALSE(read.GetFlags().do_not_show);
  EXPECT_TRUE(read.GetFlags().debug_window);
  // A short record is no record.
  bytes.resize(100);
  // The cut record still comes from valid bytes, so its length is what makes Load() refuse it.
  // `read` held debug_window as true until now, so the last check shows that a failed load also
  // drops the flags of the earlier one.
  ASSERT_TRUE(platform::WriteFileAtomically(path, bytes.data(), bytes.size()));
  EXPECT_FALSE(read.Load());
  EXPECT_FALSE(read.GetFlags().debug_window);
}

// Runs the application with two temporary folders: `dir` is the game folder and `config` takes the
// place of the user's configuration folder, so a record from the real one can't influence a test.
class StartupSettingsAtStart : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv(), which may invalidate the pointer from getenv(). An unset variable
    // and an empty one are both kept as "", and TearDown() unsets the variable for either.
    old_config_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    WriteArchive(dir.File("msg.arc"), "brask", {{"main.txt", "一頁目<KW>\r\n"}});
    for (const char* name : {"gra.arc", "snd.arc", "dat.arc"})
      WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
    WriteArchive(dir.File("system.arc"), "gromp", {{"readme.txt", "hi"}});
  }
  void TearDown() override {
    if (old_config_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    FreshProcess::TearDown();
  }
  // Has to name the same file the application finds through XDG_CONFIG_HOME; otherwise
  // WriteRecord() would prepare a record that the game never loads.
  std::string RecordPath() const { return config.path() + "/ferrowind/startup.dat"; }
  void WriteRecord(const CStartupSettings::Flags& flags) {
    CStartupSettings record(RecordPath());
    record.SetFlags(flags);
    ASSERT_TRUE(record.Save());
  }
  // Runs the game for a few frames after `at_frame_2` looked at it.
  void RunGame(const std::function<void(CGameApp&)>& at_frame_2) {
    // The application lives for one call, so a second RunGame() in the same test knows of the
    // first just what was left on disk.
    CGameApp app;
    app.SetDataFolder(dir.path());
    ASSERT_EQ(app.Files().SetupPaths(CGameFiles::kFolderLayout), 1);
    SetStartupParameters("Ferrowind体験版", "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS");
    // The result is ignored on purpose: having no record is one of the tested cases. The load
    // comes before Run() so that the flags are there when the game starts.
    app.StartupSettings().Load();
    app.SetStartHook([] {});
    app.SetFrameHook([&](uint64_t frame) {
      if (frame == 2) at_frame_2(app);
      return frame < 4;
    });
    app.Run(CZEKApp::RunOptions{});
  }

  testing_support::TempDir config, dir;
  std::string old_config_;
};

TEST_F(StartupSettingsAtStart, NoRecordLeavesEverythingAsAPlayerHasIt) {
  RunGame([](CGameApp& app) {
    EXPECT_EQ(app.Files().ReadFromArchives(), 1);
    EXPECT_FALSE(app.DebugTools().Window().IsOpen());
  });
}

TEST_F(StartupSettingsAtStart, TheFlagsApplyAndAnOfferedRecordOpensTheSettings) {
  // do_not_show stays false here, and that is what makes the record ask to be offered.
  CStartupSettings::Flags flags;
  flags.debug_window = true;
  flags.folder_mode = true;
  WriteRecord(flags);
  RunGame([&](CGameApp& app) {
    EXPECT_EQ(app.Files().ReadFromArchives(), 0) << "data from folders";
    EXPECT_TRUE(app.DebugTools().Window().IsOpen());
    EXPECT_TRUE(app.DebugTools().ScriptViewer().Visible());
    EXPECT_TRUE(app.DebugTools().SettingsPanel().Visible()) << "the record asks to be offered";
    // OK asks the question: yes, not again.
    platform::ClearMessageBoxHistory();
    // Queued before Confirm(), which puts the question while it runs. The history was cleared
    // first, so the count of 1 below covers this question alone.
    platform::QueueMessageBoxAnswer(platform::IDYES);
    app.DebugTools().SettingsPanel().Edited().folder_mode = false;
    EXPECT_TRUE(app.DebugTools().SettingsPanel().Confirm());
    ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
    EXPECT_EQ(platform::MessageBoxHistory()[0].text, "次回からは設定画面を表示しない");
  });
  CStartupSettings after(RecordPath());
  ASSERT_TRUE(after.Load());
  EXPECT_TRUE(after.GetFlags().do_not_show);
  EXPECT_TRUE(after.GetFlags().debug_window);
  // The record went in with folder_mode true and the panel's edited copy set it to false, so OK
  // writes the edits along with the answer. The next run therefore reads from archives again.
  EXPECT_FALSE(after.GetFlags().folder_mode);
  // Not offered again; the debug window still opens.
  RunGame([](CGameApp& app) {
    EXPECT_EQ(app.Files().ReadFromArchives(), 1);
    EXPECT_TRUE(app.DebugTools().ScriptViewer().Visible());
    EXPECT_FALSE(app.DebugTools().SettingsPanel().Visible());
  });
}

TEST_F(StartupSettingsAtStart, ADataResetSetsTheReadFlagsAsideOnce) {
  CStartupSettings::Flags flags;
  flags.data_reset = true;
  flags.do_not_show = true;
  WriteRecord(flags);
  ASSERT_TRUE(platform::MakeDirectory(dir.File("sys")));
  const std::string kidoku = dir.File("sys/kidoku.dat");
  // Three bytes are enough to recognise the file: the hook looks for the same length under the
  // name with ".old" added.
  ASSERT_TRUE(platform::WriteFileAtomically(kidoku, "old", 3));
  RunGame([&](CGameApp&) {
    std::vector<uint8_t> kept;
    EXPECT_TRUE(platform::ReadWholeFile(kidoku + ".old", &kept));
    EXPECT_EQ(kept.size(), 3u);
  });
  CStartupSettings after(RecordPath());
  ASSERT_TRUE(after.Load());
  // The start has cleared the request in the record itself, which is what keeps the next start
  // from setting the flags aside again. The other flag survives that rewrite.
  EXPECT_FALSE(after.GetFlags().data_reset);
  EXPECT_TRUE(after.GetFlags().do_not_show);
}

}  // namespace
