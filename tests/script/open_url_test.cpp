// Opening an address: which addresses are refused, and that the opener gets the address as one argument
// without a shell.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/open_url.h"
#include "support/temp_dir.h"

namespace {

TEST(OpenUrl, RefusesAddressesAnOpenerCouldMisread) {
  EXPECT_TRUE(platform::IsOpenableUrl("http://example.com/a?b=1&c=$(x);`y`|z"));
  for (const char* url : {"", "-x", "http://a b", "http://a\tb", "http://a\nb", "http://\x7f", "http://\x82\xa0"}) {
    EXPECT_FALSE(platform::IsOpenableUrl(url)) << url;
    EXPECT_FALSE(platform::OpenUrl(url)) << url;
  }
}

TEST(OpenUrl, HeadlessRecordsInsteadOfStarting) {
  platform::ClearOpenedUrlHistory();
  EXPECT_TRUE(platform::OpenUrl("http://example.com/"));
  ASSERT_EQ(platform::OpenedUrlHistory().size(), 1u);
  EXPECT_EQ(platform::OpenedUrlHistory()[0], "http://example.com/");
}

TEST(OpenUrl, TheOpenerGetsTheAddressAsItsOnlyArgument) {
  testing_support::TempDir dir;
  std::string out = dir.File("args");
  std::string marker = dir.File("injected");
  // A stand-in for xdg-open that writes its argument count and arguments.
  testing_support::WriteFileText(dir.File("xdg-open"), "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out +
                                                           ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
  chmod(dir.File("xdg-open").c_str(), 0755);
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
  std::string url = "http://a;touch${IFS}" + marker + "&$(touch${IFS}" + marker + ")";
  bool started = platform::StartOpener(url);
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(started);
  std::string args;
  for (int i = 0; i < 200 && args.empty(); ++i) {
    usleep(10000);
    args = testing_support::ReadFileText(out);
  }
  EXPECT_EQ(args, "1|" + url + "|");
  struct stat st;
  EXPECT_NE(stat(marker.c_str(), &st), 0);
}

}  // namespace

namespace {

TEST(OpenUrl, OnlyAbsolutePathFoldersAreSearchedAndAFailedExecIsReported) {
  testing_support::TempDir dir;
  const std::string marker = dir.File("ran");
  // An opener in a relative PATH folder (as in the game's own folder) must never run.
  ASSERT_EQ(::mkdir(dir.File("bin").c_str(), 0755), 0);
  testing_support::WriteFileText(dir.File("bin/xdg-open"), "#!/bin/sh\ntouch \"" + marker + "\"\n");
  ::chmod(dir.File("bin/xdg-open").c_str(), 0755);
  // An opener that exists but cannot be executed (no interpreter of that name).
  ASSERT_EQ(::mkdir(dir.File("broken").c_str(), 0755), 0);
  testing_support::WriteFileText(dir.File("broken/xdg-open"), "#!/nonexistent/interpreter\n");
  ::chmod(dir.File("broken/xdg-open").c_str(), 0755);

  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  setenv("PATH", "bin:./bin::", 1);
  bool relative = platform::StartOpener("http://example.com/");
  setenv("PATH", dir.File("broken").c_str(), 1);
  bool broken = platform::StartOpener("http://example.com/");
  setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_FALSE(relative);
  EXPECT_FALSE(broken);
  usleep(100000);
  struct stat st;
  EXPECT_NE(stat(marker.c_str(), &st), 0);
}

}  // namespace
