// The task viewer: the task list from its head with hexadecimal priorities, the archive dates of the five
// slots and the archive or folder mode.

#include "debug/task_viewer.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/task.h"
#include "platform/backend.h"
#include "resources/archive_writer.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"

namespace {

using debug::TaskViewerModel;

TEST(TaskViewer, ListsTasksFromTheHeadWithTheirPriorities) {
  CTaskList tasks;
  CTask game("CGameMain::【ゲームメイン】");
  CTask draw("CDraw::Flip");
  CTask dialog("CYesNo");
  CTask later("Later");
  tasks.Insert(&draw, 0xFFFFFFFEu);
  tasks.Insert(&game, 0x80000000u);
  tasks.Insert(&dialog, 0xB0000000u);
  tasks.Insert(&later, 0x80000000u);  // in front of the task of equal priority inserted before it

  TaskViewerModel model(&tasks, nullptr);
  EXPECT_TRUE(model.Lines().empty());  // nothing until the viewer refreshes
  model.OnShow();
  const std::vector<std::string> expected = {
      "【タスクリスト】", "00000000 HeadTask",    "80000000 Later",    "80000000 CGameMain::【ゲームメイン】",
      "B0000000 CYesNo",  "FFFFFFFE CDraw::Flip", "FFFFFFFF TailTask",
  };
  EXPECT_EQ(model.Lines(), expected);

  // Without real-time refreshing a frame keeps the list as it was; with it the list follows the tasks.
  tasks.Unlink(&dialog);
  model.OnFrame();
  EXPECT_EQ(model.Lines().size(), expected.size());
  model.SetRealtime(true);
  model.OnFrame();
  ASSERT_EQ(model.Lines().size(), expected.size() - 1);
  EXPECT_EQ(model.Lines()[4], "FFFFFFFE CDraw::Flip");
  // The refresh button works with real-time refreshing off as well.
  model.SetRealtime(false);
  tasks.Insert(&dialog, 0x1u);
  model.Refresh();
  EXPECT_EQ(model.Lines()[2], "00000001 CYesNo");
}

class TaskViewerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend()));
    ASSERT_TRUE(files.SetDataFolder(data.path()));
  }
  void TearDown() override { platform::ShutdownBackend(); }

  void WriteArchive(const std::string& name, std::time_t when) {
    CArchiveWriter writer("", false);
    std::string error;
    ASSERT_TRUE(writer.Add("a.txt", {'x'}, &error)) << error;
    ASSERT_TRUE(writer.WriteFile(data.File(name), &error)) << error;
    utimbuf times{when, when};
    ASSERT_EQ(::utime(data.File(name).c_str(), &times), 0);
  }
  static std::time_t Local(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }

  testing_support::TempDir data;
  CGameFiles files;
};

TEST_F(TaskViewerFiles, ArchiveDatesPerSlotAndTheMode) {
  // Scripts and sounds exist; the other three archives are missing.
  WriteArchive("msg.arc", Local(2026, 3, 14, 9, 5));    // a Saturday
  WriteArchive("snd.arc", Local(2025, 12, 1, 23, 59));  // a Monday
  files.SetupPaths(CGameFiles::kFolderLayout);
  files.OpenArchive(kSlotScripts, files.ArchivePath(kSlotScripts), "");
  files.OpenArchive(kSlotSounds, files.ArchivePath(kSlotSounds), "");

  TaskViewerModel model(nullptr, &files);
  model.Refresh();
  const std::array<std::string, kArchiveSlots> dates = {"2026/ 3/14(土) 09:05", "ファイル実行", "2025/12/ 1(月) 23:59",
                                                        "ファイル実行", "ファイル実行"};
  EXPECT_EQ(model.Dates(), dates);
  EXPECT_EQ(model.ModeLine(), "実行形式：アーカイブ");
  ASSERT_EQ(model.Lines().size(), 1u);  // no task list: the heading alone

  files.SetReadFromArchives(0);
  model.Refresh();
  EXPECT_EQ(model.ModeLine(), "実行形式：ファイル");
}

}  // namespace
