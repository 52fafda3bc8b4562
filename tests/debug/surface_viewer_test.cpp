// The surface viewer: the object and registered lists, the size line, the previews and the bitmaps it
// writes (decoded back and compared with the object's picture), and the names it refuses to write under.

#include "debug/surface_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "platform/files.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "resources/dib.h"
#include "resources/game_files.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using debug::SurfaceViewerModel;
using Mode = SurfaceViewerModel::Mode;
using Part = SurfaceViewerModel::Part;

// A picture whose every pixel and alpha value tells its position.
std::unique_ptr<CDIB> Picture(int width, int height) {
  auto made = std::make_unique<CDIB>();
  CDIB& picture = *made;
  EXPECT_EQ(picture.Create(width, height, 1, 24), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 9);      // blue
      p[1] = static_cast<uint8_t>(y * 13);     // green
      p[2] = static_cast<uint8_t>(x * y + 7);  // red
      picture.GetAlpha()[y * width + x] = static_cast<uint8_t>(x * 17 + y * 5);
    }
  }
  picture.SetHasAlpha(1);
  return made;
}

class SurfaceViewerTest : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    ASSERT_TRUE(files.SetDataFolder(data.path()));
    scene.Create(3);
    sources.scene = &scene;
    sources.files = &files;
  }
  void TearDown() override {
    scene.Release();
    FreshProcess::TearDown();
  }

  // Loads a picture into the main surface of an object under a name.
  void LoadObject(int slot, const CDIB& picture, const std::string& name) {
    presentation::CObjectSurface& object = *scene.MutableSlot(slot)->surface;
    ASSERT_EQ(object.main.LoadImageFrom(picture, name), 0);
    object.image_name = name;
  }

  // A bitmap of the data folder decoded back.
  static bool ReadBack(const std::string& path, CDIB* picture) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadWholeFile(path, &bytes, &error)) return false;
    return picture->ReadMemory("back.bmp", bytes.data(), bytes.size()) == 0;
  }

  testing_support::TempDir data;
  CGameFiles files;
  presentation::CScene scene;
  debug::SurfaceSources sources;
};

TEST_F(SurfaceViewerTest, SizeLineForEachSelection) {
  LoadObject(1, *Picture(13, 7), "chara.png");
  LoadObject(2, *Picture(16, 4), "wide.png");
  SurfaceViewerModel model(sources);
  model.OnShow();
  EXPECT_EQ(model.ObjectLines(),
            (std::vector<std::string>{"[01] オブジェクト", "[02] オブジェクト", "[03] オブジェクト"}));

  struct Case {
    int object;
    Part part;
    const char* info;
  } cases[] = {
      {0, Part::kMain, "サーフェイスがありません"},  // an empty object
      {1, Part::kMain, "幅:13 高さ:7 ※幅を8の倍数にして下さい"},
      {2, Part::kMain, "幅:16 高さ:4"},
      {1, Part::kFrames, "サーフェイスがありません"},  // no frame list loaded
      {1, Part::kEffect, "サーフェイスがありません"},  // no effect applied
      {7, Part::kMain, "サーフェイスがありません"},    // past the list
  };
  for (const Case& c : cases) {
    model.SetPart(c.part);
    model.SelectObject(c.object);
    EXPECT_EQ(model.InfoText(), c.info) << c.object;
  }
}

TEST_F(SurfaceViewerTest, FramesEffectsAndZoomViews) {
  LoadObject(1, *Picture(24, 8), "face.png");
  ASSERT_TRUE(scene.SetTint(1, 255, 0, 0, 128));  // makes the effect surface
  presentation::CObjectSurface& object = *scene.MutableSlot(2)->surface;
  object.frames_loaded = 1;
  object.frames.resize(2);
  object.frames[0].file = "f0.png";
  object.frames[1].file = "f1.png";
  object.frames[1].surface = std::make_unique<CDirectDrawSurface>();
  ASSERT_EQ(object.frames[1].surface->LoadImageFrom(*Picture(5, 3), "f1.png"), 0);
  scene.Zoom().Create(2);

  SurfaceViewerModel model(sources);
  model.OnShow();
  EXPECT_EQ(model.ObjectLines().size(), 5u);  // three objects, two zoom views

  model.SelectObject(1);
  model.SetPart(Part::kEffect);
  EXPECT_EQ(model.SurfaceLines(), std::vector<std::string>{"[00] 加工"});
  EXPECT_EQ(model.InfoText(), "幅:24 高さ:8");
  EXPECT_EQ(model.BitmapName(false), "[DEBUG] face.png");  // a made surface goes by its object's picture

  model.SelectObject(2);
  model.SetPart(Part::kFrames);
  EXPECT_EQ(model.SurfaceLines(), (std::vector<std::string>{"[00] f0.png", "[01] f1.png"}));
  EXPECT_EQ(model.InfoText(), "サーフェイスがありません");  // entry 0 has no picture of its own
  model.SelectSurface(1);
  EXPECT_EQ(model.InfoText(), "幅:5 高さ:3 ※幅を8の倍数にして下さい");

  // Showing the viewer again starts on the main surfaces, on the first object with a picture when the
  // selected one has none.
  model.SetMode(Mode::kRegistered);
  model.OnShow();
  EXPECT_EQ(model.GetPart(), Part::kMain);
  EXPECT_EQ(model.GetMode(), Mode::kObjects);
  EXPECT_EQ(model.SelectedObject(), 1);
  EXPECT_EQ(model.InfoText(), "幅:24 高さ:8");
}

TEST_F(SurfaceViewerTest, NeverListsMoreThanAHundredObjects) {
  scene.Create(120);
  scene.Zoom().Create(5);
  SurfaceViewerModel model(sources);
  const std::vector<std::string> lines = model.ObjectLines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.back(), "[100] オブジェクト");
  model.SelectObject(99);
  EXPECT_EQ(model.InfoText(), "サーフェイスがありません");
}

TEST_F(SurfaceViewerTest, WrittenBitmapEqualsTheObjectsPicture) {
  const std::unique_ptr<CDIB> made = Picture(13, 7);
  const CDIB& picture = *made;
  LoadObject(1, picture, "chara.png");
  SurfaceViewerModel model(sources);
  model.SelectObject(1);

  std::string message;
  ASSERT_TRUE(model.WriteBitmap(false, &message)) << message;
  EXPECT_EQ(message, "出力しました：[DEBUG] chara.png");
  CDIB colour;
  ASSERT_TRUE(ReadBack(files.DataPath("[DEBUG] chara.png"), &colour));
  ASSERT_EQ(colour.Width(), 13);
  ASSERT_EQ(colour.Height(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13 * 3; ++x) ASSERT_EQ(colour.Row(y)[x], picture.Row(y)[x]) << x / 3 << "," << y;

  ASSERT_TRUE(model.WriteBitmap(true, &message)) << message;
  CDIB alpha;
  ASSERT_TRUE(ReadBack(files.DataPath("[DEBUG-α] chara.png"), &alpha));
  ASSERT_EQ(alpha.Width(), 13);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      const uint8_t a = picture.GetAlpha()[y * 13 + x];
      const uint8_t* p = alpha.Row(y) + 3 * x;
      ASSERT_EQ(p[0], a);
      ASSERT_EQ(p[1], a);
      ASSERT_EQ(p[2], a);
    }
  }

  // Nothing selected: nothing written.
  model.SelectObject(0);
  EXPECT_FALSE(model.WriteBitmap(false, &message));
  EXPECT_EQ(message, "サーフェイスがありません");
}

TEST_F(SurfaceViewerTest, NamesThatWouldLeaveTheDataFolderAreRefused) {
  struct Case {
    std::string loaded_as;
    std::string written_as;  // "" = refused
  } cases[] = {
      {"../outside.png", ""},
      {"pict/../../outside.png", ""},
      {"..\\outside.png", ""},
      {"/tmp/outside.png", ""},
      {"C:outside.png", ""},
      {"pict/bg.png", "[DEBUG] bg.png"},  // only the file name: the bitmap stays in the data folder
      {"pict\\bg.png", "[DEBUG] bg.png"},
      {"ソ..", "[DEBUG] ソ.."},  // the trail byte of "ソ" is a "\" byte, but no folder separator
      {data.path() + "/pict/bg2.png", "[DEBUG] bg2.png"},  // found in the folders: counted from the data folder
  };
  for (const Case& c : cases) {
    scene.Create(2);
    LoadObject(1, *Picture(8, 2), c.loaded_as);
    SurfaceViewerModel model(sources);
    model.SelectObject(1);
    EXPECT_EQ(model.BitmapName(false), c.written_as) << c.loaded_as;
    std::string message;
    EXPECT_EQ(model.WriteBitmap(false, &message), !c.written_as.empty()) << c.loaded_as << ": " << message;
  }
  EXPECT_FALSE(platform::PathExists(data.path() + "/../[DEBUG] outside.png"));
  EXPECT_FALSE(platform::PathExists("/tmp/[DEBUG] outside.png"));
}

TEST_F(SurfaceViewerTest, RegisteredSurfaces) {
  CDirectDrawSurface secondary;
  ASSERT_EQ(secondary.Create(1024, 768), 0);
  CDirectDrawSurface choices;
  ASSERT_EQ(choices.Create(1020, 768), 0);
  sources.secondary = &secondary;
  sources.choices = &choices;
  SurfaceViewerModel model(sources);
  model.SetMode(Mode::kRegistered);
  EXPECT_TRUE(model.ObjectLines().empty());
  const std::vector<std::string> expected = {
      "Secondery",
      "Dst",
      "Src",
      "メッセージ領域0",
      "メッセージウィンドウ0",
      "メッセージ領域1",
      "メッセージウィンドウ1",
      "メッセージ領域2",
      "メッセージウィンドウ2",
      "選択肢領域",
  };
  EXPECT_EQ(model.SurfaceLines(), expected);

  model.SelectSurface(0);
  EXPECT_EQ(model.InfoText(), "幅:1024 高さ:768");
  EXPECT_EQ(model.BitmapName(false), "[DEBUG] Secondery.bmp");
  EXPECT_EQ(model.BitmapName(true), "[DEBUG-α] Secondery.bmp");
  model.SelectSurface(3);  // no message display given
  EXPECT_EQ(model.InfoText(), "サーフェイスがありません");
  model.SelectSurface(9);
  EXPECT_EQ(model.InfoText(), "幅:1020 高さ:768 ※幅を8の倍数にして下さい");
  std::string message;
  EXPECT_TRUE(model.WriteBitmap(false, &message)) << message;
  EXPECT_TRUE(platform::PathExists(files.DataPath("[DEBUG] 選択肢領域.bmp")));
}

TEST_F(SurfaceViewerTest, PreviewsKeepTheAspectRatioOnWhite) {
  for (int format : {graphics::kFormat8888, graphics::kFormat565}) {
    graphics::SetDisplayFormat(format);
    // 280 x 70: left half red, right half blue; alpha 0x80 on the left, 0xFF on the right.
    CDIB picture;
    ASSERT_EQ(picture.Create(280, 70, 1, 24), 0);
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < 280; ++x) {
        uint8_t* p = picture.Row(y) + 3 * x;
        p[x < 140 ? 2 : 0] = 0xFF;
        picture.GetAlpha()[y * 280 + x] = x < 140 ? 0x80 : 0xFF;
      }
    }
    picture.SetHasAlpha(1);
    scene.Create(2);
    LoadObject(1, picture, "band.png");
    SurfaceViewerModel model(sources);
    model.SelectObject(1);
    debug::PreviewPicture colour, alpha;
    model.PaintPreviews(&colour, &alpha);
    ASSERT_EQ(colour.width, 140);
    ASSERT_EQ(colour.height, 140);
    ASSERT_EQ(colour.pixels.size(), 140u * 140u);
    auto at = [](const debug::PreviewPicture& p, int x, int y) { return p.pixels[static_cast<size_t>(y * 140 + x)]; };
    EXPECT_EQ(at(colour, 10, 10), 0xFFFF0000u) << format;   // red (B, G, R, A in memory)
    EXPECT_EQ(at(colour, 130, 34), 0xFF0000FFu) << format;  // blue
    EXPECT_EQ(at(colour, 10, 35), 0xFFFFFFFFu) << format;   // below the picture (140 x 35): white
    EXPECT_EQ(at(alpha, 10, 10), 0xFF808080u) << format;
    EXPECT_EQ(at(alpha, 130, 10), 0xFFFFFFFFu) << format;
    EXPECT_EQ(at(alpha, 10, 100), 0xFFFFFFFFu) << format;
    // Nothing selected: both white.
    model.SelectObject(0);
    model.PaintPreviews(&colour, &alpha);
    EXPECT_EQ(at(colour, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(alpha, 10, 10), 0xFFFFFFFFu);
  }
  EXPECT_EQ(SurfaceViewerModel::FormatText(), "565");
}

}  // namespace
