// The message windows: typing in frames, the name plate and the wait icon where they belong, hiding.

#include "presentation/message_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/picture_loader.h"
#include "graphics/support_surfaces.h"
#include "platform/files.h"
#include "platform/window.h"
#include "presentation/text_renderer.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"

namespace {

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitBackend(platform::Backend::Headless);
    ASSERT_TRUE(files_.SetDataFolder(dir_.path()));
    ASSERT_EQ(files_.SetupPaths(CGameFiles::kFolderLayout), 1);
    files_.SetReadFromArchives(0);
    // A 1000 x 160 frame: magenta (recoloured) with alpha 93 (the opacity), a green border of alpha 0.
    Write("window.bmp", testsupport::Bmp24(
                            1000, 160,
                            [](int x, int y) {
                              bool border = x < 4 || y < 4;
                              return border ? testsupport::TestRgb{0, 255, 0} : testsupport::TestRgb{255, 0, 255};
                            },
                            [](int x, int y) { return static_cast<uint8_t>(x < 4 || y < 4 ? 0 : 93); }));
    // Eight icon frames, frame k in grey 30 k.
    Write("pageicon.bmp", testsupport::Bmp24(
                              192, 32,
                              [](int x, int) {
                                uint8_t v = static_cast<uint8_t>(30 * (x / 24) + 10);
                                return testsupport::TestRgb{v, v, v};
                              },
                              [](int, int) { return static_cast<uint8_t>(255); }));
    renderer_.Initialise();
    ASSERT_EQ(display_.Initialise(), 1);
    const uint8_t white[3] = {255, 255, 255};
    display_.NewGame(white);
    display_.LoadDefaultFrame(20, 40, 80, 80);
    target_.Create(1024, 768);
  }

  void Write(const std::string& name, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(platform::WriteFileAtomically(dir_.File(name), data.data(), data.size()));
  }

  uint32_t Pixel(int x, int y) { return *reinterpret_cast<uint32_t*>(target_.PixelRow(y) + 4 * x) & 0xFFFFFF; }

  // Frames until every cell of window 0 has started.
  int FramesToType() {
    int frames = 0;
    MessageRecord& r = display_.At(0)->record;
    while (r.typing < r.count && frames < 10000) {
      display_.Draw(&target_);
      ++frames;
    }
    return frames;
  }

  testing_support::TempDir dir_;
  CGameFiles files_;
  CPictureLoader pictures_{&files_, nullptr};
  TextRenderer renderer_;
  MessageText text_;
  MessageDisplay display_{&renderer_, &text_, &pictures_};
  CDirectDrawSurface target_;
};

TEST_F(MessageWindowTest, TypingSpeedsInFrames) {
  struct Case {
    int speed;
    int frames;  // for ten characters
  };
  for (Case c : {Case{9, 10}, Case{0, 100}, Case{5, 50}, Case{11, 5}, Case{12, 1}}) {
    display_.ClearWindow(0);
    display_.SetTextSpeed(c.speed);
    display_.AppendText("一二三四五六七八九十");
    display_.FinishPage(false);
    EXPECT_EQ(FramesToType(), c.frames) << "speed " << c.speed;
  }
}

TEST_F(MessageWindowTest, PageTypesOutWithNamePlateAndWaitIcon) {
  MessageDisplay::Window& w = *display_.At(0);
  w.record.window_x = 12;
  w.record.window_y = 590;
  w.record.settings.hidden = 0;
  w.record.settings.home_x = 40;
  w.record.settings.home_y = 50;
  display_.SetTextSpeed(9);
  display_.SetSpeakerName("あかね");
  display_.AppendText("坂の上で、雪が降りはじめた。");
  display_.OnKeyWait();
  display_.FinishPage(false);
  EXPECT_EQ(text_.area_width, 1000 - 80);

  // The frame: magenta became the window colour, alpha 93 became 80 % (204).
  target_.Clear(0, 0, 0);
  display_.Draw(&target_);
  uint32_t frame = Pixel(12 + 500, 590 + 150);
  EXPECT_NEAR(static_cast<int>(frame >> 16), 20 * 204 / 255, 1);
  EXPECT_NEAR(static_cast<int>(frame >> 8 & 0xFF), 40 * 204 / 255, 1);
  EXPECT_NEAR(static_cast<int>(frame & 0xFF), 80 * 204 / 255, 1);
  EXPECT_EQ(Pixel(12 + 1, 590 + 1), 0u);  // the green border is not drawn
  // The name plate at (X + 18, Y + 12): some white pixels of the name in its 256 x 36 box, none left of it.
  auto bright_in = [&](int x0, int y0, int w0, int h0) {
    int n = 0;
    for (int y = y0; y < y0 + h0; ++y)
      for (int x = x0; x < x0 + w0; ++x) n += (Pixel(x, y) & 0xFF) > 200;
    return n;
  };
  EXPECT_GT(bright_in(12 + 18, 590 + 12, 3 * 28, 36), 30);
  EXPECT_EQ(bright_in(12, 590 + 12, 18, 36), 0);
  // One character has started: only the first cell's box shows text.
  TextPoint first = text_.CellPosition(w.record, 0);
  EXPECT_EQ(first.x, 40);
  EXPECT_EQ(w.record.typing, 1);
  // No wait icon while the page is typing.
  auto icon_grey = [&] { return Pixel(12 + 950 + 12, 590 + 126 + 16) & 0xFF; };
  EXPECT_NE(icon_grey() % 30, 10u);

  for (int i = 0; i < 40; ++i) display_.Draw(&target_);
  EXPECT_TRUE(text_.AllShown(w.record));
  EXPECT_GT(bright_in(12 + 40, 590 + 50, 24 * 14, 40), 200);
  // The icon at (X + 950, Y + 126), one of its eight frames.
  target_.Clear(0, 0, 0);
  display_.Draw(&target_);
  EXPECT_EQ(icon_grey() % 30, 10u);
  int frame_before = static_cast<int>(icon_grey() / 30);
  for (int i = 0; i < 4; ++i) display_.Draw(&target_);
  EXPECT_EQ(static_cast<int>(icon_grey() / 30), (frame_before + 1) % 8);

  // Not during skip; hiding all windows makes text and frame transparent, WinOff alone keeps the text.
  display_.SetSkipMode(true);
  target_.Clear(0, 0, 0);
  display_.Draw(&target_);
  EXPECT_EQ(icon_grey(), frame & 0xFF);  // the frame shows through
  display_.SetSkipMode(false);
  display_.SetGlobalHide(true);
  target_.Clear(0, 0, 0);
  display_.Draw(&target_);
  EXPECT_EQ(bright_in(0, 590, 1024, 160), 0);
  EXPECT_EQ(Pixel(12 + 500, 590 + 150), 0u);
  display_.SetGlobalHide(false);
  w.record.settings.hidden = 1;
  target_.Clear(0, 0, 0);
  display_.Draw(&target_);
  EXPECT_EQ(Pixel(12 + 500, 590 + 150), 0u);
  EXPECT_GT(bright_in(12 + 40, 590 + 50, 24 * 14, 40), 200);
}

TEST_F(MessageWindowTest, ClearedPagesGoToTheBacklogAndOutOfRangeWindowsDoNothing) {
  std::vector<std::string> backlog;
  display_.SetBacklogSink([&](const MessageRecord& r) { backlog.emplace_back(r.cells[0].bytes); });
  display_.AppendText("雪");
  display_.ClearWindow(0);
  display_.ClearWindow(0);  // empty: nothing more
  EXPECT_EQ(backlog, std::vector<std::string>{"雪"});
  display_.SetCurrent(5);
  EXPECT_EQ(display_.CurrentWindow(), nullptr);
  display_.AppendText("x");
  display_.SetSpeakerName("y");
  EXPECT_FALSE(display_.HasText());
  EXPECT_EQ(display_.Current(), 5);
}

}  // namespace

TEST_F(MessageWindowTest, ARenderedPageLeavesNothingOfTheLastOne) {
  MessageDisplay::Window& w = *display_.At(0);
  display_.AppendText("長い一ページ目の文章が、ここに三行ほど続いていて、右の端までぎっしりと詰まっている。\r\nabc");
  display_.AppendRuby("茜", "あかね");
  display_.FinishPage(false);
  display_.ClearWindow(0);
  display_.AppendText("短い。");
  display_.FinishPage(false);
  // The same page rasterised onto a fresh surface.
  CDirectDrawSurface fresh;
  fresh.Create(1024, 768);
  text_.PreRender(&w.record, &fresh, false, true, &renderer_);
  for (int y = 0; y < 768; ++y) {
    ASSERT_EQ(std::memcmp(w.text.PixelRow(y), fresh.PixelRow(y), 4 * 1024), 0) << y;
    ASSERT_EQ(std::memcmp(w.text.AlphaRow(y), fresh.AlphaRow(y), 1024), 0) << y;
  }
}

TEST_F(MessageWindowTest, AnOpacityAboveAHundredPercentStaysOpaque) {
  display_.LoadDefaultFrame(20, 40, 80, 150);  // an option file may hold any value
  EXPECT_EQ(display_.At(0)->image.AlphaRow(100)[500], 255);
  display_.LoadDefaultFrame(20, 40, 80, 50);
  EXPECT_EQ(display_.At(0)->image.AlphaRow(100)[500], 127);
  EXPECT_EQ(display_.At(0)->image.AlphaRow(0)[0], 0);  // other alpha values stay
}
