#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/zek_window.h"
#include "graphics/direct_draw_manager.h"
#include "graphics/draw.h"
#include "graphics/frame_timer.h"
#include "graphics/surface_registry.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "support/fresh_process.h"

namespace {

using namespace platform;

// Runs frames whose work takes `work[i]` ms and returns the budget each frame got.
std::vector<uint32_t> Budgets(CFrameTimer& timer, ManualClock& clock, const std::vector<uint32_t>& work) {
  std::vector<uint32_t> budgets;
  for (uint32_t w : work) {
    uint32_t start = clock.Now();
    clock.Advance(w);
    timer.WaitFrame();
    budgets.push_back(clock.Now() - start);
  }
  return budgets;
}

TEST(FrameTimer, ThirtyFramesPerSecondBudgets) {
  ManualClock clock(1000, true);
  SetClock(&clock);
  CFrameTimer timer;
  timer.SetFrameRate(30);
  EXPECT_EQ(Budgets(timer, clock, std::vector<uint32_t>(12, 0)),
            (std::vector<uint32_t>{33, 33, 33, 34, 33, 33, 34, 33, 33, 34, 33, 33}));
  EXPECT_EQ(timer.FrameCount(), 12u);
  SetClock(nullptr);
}

TEST(FrameTimer, OverrunsShortenTheNextFrameAndStallsRestart) {
  ManualClock clock(0, true);
  SetClock(&clock);
  CFrameTimer timer;
  timer.SetFrameRate(30);
  // Frame 2 overruns its 33 ms by 10: frame 3 (budget 33) only waits 23 ms. Frame 4 stalls 300 ms: the
  // schedule restarts and frame 5 gets its whole budget.
  std::vector<uint32_t> frames = Budgets(timer, clock, {0, 43, 0, 300, 0});
  EXPECT_EQ(frames, (std::vector<uint32_t>{33, 43, 23, 300, 33}));
  SetClock(nullptr);
}

TEST(FrameTimer, RateZeroNeverSleepsAndTheRingKeepsTheLast32) {
  ManualClock clock(0, true);
  SetClock(&clock);
  CFrameTimer timer;
  timer.SetFrameRate(0);
  for (int i = 0; i < 40; ++i) {
    clock.Advance(1);
    timer.WaitFrame();
  }
  EXPECT_EQ(clock.TotalSlept(), 0u);
  EXPECT_EQ(timer.RecordedFrames(), 32);
  EXPECT_EQ(timer.RecordedTime(0), 9u);
  EXPECT_EQ(timer.RecordedTime(31), 40u);
  SetClock(nullptr);
}

TEST(FormatClassification, DesktopLayouts) {
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(32, 0xFF0000, 0xFF00, 0xFF), 8888);
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(24, 0xFF0000, 0xFF00, 0xFF), 888);
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(16, 0xF800, 0x07E0, 0x1F), 565);
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(16, 0x7C00, 0x03E0, 0x1F), 555);
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(8, 0, 0, 0), 0);
  EXPECT_EQ(CDirectDrawManager::ClassifyFormat(32, 0xFF, 0xFF00, 0xFF0000), 0);
}

// The colour of the first pixel of row y.
graphics::Rgb FirstPixel(CDirectDrawSurface& surface, int y) {
  const uint8_t* p = surface.PixelRow(y);
  uint32_t value = p[0] | p[1] << 8 | (surface.BytesPerPixel() > 2 ? p[2] << 16 : 0);
  return graphics::UnpackColour(graphics::DrawingFormat(surface.Format()), value);
}

// A display on the headless backend, in the pixel format the parameter names.
class DisplayTest : public testing_support::FreshProcess, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    setenv("FERRO_PIXEL_FORMAT", GetParam(), 1);
    ASSERT_EQ(window.Create("class", "title"), 1);
    draw.SetWideLayout(1280, 768, 1024);
    DisplayOptions options;
    options.wide = true;
    ASSERT_EQ(draw.Init(window.Handle(), options), 1);
  }
  void TearDown() override {
    unsetenv("FERRO_PIXEL_FORMAT");
    window.Destroy();
    FreshProcess::TearDown();
  }
  uint32_t Shown(int x, int y) {
    const auto& frame = draw.Presenter().LastFrame();
    return frame[static_cast<size_t>(y) * static_cast<size_t>(draw.Presenter().Width()) + static_cast<size_t>(x)] &
           0xFFFFFF;
  }
  CZEKWindow window;
  CDraw draw;
};

TEST_P(DisplayTest, PresentsOnlyWhatChangedInEveryFormat) {
  EXPECT_EQ(draw.Secondary().Format(), std::atoi(GetParam()));
  EXPECT_EQ(draw.Secondary().Width(), 1280);
  draw.Secondary().Fill(10, 20, 30, 40, 255, 255, 255);
  draw.Present();
  EXPECT_EQ(Shown(10, 20), 0xFFFFFFu);
  EXPECT_EQ(Shown(39, 59), 0xFFFFFFu);
  EXPECT_EQ(Shown(40, 20), 0u);
  EXPECT_FALSE(draw.Secondary().HasDirty());
  // Drawn but not marked: a windowed present copies nothing.
  uint64_t shown = draw.Presenter().PresentCount();
  draw.Present();
  EXPECT_EQ(draw.Presenter().PresentCount(), shown);
  EXPECT_EQ(draw.Presenter().VisibleWidth(), 1024);
}

TEST_P(DisplayTest, AnUnchangedFrameCostsNoPresentInAWindowOrInFullScreen) {
  for (int mode : {0, 1, 2}) {  // window, full screen, wide full screen
    if (mode == 1) draw.SetFullscreen(1);
    if (mode == 2) draw.SetFullscreenWide(1);
    draw.Secondary().MarkDirty(0, 0, 1280, 768);
    draw.Present();  // what the switch asked for
    uint64_t shown = draw.Presenter().PresentCount();
    draw.Present();
    draw.Present();
    EXPECT_EQ(draw.Presenter().PresentCount(), shown) << "mode " << mode;
    // Drawn again with the same pixels: marked, but the picture on screen stays the same.
    draw.Secondary().MarkDirty(0, 0, 1024, 768);
    draw.Present();
    EXPECT_EQ(draw.Presenter().PresentCount(), shown) << "mode " << mode;
    draw.Secondary().Fill(100 + mode, 50, 1, 1, 255, 255, 255);
    draw.Present();
    EXPECT_EQ(draw.Presenter().PresentCount(), shown + 1) << "mode " << mode;
    EXPECT_EQ(Shown(100 + mode + (mode == 2 ? 128 : 0), 50), 0xFFFFFFu) << "mode " << mode;
    // The window system lost what the window showed: shown again although nothing changed.
    draw.OnMessage(window.Handle(), WM_PAINT, 0, 0);
    EXPECT_EQ(draw.Presenter().PresentCount(), shown + 2) << "mode " << mode;
  }
}

TEST_P(DisplayTest, WideFullScreenKeepsTheSideBarsBlack) {
  draw.SetFullscreenWide(1);
  EXPECT_EQ(draw.IsWideActive(), 1);
  EXPECT_EQ(draw.Presenter().VisibleWidth(), 1280);
  draw.Secondary().Fill(0, 0, 1280, 768, 255, 0, 0);  // also right of the logical screen
  draw.Present();
  EXPECT_EQ(Shown(0, 0), 0u);
  EXPECT_EQ(Shown(127, 700), 0u);
  EXPECT_NE(Shown(128, 0), 0u);   // logical x = 0
  EXPECT_NE(Shown(1151, 0), 0u);  // logical x = 1023
  EXPECT_EQ(Shown(1152, 0), 0u);
  EXPECT_EQ(Shown(1279, 767), 0u);
  draw.SetFullscreen(0);
  EXPECT_EQ(draw.IsWideActive(), 0);
  EXPECT_EQ(draw.IsFullscreen(), 0);
  EXPECT_EQ(draw.Presenter().VisibleWidth(), 1024);
}

TEST_P(DisplayTest, DeactivationKeepsThePictureThatADesktopChangeRestores) {
  // A picture surface loaded from the picture archive, and the scene on the secondary surface.
  CDIB bitmap;
  ASSERT_EQ(bitmap.Create(8, 4, 1, 24), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) bitmap.Row(y)[x * 3 + 2] = 200;  // red
  std::string bmp_path = ::testing::TempDir() + "/display_test_pic.bmp";
  ASSERT_EQ(bitmap.WriteBmp(bmp_path), 0);
  FILE* f = fopen(bmp_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bmp(4096);
  bmp.resize(fread(bmp.data(), 1, bmp.size(), f));
  fclose(f);
  CArchiveWriter writer("brask", false);
  std::string error;
  ASSERT_TRUE(writer.Add("pic.bmp", bmp, &error));
  std::vector<uint8_t> image;
  ASSERT_TRUE(writer.Build(&image, &error));
  CArchive archive;
  archive.SetKey("brask");
  ASSERT_TRUE(archive.LoadFromMemory(image, &error)) << error;
  DirectDrawManager().SetPictureArchive(&archive);
  CDirectDrawSurface picture;
  ASSERT_EQ(picture.LoadImage("pic.bmp", &archive), 0);

  draw.SetFullscreen(1);
  draw.Secondary().Fill(0, 0, 1024, 768, 0, 0, 255);
  draw.OnMessage(window.Handle(), WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(draw.IsFullscreen(), 0);  // the player gets the desktop back

  draw.Secondary().Fill(0, 0, 1024, 768, 0, 255, 0);  // drawn after the backup
  picture.Fill(0, 0, 8, 4, 0, 0, 0);
  draw.OnMessage(window.Handle(), WM_DISPLAYCHANGE, 32, 0);
  // Every surface was rebuilt: the picture from its file, the secondary from the backup.
  graphics::Rgb scene = FirstPixel(draw.Secondary(), 10);
  EXPECT_EQ(scene.b, 255);
  EXPECT_EQ(scene.g, 0);
  EXPECT_EQ(picture.GetFileName(), "pic.bmp");
  EXPECT_GE(FirstPixel(picture, 0).r, 192);
  DirectDrawManager().SetPictureArchive(nullptr);
}

// On a desktop exactly as wide as the logical screen the window cannot be shown beside it: leaving full
// screen switches it on again, except when the program ends.
class DisplayOnANarrowDesktop : public testing_support::FreshProcess {
 protected:
  DisplayOnANarrowDesktop() : FreshProcess({1024, 768}) {}
};

TEST_F(DisplayOnANarrowDesktop, LeavingFullScreenAtTheEndStaysInTheWindow) {
  {
    CZEKWindow window;
    ASSERT_EQ(window.Create("class", "title"), 1);
    CDraw draw;
    ASSERT_EQ(draw.Init(window.Handle(), DisplayOptions{}), 1);
    draw.SetFullscreen(1);
    draw.SetFullscreen(0);
    EXPECT_EQ(draw.IsFullscreen(), 1);
    EXPECT_TRUE(draw.Presenter().IsFullscreen());
    draw.LeaveFullscreenForExit();
    EXPECT_EQ(draw.IsFullscreen(), 0);
    EXPECT_FALSE(draw.Presenter().IsFullscreen());
    // The window going while in full screen leaves it as well, and closes the presenter with the window.
    draw.SetFullscreen(1);
    draw.OnMessage(window.Handle(), WM_DESTROY, 0, 0);
    EXPECT_EQ(draw.IsFullscreen(), 0);
    EXPECT_FALSE(draw.Presenter().IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayTest, ::testing::Values("8888", "888", "565", "555"));

}  // namespace
