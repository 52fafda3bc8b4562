// A movie that holds the script, reached in skip mode: it plays to its end at its own pace and then the
// story goes on by itself, after the same frames as without skip; skip does not cut a movie short that the
// player may not skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// Two pages, then the ending movie of the sample game (which the player may not skip while g_endmovie1
// is 0) and the way back to the title.
void BuildGame(const TempDir& source, const std::string& game) {
  namespace fs = std::filesystem;
  fs::create_directories(source.File("msg"));
  WriteFileText(source.File("msg/main.txt"),
                std::string(u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn>\n一頁目。<KW>\n二頁目。<KW>\n"
                            u8"<ImageMovieLoad ed1.mpg>\n<TitleReturn>\n"));
  std::string build = std::string(FERRO_GAMEBUILD) + " '" + source.path() + "' '" + game + "' >/dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0);
  for (const char* arc : {"gra.arc", "dat.arc", "system.arc"})
    fs::copy_file(std::string(FERRO_SAMPLE_GAME) + "/" + arc, game + "/" + arc, fs::copy_options::overwrite_existing);
  fs::copy(std::string(FERRO_SAMPLE_GAME) + "/movie", game + "/movie", fs::copy_options::recursive);
}

// The movie's starry sky (it runs about 95 frames) and, once it has ended, the title's dusk.
constexpr const char* kMoviePlays = "expect 0 0 1024 200 #101A3D 14\n";
constexpr const char* kTitleShown = "expect 0 0 1024 200 #35364F 14\n";

TEST(MovieUnderSkip, EndsOnItsOwnAfterTheSameFramesAsWithoutSkip) {
  struct Case {
    const char* what;
    std::string reach;  // from the start of the story to the movie
  } cases[] = {
      {"clicked", "wait 30\nclick 500 400\nwait 30\nclick 500 400\nwait 30\nclick 500 400\n"},
      {"skipped", "wait 30\nkey F8\n"},
      // A click on the movie ends skip but does not skip the movie.
      {"skipped, clicked on the movie", "wait 30\nkey F8\nwait 5\nclick 500 400\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir runtime;
    TempDir source;
    const std::string game = runtime.File("game");
    BuildGame(source, game);
    WriteFileText(runtime.File("play.txt"),
                  c.reach + "wait 60\n" + kMoviePlays + "wait 240\n" + kTitleShown + "quit\n");
    e2e::RunResult r =
        e2e::RunGame({"--headless", "--story", "--input", runtime.File("play.txt"), game}, runtime.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

}  // namespace
