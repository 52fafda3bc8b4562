// The operating system's file watch: what an author's saves look like to the game.

#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(FileWatch, SeesFilesWrittenOrMovedInBelowTheRootEachOnceButNotFolders) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("root/scripts"));
  WriteFileText(dir.File("outside.txt"), "x");
  auto watch = platform::MakeFileWatch();
  std::string error;
  ASSERT_TRUE(watch->Watch(dir.File("root"), &error)) << error;
  EXPECT_TRUE(watch->TakeChanges().empty());

  WriteFileText(dir.File("root/scripts/main.txt"), "one");  // in place, in a folder below the root
  WriteFileText(dir.File("root/scripts/main.txt"), "two");  // twice: reported once
  WriteFileText(dir.File("outside.txt"), "y");              // not below the root
  EXPECT_EQ(watch->TakeChanges(), (std::vector<std::string>{"main.txt"}));
  EXPECT_TRUE(watch->TakeChanges().empty());

  // A folder made after the watch began is watched too; an editor's save through a rename is seen by
  // the name it is given.
  fs::create_directories(dir.File("root/pictures"));
  EXPECT_TRUE(watch->TakeChanges().empty());  // the folder itself is no file to take in
  WriteFileText(dir.File("root/pictures/.bg.png.swp"), "p");
  fs::rename(dir.File("root/pictures/.bg.png.swp"), dir.File("root/pictures/bg.png"));
  WriteFileText(dir.File("root/pictures/ev.png"), "q");
  EXPECT_EQ(watch->TakeChanges(), (std::vector<std::string>{".bg.png.swp", "bg.png", "ev.png"}));
  // A folder and a file in it saved before the watch took in the folder: the file is not lost.
  fs::create_directories(dir.File("root/chapter2/more"));
  WriteFileText(dir.File("root/chapter2/more/ch2.txt"), "r");
  EXPECT_EQ(watch->TakeChanges(), (std::vector<std::string>{"ch2.txt"}));
  WriteFileText(dir.File("root/chapter2/more/ch2.txt"), "s");
  EXPECT_EQ(watch->TakeChanges(), (std::vector<std::string>{"ch2.txt"}));

  EXPECT_FALSE(platform::MakeFileWatch()->Watch(dir.File("missing"), &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
