#include "platform/presenter_fit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

TEST(PictureFit, PlacesThePictureLargestWithItsAspectAndBlackBeside) {
  struct Case {
    int dw, dh;
    ScaleFilter filter;
    PictureFit want;
  };
  const Case cases[] = {
      // The window of the picture's own size: 1:1, pixel for pixel.
      {1024, 768, ScaleFilter::kLinear, {0, 0, 1024, 768, false}},
      // A full-HD screen: bars left and right, smooth (or nearest) scaling by 1.40625.
      {1920, 1080, ScaleFilter::kLinear, {240, 0, 1440, 1080, true}},
      {1920, 1080, ScaleFilter::kNearest, {240, 0, 1440, 1080, false}},
      // Whole multiples only: the largest that fits, and a wider border.
      {1920, 1080, ScaleFilter::kInteger, {448, 156, 1024, 768, false}},
      // Exactly twice the size (a hi-DPI window of 1024 x 768 points): sharp whatever the filter.
      {2048, 1536, ScaleFilter::kLinear, {0, 0, 2048, 1536, false}},
      {2100, 1536, ScaleFilter::kLinear, {26, 0, 2048, 1536, false}},
      // Taller than wide: bars above and below; an odd spare pixel goes below.
      {1024, 1001, ScaleFilter::kLinear, {0, 116, 1024, 768, false}},
      {800, 1000, ScaleFilter::kLinear, {0, 200, 800, 600, true}},
      // Smaller than the picture: shrunk to fit, smoothly even when only whole multiples are asked for.
      {640, 480, ScaleFilter::kInteger, {0, 0, 640, 480, true}},
      {640, 480, ScaleFilter::kNearest, {0, 0, 640, 480, false}},
      {1023, 768, ScaleFilter::kLinear, {0, 0, 1023, 767, true}},
      // Nothing to draw into.
      {0, 768, ScaleFilter::kLinear, {0, 0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    PictureFit got = FitPicture(1024, 768, c.dw, c.dh, c.filter);
    std::string what =
        std::to_string(c.dw) + "x" + std::to_string(c.dh) + " filter " + std::to_string(static_cast<int>(c.filter));
    EXPECT_EQ(got.x, c.want.x) << what;
    EXPECT_EQ(got.y, c.want.y) << what;
    EXPECT_EQ(got.width, c.want.width) << what;
    EXPECT_EQ(got.height, c.want.height) << what;
    EXPECT_EQ(got.smooth, c.want.smooth) << what;
  }
  // The wide picture of the wide full-screen variant on a 16:9 screen.
  PictureFit wide = FitPicture(1280, 768, 1920, 1080, ScaleFilter::kLinear);
  EXPECT_EQ(wide.x, 60);
  EXPECT_EQ(wide.width, 1800);
  EXPECT_EQ(wide.height, 1080);
}

TEST(PictureFit, PointsMapOntoThePictureAndBack) {
  struct Case {
    int ww, wh, dw, dh;  // window in points, drawable in pixels
    ScaleFilter filter;
    int x, y;    // a window point
    int px, py;  // the picture pixel under it
    bool inside;
  };
  const Case cases[] = {
      // 1:1: the point is the pixel.
      {1024, 768, 1024, 768, ScaleFilter::kLinear, 0, 0, 0, 0, true},
      {1024, 768, 1024, 768, ScaleFilter::kLinear, 1023, 767, 1023, 767, true},
      // Full HD with bars of 240 points: the bars' last column and the picture's first.
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, 239, 540, -1, 384, false},
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, 240, 0, 0, 0, true},
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, 1679, 1079, 1023, 767, true},
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, 1680, 1079, 1024, 767, false},
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, 960, 540, 512, 384, true},
      // Whole multiples in full HD: 1:1 in the middle, a border of 448 x 156.
      {1920, 1080, 1920, 1080, ScaleFilter::kInteger, 448, 156, 0, 0, true},
      {1920, 1080, 1920, 1080, ScaleFilter::kInteger, 447, 155, -1, -1, false},
      // Twice the size.
      {2048, 1536, 2048, 1536, ScaleFilter::kLinear, 3, 5, 1, 2, true},
      // Hi-DPI: 1024 x 768 points drawn at 2048 x 1536 pixels; the points are the picture's pixels.
      {1024, 768, 2048, 1536, ScaleFilter::kLinear, 100, 767, 100, 767, true},
      // Hi-DPI at 1.5 with a resized window: 1500 x 800 points, 2250 x 1200 pixels.
      // (the picture starts at pixel 325, two thirds into point 216)
      {1500, 800, 2250, 1200, ScaleFilter::kLinear, 217, 0, 0, 0, true},
      {1500, 800, 2250, 1200, ScaleFilter::kLinear, 216, 0, -1, 0, false},
      // Shrunk: half the size.
      {512, 384, 512, 384, ScaleFilter::kLinear, 511, 383, 1023, 767, true},
      // A captured pointer far outside the window.
      {1920, 1080, 1920, 1080, ScaleFilter::kLinear, -100, 2000, -242, 1422, false},
  };
  for (const Case& c : cases) {
    PointMapping m = MakePointMapping(c.ww, c.wh, c.dw, c.dh, 1024, 768, c.filter);
    int px = 0, py = 0;
    bool inside = false;
    WindowToPicture(m, c.x, c.y, &px, &py, &inside);
    std::string what =
        std::to_string(c.ww) + "x" + std::to_string(c.wh) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
    EXPECT_EQ(px, c.px) << what;
    EXPECT_EQ(py, c.py) << what;
    EXPECT_EQ(inside, c.inside) << what;
  }

  // Back and forth: the window point over a picture pixel lands on that pixel, for every pixel of the edges
  // and the middle rows, wherever a window point covers at most one picture pixel.
  struct Size {
    int ww, wh, dw, dh;
    ScaleFilter filter;
  };
  for (const Size& s :
       {Size{1024, 768, 1024, 768, ScaleFilter::kLinear}, Size{1920, 1080, 1920, 1080, ScaleFilter::kLinear},
        Size{1920, 1080, 1920, 1080, ScaleFilter::kInteger}, Size{1366, 768, 1366, 768, ScaleFilter::kNearest},
        Size{1100, 1400, 1100, 1400, ScaleFilter::kLinear}, Size{1024, 768, 2048, 1536, ScaleFilter::kLinear},
        Size{2560, 1440, 2560, 1440, ScaleFilter::kLinear}}) {
    PointMapping m = MakePointMapping(s.ww, s.wh, s.dw, s.dh, 1024, 768, s.filter);
    for (int py : {0, 1, 383, 384, 766, 767})
      for (int px = 0; px < 1024; ++px) {
        int x = 0, y = 0, bx = -1, by = -1;
        bool inside = false;
        PictureToWindow(m, px, py, &x, &y);
        WindowToPicture(m, x, y, &bx, &by, &inside);
        ASSERT_TRUE(inside && bx == px && by == py) << s.ww << "x" << s.wh << ": pixel " << px << "," << py
                                                    << " -> point " << x << "," << y << " -> " << bx << "," << by;
      }
  }
}

TEST(PictureFit, WithoutAPicturePointsPassUnchanged) {
  PointMapping none;
  int px = 0, py = 0;
  bool inside = false;
  WindowToPicture(none, -5, 900, &px, &py, &inside);
  EXPECT_EQ(px, -5);
  EXPECT_EQ(py, 900);
  EXPECT_TRUE(inside);
}

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    saved_ = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  void Write(const std::string& text) {
    std::string folder = config_.File("ferrowind");
    ::mkdir(folder.c_str(), 0755);
    testing_support::WriteFileText(folder + "/display.ini", text);
  }

  testing_support::TempDir config_;
  bool had_ = false;
  std::string saved_;
};

TEST_F(DisplaySettingsTest, TheScaleFilterIsReadWithLinearAsTheDefault) {
  std::string problem;
  EXPECT_EQ(DisplaySettingsPath(), config_.path() + "/ferrowind/display.ini");
  EXPECT_EQ(ReadScaleFilter(&problem), ScaleFilter::kLinear);  // no file
  EXPECT_EQ(problem, "");
  struct Case {
    const char* text;
    ScaleFilter want;
    bool problem;
  };
  for (const Case& c :
       {Case{"scale_filter = nearest\n", ScaleFilter::kNearest, false},
        Case{"; how the picture is scaled\nSCALE_FILTER=Integer\n", ScaleFilter::kInteger, false},
        Case{"scale_filter = linear\n", ScaleFilter::kLinear, false}, Case{"other = 1\n", ScaleFilter::kLinear, false},
        Case{"scale_filter = sharp\n", ScaleFilter::kLinear, true},
        Case{"scale_filter =\n", ScaleFilter::kLinear, true}}) {
    Write(c.text);
    problem.clear();
    EXPECT_EQ(ReadScaleFilter(&problem), c.want) << c.text;
    EXPECT_EQ(!problem.empty(), c.problem) << c.text;
  }
}

}  // namespace
