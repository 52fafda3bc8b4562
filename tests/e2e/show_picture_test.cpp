#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "resources/archive_writer.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;

// A game folder whose gra.arc holds one 64 x 32 picture, orange with a blue left half.
void WritePictureGame(const std::string& folder) {
  CDIB picture;
  ASSERT_EQ(picture.Create(64, 32, 1, 24), 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // Three bytes a pixel in the order blue, green, red; the lambda in the test reads them back
      // in the same order.
      uint8_t* p = picture.Row(y) + x * 3;
      p[0] = x < 32 ? 200 : 40;  // blue
      p[1] = x < 32 ? 60 : 140;  // green
      p[2] = x < 32 ? 20 : 250;  // red
    }
  ASSERT_EQ(picture.WriteBmp(folder + "/pic.bmp"), 0);
  std::string bmp = ReadFileText(folder + "/pic.bmp");
  for (const char* name : {"msg.arc", "gra.arc", "snd.arc", "dat.arc", "system.arc"}) {
    bool system = std::string(name) == "system.arc";
    CArchiveWriter writer(system ? "gromp" : "brask", true);
    std::string error;
    if (std::string(name) == "gra.arc")
      ASSERT_TRUE(writer.Add("pic.bmp", {bmp.begin(), bmp.end()}, &error));
    else
      ASSERT_TRUE(writer.Add("readme.txt", {'x'}, &error));
    ASSERT_TRUE(writer.WriteFile(folder + "/" + name, &error)) << error;
  }
}

TEST(ShowPicture, TheShotIsThePicturePresentedCentred) {
  TempDir runtime, game;
  WritePictureGame(game.path());
  testing_support::WriteFileText(runtime.File("steps.txt"), "wait 3\nshot seen.png\n");
  e2e::RunResult r = e2e::RunGame({"--headless", "--input", runtime.File("steps.txt"), "--capture", runtime.path(),
                                   "--show", "pic.bmp", "--stats", game.path()},
                                  runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("frames:"), std::string::npos) << r.err;
  CDIB seen;
  ASSERT_EQ(seen.ReadFile(runtime.File("seen.png")), 0);
  // The expected position rests on this size: (1024 - 64) / 2 = 480 and (768 - 32) / 2 = 368.
  ASSERT_EQ(seen.Width(), 1024);
  ASSERT_EQ(seen.Height(), 768);
  auto bgr = [&](int x, int y) {
    const uint8_t* p = seen.Row(y) + x * 3;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The picture sits at (480, 368) .. (543, 399).
  EXPECT_EQ(bgr(480, 368), (std::vector<int>{200, 60, 20}));
  // The last pixel inside, in the right half and so orange; with the first one above it fixes both
  // corners.
  EXPECT_EQ(bgr(543, 399), (std::vector<int>{40, 140, 250}));
  // One pixel outside the picture on either side must be black, which catches a shift or a stretch
  // by one.
  EXPECT_EQ(bgr(479, 368), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(bgr(544, 400), (std::vector<int>{0, 0, 0}));
}

// A picture that is not in gra.arc ends the run at once with a failure, in a window as headless: the
// author sees why instead of a black screen that stays.
TEST(ShowPicture, APictureThatCannotBeShownEndsTheRunWithAFailure) {
  TempDir runtime, game;
  WritePictureGame(game.path());
  e2e::RunResult r =
      e2e::RunGame({"--headless", "--frames", "100000", "--show", "nothing.bmp", game.path()}, runtime.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("cannot show nothing.bmp"), std::string::npos) << r.err;
}

}  // namespace
