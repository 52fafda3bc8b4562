// The surface, sound and task viewers in the running game: their menu commands show them in the debug
// window, the surface viewer writes the bitmap of an object the story loaded (equal to its picture, and its
// alpha plane), the task viewer lists the game main task, and the sound viewer plays a sound of snd.arc.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game_folder.h"
#include "platform/files.h"
#include "resources/dib.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 5;

uint8_t Blue(int x, int y) { return static_cast<uint8_t>(x * 19 + y); }
uint8_t Green(int x, int y) { return static_cast<uint8_t>(y * 40 + x % 3); }
uint8_t Red(int x, int y) { return static_cast<uint8_t>(x * y * 3); }
uint8_t Alpha(int x, int y) { return static_cast<uint8_t>(255 - x * 10 - y * 7); }

void PutU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A 32-bit BMP (blue, green, red, alpha; rows bottom-up) of the pattern above.
std::string Bmp32() {
  std::string file(54 + kWidth * kHeight * 4, '\0');
  file[0] = 'B';
  file[1] = 'M';
  PutU32(&file, 2, static_cast<uint32_t>(file.size()));
  PutU32(&file, 10, 54);
  PutU32(&file, 14, 40);
  PutU32(&file, 18, kWidth);
  PutU32(&file, 22, kHeight);
  file[26] = 1;
  file[28] = 32;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = 54 + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
      file[at] = static_cast<char>(Blue(x, y));
      file[at + 1] = static_cast<char>(Green(x, y));
      file[at + 2] = static_cast<char>(Red(x, y));
      file[at + 3] = static_cast<char>(Alpha(x, y));
    }
  }
  return file;
}

// A second of 16-bit stereo PCM (a saw wave) as a WAVE file.
std::string Wav() {
  const uint32_t frames = 44100;
  std::string file(44 + frames * 4, '\0');
  std::memcpy(file.data(), "RIFF", 4);
  PutU32(&file, 4, static_cast<uint32_t>(file.size() - 8));
  std::memcpy(file.data() + 8, "WAVEfmt ", 8);
  PutU32(&file, 16, 16);
  file[20] = 1;  // PCM
  file[22] = 2;  // stereo
  PutU32(&file, 24, 44100);
  PutU32(&file, 28, 44100 * 4);
  file[32] = 4;
  file[34] = 16;
  std::memcpy(file.data() + 36, "data", 4);
  PutU32(&file, 40, frames * 4);
  for (uint32_t f = 0; f < frames; ++f) {
    const int16_t v = static_cast<int16_t>((f % 100) * 300 - 15000);
    for (int c = 0; c < 2; ++c) std::memcpy(file.data() + 44 + f * 4 + c * 2, &v, 2);
  }
  return file;
}

class DebugViewers : public AppOverFolder {
 protected:
  void SetUp() override {
    AppOverFolder::SetUp();
    WriteArchive(dir.File("msg.arc"), "brask", {{"main.txt", "<ImageLoad 1,chara.bmp,10,20>一頁目<KW>\r\n"}});
    WriteArchive(dir.File("gra.arc"), "brask", {{"chara.bmp", Bmp32()}});
    WriteArchive(dir.File("snd.arc"), "brask", {{"se_test.wav", Wav()}});
    WriteArchive(dir.File("dat.arc"), "brask", {{"readme.txt", "hi"}});
    WriteArchive(dir.File("system.arc"), "gromp", {{"readme.txt", "hi"}});
    OpenApp();
    if (HasFatalFailure()) return;
    app->SetStartHook([this] { app->GameMain().StartGame(""); });
  }
  bool ReadBack(const std::string& name, CDIB* picture) const {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(app->Files().DataPath(name), &bytes)) return false;
    return picture->ReadMemory("back.bmp", bytes.data(), bytes.size()) == 0;
  }
};

TEST_F(DebugViewers, ShownByTheirCommandsWithTheStorysState) {
  bool checked = false;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame != 30) return frame < 100;
    CDebugTools& tools = app->DebugTools();
    EXPECT_TRUE(app->GameMain().Interpreter().KeyWaiting());

    // The menu commands show and hide each viewer; the window opens with the first one.
    const struct {
      int command;
      debug::DebugPanel* panel;
    } viewers[] = {{CGameApp::kCommandViewerSurface, &tools.SurfaceViewer()},
                   {CGameApp::kCommandViewerSound, &tools.SoundViewer()},
                   {CGameApp::kCommandViewerTask, &tools.TaskViewer()}};
    for (const auto& v : viewers) {
      EXPECT_FALSE(v.panel->Visible());
      tools.Toggle(v.command);
      EXPECT_TRUE(v.panel->Visible());
      EXPECT_TRUE(tools.Window().IsOpen());
      EXPECT_EQ(tools.Window().FindPanel(tools.Window().ShortName(v.panel)), v.panel);
    }

    // The object the story loaded, written as the viewer writes it.
    debug::SurfaceViewerModel& surfaces = tools.SurfaceViewer().Model();
    surfaces.OnShow();
    EXPECT_EQ(surfaces.SelectedObject(), 1);
    EXPECT_EQ(surfaces.InfoText(), "幅:13 高さ:5 ※幅を8の倍数にして下さい");
    std::string message;
    EXPECT_TRUE(surfaces.WriteBitmap(false, &message)) << message;
    EXPECT_TRUE(surfaces.WriteBitmap(true, &message)) << message;
    CDIB colour, alpha;
    EXPECT_TRUE(ReadBack("[DEBUG] chara.bmp", &colour));
    EXPECT_TRUE(ReadBack("[DEBUG-α] chara.bmp", &alpha));
    if (colour.Width() == kWidth && colour.Height() == kHeight && alpha.Width() == kWidth) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const uint8_t* c = colour.Row(y) + 3 * x;
          EXPECT_TRUE(c[0] == Blue(x, y) && c[1] == Green(x, y) && c[2] == Red(x, y)) << x << "," << y;
          EXPECT_EQ(alpha.Row(y)[3 * x], Alpha(x, y)) << x << "," << y;
        }
      }
    } else {
      ADD_FAILURE() << "the bitmaps are " << colour.Width() << "x" << colour.Height();
    }

    // The task list holds the game main task and the debug window.
    debug::TaskViewerModel& tasks = tools.TaskViewer().Model();
    tasks.Refresh();
    int found = 0;
    for (const std::string& line : tasks.Lines()) {
      if (line.rfind("80000000 CGameMain", 0) == 0) ++found;
      if (line.rfind("FFFFFFFE ", 0) == 0) ++found;
    }
    EXPECT_GE(found, 2);
    EXPECT_EQ(tasks.ModeLine(), "実行形式：アーカイブ");
    EXPECT_EQ(tasks.Dates()[kSlotScripts].find("ファイル実行"), std::string::npos);

    // A sound of snd.arc on the viewer's channel.
    debug::SoundViewerModel& sounds = tools.SoundViewer().Model();
    EXPECT_EQ(sounds.ArchiveSounds(), std::vector<std::string>{"se_test.wav"});
    sounds.Refresh();
    EXPECT_EQ(sounds.ChannelLines().size(), 20u);
    EXPECT_TRUE(sounds.Play("se_test.wav"));
    EXPECT_TRUE(sounds.Channel().IsPlaying());
    sounds.Stop();
    EXPECT_FALSE(sounds.Channel().IsPlaying());

    for (const auto& v : viewers) tools.Toggle(v.command);
    EXPECT_FALSE(tools.Window().IsOpen());
    checked = true;
    return false;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_TRUE(checked);
}

}  // namespace
