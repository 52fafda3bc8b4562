// Live reload for authors: a game played from loose files with --folders --watch, whose script and picture
// are saved anew while it runs (the runner's copy step, which writes as an editor does).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "resources/png_writer.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

void WriteSolidPng(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  const int w = 1024, h = 768;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(resources::EncodePng(pixels.data(), w, h, 3, static_cast<size_t>(w) * 3, &png));
  WriteFileText(path, std::string(png.begin(), png.end()));
}

// Page two of the first version shows the green background; the second version loads the red one first.
const std::string kScript =
    "<ImageLoad 0,bg.png>\r\n<Update Cross,100>\r\npage one<KW>\r\n<WinClear>\r\npage two<KW>\r\n"
    "<WinClear>\r\nthe end<KW>\r\n";
const std::string kChangedScript =
    "<ImageLoad 0,bg.png>\r\n<Update Cross,100>\r\npage one<KW>\r\n<WinClear>\r\n<ImageLoad 0,red.png>\r\n"
    "<Update Cross,100>\r\npage two, changed<KW>\r\n<WinClear>\r\nthe end<KW>\r\n";

struct Fixture {
  TempDir dir;
  std::string game = dir.File("game");

  Fixture() {
    namespace fs = std::filesystem;
    fs::create_directories(game + "/pictures");
    // Layouts and the key map stay in system.arc in folder mode; everything else is loose.
    fs::copy_file(FERRO_SAMPLE_GAME "/system.arc", game + "/system.arc");
    WriteFileText(game + "/main.txt", kScript);
    WriteSolidPng(game + "/pictures/bg.png", 40, 160, 60);
    WriteSolidPng(game + "/pictures/red.png", 200, 30, 30);
    WriteFileText(dir.File("changed.txt"), kChangedScript);
    WriteSolidPng(dir.File("blue.png"), 30, 50, 210);
  }

  e2e::RunResult Play(const std::string& steps, bool watch) {
    WriteFileText(dir.File("play.txt"), steps);
    std::vector<std::string> args = {"--headless", "--story", "--folders"};
    if (watch) args.push_back("--watch");
    for (const std::string& a :
         {std::string("--input"), dir.File("play.txt"), std::string("--capture"), dir.File("out"), game})
      args.push_back(a);
    return e2e::RunGame(args, dir.path());
  }
};

const std::string kSky = "expect 0 0 1024 400 ";
const std::string kSteps = "wait 50\n" + kSky + "#28A03C 6\n" +
                           // The picture shown is saved anew: the background changes where it stands.
                           "copy blue.png pictures/bg.png\nwait 3\n" + kSky + "#1E32D2 6\n" +
                           // Page two, then its script saved anew: the page starts over in the new text.
                           "key Return\nwait 20\n" + kSky + "#1E32D2 6\n" + "copy changed.txt main.txt\nwait 30\n" +
                           kSky + "#C81E1E 6\nshot changed.png\n";

TEST(LiveReload, AChangedPictureIsShownAgainAndAChangedScriptStartsThePageOver) {
  Fixture f;
  e2e::RunResult r = f.Play(kSteps, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("ferrowind: reload: bg.png loaded again for 1 image object\n"), std::string::npos) << r.err;
  // Page two began right behind page one's wait.
  const size_t page_two = kScript.find("page one<KW>") + std::string("page one<KW>").size();
  EXPECT_NE(r.err.find("ferrowind: reload: main.txt read again; the page starts over at offset " +
                       std::to_string(page_two) + "\n"),
            std::string::npos)
      << r.err;
  // Advancing goes on in the new text: its last page comes next, and the run still ends cleanly.
  Fixture again;
  r = again.Play(kSteps + "key Return\nwait 10\nkey Return\nwait 10\n", true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(LiveReload, WithoutWatchNothingChangesAndWatchNeedsFolderMode) {
  Fixture f;
  e2e::RunResult r = f.Play("wait 50\ncopy blue.png pictures/bg.png\nwait 3\n" + kSky + "#28A03C 6\n", false);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("reload:"), std::string::npos) << r.err;
  r = e2e::RunGame({"--headless", "--watch", "--frames", "1", f.game}, f.dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--watch watches the files of folder mode: add --folders"), std::string::npos) << r.err;
}

}  // namespace
