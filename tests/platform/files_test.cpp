// What the game may find under a file name it reads: FIFOs, devices, folders, files too large; and the
// atomic write's temporary files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.arc").c_str(), 0600), 0);  // no writer: a blocking open would hang
  ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("loop.ini", dir.File("loop.ini").c_str()), 0);
  struct {
    std::string path;
    const char* reason;
  } cases[] = {{dir.File("fifo.arc"), "a FIFO"},
               {dir.File("folder.ini"), "a folder"},
               {"/dev/zero", "a character device"},
               {dir.File("loop.ini"), "symbolic links"},
               {dir.File("missing.ini"), "No such file"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(platform::OpenFile(c.path, "rb", &error), nullptr) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    std::vector<uint8_t> bytes{1};
    error.clear();
    EXPECT_FALSE(platform::ReadWholeFile(c.path, &bytes, &error)) << c.path;
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  EXPECT_TRUE(platform::PathExists(dir.File("loop.ini")));
  EXPECT_FALSE(platform::PathExists(dir.File("missing.ini")));
}

TEST(Files, WholeFileReadsStopAtTheirLimit) {
  TempDir dir;
  testing_support::WriteFileText(dir.File("ten"), "0123456789");
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(platform::ReadWholeFile(dir.File("ten"), &bytes, &error, 10));
  EXPECT_EQ(bytes.size(), 10u);
  EXPECT_FALSE(platform::ReadWholeFile(dir.File("ten"), &bytes, &error, 9));
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(error.find("larger than 9"), std::string::npos) << error;
}

TEST(Files, AtomicWriteNeverFollowsALinkAndLeavesNoTemporary) {
  TempDir dir, outside;
  const std::string target = dir.File("save.dat");
  // Links planted under every name the old scheme used (NAME.tmpPID) point outside the folder.
  for (pid_t pid : {::getpid(), ::getpid() + 1})
    ASSERT_EQ(::symlink(outside.File("victim").c_str(), (target + ".tmp" + std::to_string(pid)).c_str()), 0);
  ASSERT_TRUE(platform::WriteFileAtomically(target, "data", 4));
  EXPECT_EQ(testing_support::ReadFileText(target), "data");
  EXPECT_TRUE(FolderNames(outside.path()).empty());
  struct stat st;
  ASSERT_EQ(::lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(FolderNames(dir.path()).size(), 3u);  // the file and the two planted links, no temporary

  // A failed rename (a folder stands under the name) removes the temporary.
  ASSERT_EQ(::mkdir(dir.File("busy").c_str(), 0700), 0);
  testing_support::WriteFileText(dir.File("busy/inside"), "x");
  EXPECT_FALSE(platform::WriteFileAtomically(dir.File("busy"), "data", 4));
  EXPECT_EQ(FolderNames(dir.path()).size(), 4u);
}

TEST(Files, AStaleTemporaryOfAKilledWriterGoesAtTheNextWrite) {
  TempDir dir;
  const std::string target = dir.File("option.dat");
  pid_t dead = ::fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string stale = target + ".tmp" + std::to_string(dead) + "-Ab12Cd";
  const std::string running = target + ".tmp1-Xy34Zw";  // pid 1 runs: its writer may still be at work
  testing_support::WriteFileText(stale, "half");
  testing_support::WriteFileText(running, "busy");
  ASSERT_TRUE(platform::WriteFileAtomically(target, "whole", 5));
  std::vector<std::string> names = FolderNames(dir.path());
  EXPECT_EQ(names, (std::vector<std::string>{"option.dat", "option.dat.tmp1-Xy34Zw"}));
}

}  // namespace
