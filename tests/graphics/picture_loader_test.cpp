// Pictures by name through the file lookup, in archive mode and in folder mode, and the preloaded
// animation list.

#include "graphics/picture_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/surface.h"
#include "graphics/surface_registry.h"
#include "platform/files.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/dib.h"
#include "resources/game_files.h"
#include "support/temp_dir.h"
#include "support_surfaces.h"

namespace {

// A 24-bit BMP of w x h in one colour (blue b varies along x: b + x), with an alpha trailer of `alpha`.
std::vector<uint8_t> Bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b, int alpha = -1) {
  // The cast wraps blue past 255. With b = 7 and a width of 5 the columns hold 7 to 11, which lets
  // a test tell columns apart.
  auto colour = [=](int x, int) { return testsupport::TestRgb{r, g, static_cast<uint8_t>(b + x)}; };
  // A negative alpha means no trailer at all, which differs from a trailer full of zeros: only a
  // picture with a trailer is expected to report HasAlpha.
  if (alpha < 0) return testsupport::Bmp24(w, h, colour);
  return testsupport::Bmp24(w, h, colour, [=](int, int) { return static_cast<uint8_t>(alpha); });
}

// Gives each test its own temporary data folder with a log, a file lookup and a loader on top. A
// test first puts pictures there with WriteArchive or WriteLoose, then picks archive or folder
// mode with SetReadFromArchives, loads by name, and reads the log back through LogText.
class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless backend lets the surfaces work without a real window.
    platform::InitBackend(platform::HeadlessBackend());
    data_ = dir_.path() + "/";
    log_.Open(1, nullptr, data_ + "GameErrorLog.txt");
    ASSERT_TRUE(files_.SetDataFolder(dir_.path()));
    ASSERT_EQ(files_.SetupPaths(CGameFiles::kFolderLayout), 1);
  }

  // Packs the entries with the key the profile holds for that slot, writes the file where the
  // lookup expects it, and opens it with the same key. Opening comes last because the archive must
  // be complete on disk by then.
  void WriteArchive(int slot, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    CArchiveWriter writer(files_.Profile().KeyOfSlot(slot), slot == kSlotPictures);
    std::string error;
    for (const auto& [name, data] : entries) ASSERT_TRUE(writer.Add(name, data, &error)) << error;
    ASSERT_TRUE(writer.WriteFile(files_.ArchivePath(slot), &error)) << error;
    files_.OpenArchive(slot, files_.ArchivePath(slot), files_.Profile().KeyOfSlot(slot));
  }

  void WriteLoose(const std::string& relative, const std::vector<uint8_t>& data) {
    // The relative path may name folders that do not exist yet, such as pictures/bg, and writing
    // the file does not come with creating them.
    std::filesystem::create_directories(std::filesystem::path(data_ + relative).parent_path());
    ASSERT_TRUE(platform::WriteFileAtomically(data_ + relative, data.data(), data.size()));
  }

  std::string LogText() const { return testing_support::ReadFileText(data_ + "GameErrorLog.txt"); }

  // The order of these members matters: they are constructed from top to bottom and destroyed in
  // reverse. The lookup takes the log's address and the loader takes both, and the folder outlives
  // everything that uses it.
  testing_support::TempDir dir_;
  std::string data_;
  CGameErrorLog log_;
  CGameFiles files_{&log_};
  CPictureLoader loader_{&files_, &log_};
};

TEST_F(PictureLoaderTest, ArchiveModeLoadsByNameWithoutCaseAndReplacesTheOldPicture) {
  WriteArchive(kSlotPictures, {{"pic.bmp", Bmp(4, 3, 10, 20, 30, 200)}, {"other.bmp", Bmp(2, 2, 1, 2, 3)}});
  files_.SetReadFromArchives(1);
  CDirectDrawSurface surface;
  ASSERT_EQ(loader_.LoadSurface("PIC.BMP", &surface), 1);
  EXPECT_EQ(surface.Width(), 4);
  EXPECT_EQ(surface.HasAlpha(), 1);
  // The last pixel of the 4 by 3 picture, so the alpha trailer was read to its end.
  EXPECT_EQ(surface.AlphaRow(2)[3], 200);
  // Index 2 is red, as the pixel bytes run blue, green, red.
  EXPECT_EQ(surface.PixelRow(0)[2], 10);
  EXPECT_TRUE(SurfaceRegistry().Contains(&surface));
  // Here the archive is passed explicitly, and the same surface is used again without being
  // released by the test.
  ASSERT_EQ(loader_.LoadSurface("other.bmp", &surface, &files_.Archive(kSlotPictures)), 1);
  EXPECT_EQ(surface.Width(), 2) << "the surface is released and loaded again";
  EXPECT_EQ(surface.HasAlpha(), 0);

  CDIB picture;
  ASSERT_EQ(loader_.LoadDib("Pic.bmp", &picture), 1);
  EXPECT_EQ(picture.Height(), 3);
  ASSERT_EQ(loader_.LoadDib("other.bmp", &picture), 1);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(LogText(), "");
}

TEST_F(PictureLoaderTest, ArchiveModeFallsBackToAFileOfTheDataFolder) {
  WriteArchive(kSlotPictures, {{"pic.bmp", Bmp(4, 3, 10, 20, 30)}});
  // Only the data folder has this file, so a width of 7 proves that the search went on after the
  // archive.
  WriteLoose("loose.bmp", Bmp(7, 1, 1, 2, 3));
  files_.SetReadFromArchives(1);
  CDirectDrawSurface surface;
  ASSERT_EQ(loader_.LoadSurface("loose.bmp", &surface), 1);
  EXPECT_EQ(surface.Width(), 7);
}

TEST_F(PictureLoaderTest, ArchiveModeFailuresAreLoggedWithTheName) {
  // bad.bmp is in the archive but ends after four bytes, far short of a BMP header. The load
  // fails, and the log is expected to use the same not-found wording as for a name that is absent.
  WriteArchive(kSlotPictures, {{"pic.bmp", Bmp(4, 3, 10, 20, 30)}, {"bad.bmp", {'B', 'M', 0, 0}}});
  files_.SetReadFromArchives(1);
  CDirectDrawSurface surface;
  EXPECT_EQ(loader_.LoadSurface("missing.bmp", &surface), 0);
  EXPECT_FALSE(surface.HasSurface());
  EXPECT_EQ(loader_.LoadSurface("bad.bmp", &surface), 0);
  CGreyImage mask;
  EXPECT_EQ(loader_.LoadGreyImage("gone.bmp", &mask), 0);
  const std::string text = LogText();
  EXPECT_NE(text.find(u8"[×]ファイルがアーカイブファイル内に見つかりませんでした [missing.bmp]"), std::string::npos)
      << text;
  EXPECT_NE(text.find(u8"[×]ファイルがアーカイブファイル内に見つかりませんでした [bad.bmp]"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[gone.bmp]"), std::string::npos) << text;
}

TEST_F(PictureLoaderTest, FolderModeSearchesTheTreeAndLogsTheRootForSurfaces) {
  // Lies two folders down and differs in case from the name asked for; the surface must then
  // report the spelling found on disk.
  WriteLoose("pictures/bg/Deep.bmp", Bmp(3, 3, 50, 60, 70));
  files_.SetReadFromArchives(0);
  CDirectDrawSurface surface;
  ASSERT_EQ(loader_.LoadSurface("deep.BMP", &surface), 1);
  EXPECT_EQ(surface.Width(), 3);
  EXPECT_NE(surface.GetFileName().find("Deep.bmp"), std::string::npos);
  EXPECT_EQ(LogText(), "");

  // Uses the surface that still holds Deep.bmp, to show that a failed load empties it instead of
  // keeping the old picture.
  EXPECT_EQ(loader_.LoadSurface("nowhere.bmp", &surface), 0);
  EXPECT_FALSE(surface.HasSurface()) << "the old picture was released";
  std::string text = LogText();
  const size_t root = text.find(u8"[▽]検索フォルダ [");
  const size_t missing = text.find(u8"[×]ファイルが検索先から見つかりませんでした [nowhere.bmp]");
  ASSERT_NE(root, std::string::npos) << text;
  ASSERT_NE(missing, std::string::npos) << text;
  // The searched root has to be logged before the missing name.
  EXPECT_LT(root, missing);

  CDIB picture;
  EXPECT_EQ(loader_.LoadDib("nothing.bmp", &picture), 0);
  text = LogText();
  EXPECT_NE(text.find(u8"見つかりませんでした [nothing.bmp]"), std::string::npos);
  // The log still holds the earlier text, so the search starts one past the first root line; any
  // further hit could only come from LoadDib.
  EXPECT_EQ(text.find(u8"[▽]検索フォルダ", root + 1), std::string::npos) << "LoadDib logs only the missing file";
}

TEST_F(PictureLoaderTest, GreyImagesKeepTheBlueChannel) {
  // The three channels differ widely, so an average would show: the first pixel must be 7, not
  // (200 + 100 + 7) / 3 = 102.
  WriteArchive(kSlotPictures, {{"mask.bmp", Bmp(5, 2, 200, 100, 7)}});
  files_.SetReadFromArchives(1);
  CGreyImage mask;
  ASSERT_EQ(loader_.LoadGreyImage("mask.bmp", &mask), 1);
  ASSERT_EQ(mask.width, 5);
  ASSERT_EQ(mask.height, 2);
  // Mask rows follow each other without gaps, whereas the BMP pads its rows of 15 bytes to 16.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(mask.pixels[y * 5 + x], 7 + x);
}

TEST_F(PictureLoaderTest, PreloadListLoadsEveryRowAndFindsByLookupName) {
  // Shift-JIS list text (this file's narrow literals are CP932), CR LF lines, three header lines.
  const std::string list =
      "preload list\r\nfile,lookup\r\n----\r\neye_a.bmp,EyeA\r\neye_b.bmp,目パチ\r\n"
      "missing.bmp,Gone\r\n\r\neye_a.bmp,eyea\r\n";
  WriteArchive(kSlotData, {{CPreloadList::kListName, std::vector<uint8_t>(list.begin(), list.end())}});
  WriteArchive(kSlotPictures, {{"eye_a.bmp", Bmp(6, 2, 1, 1, 1, 255)}, {"eye_b.bmp", Bmp(8, 4, 2, 2, 2)}});
  files_.SetReadFromArchives(1);
  CPreloadList preload;
  // Five lines follow the headers. The blank one is skipped, but the missing picture and the
  // repeated name each keep a row, so the indices are 0 to 3.
  ASSERT_EQ(preload.Load(&files_, &loader_), 4);
  EXPECT_EQ(preload.Find("eyea"), 0) << "the first row of that name, without regard to case";
  EXPECT_EQ(preload.Find("目パチ"), 1);
  EXPECT_EQ(preload.Find("nope"), -1);
  ASSERT_NE(preload.Surface(1), nullptr);
  EXPECT_EQ(preload.Surface(1)->Width(), 8);
  EXPECT_EQ(preload.Surface(0)->HasAlpha(), 1);
  EXPECT_FALSE(preload.Surface(2)->HasSurface()) << "a missing picture leaves an empty surface";
  // One past the last row; this and -1 give a null pointer, unlike row 2, which has a surface
  // without a picture.
  EXPECT_EQ(preload.Surface(4), nullptr);
  EXPECT_EQ(preload.Surface(-1), nullptr);
  EXPECT_NE(LogText().find("[missing.bmp]"), std::string::npos);

  // A second lookup on a folder where the test has put nothing, so there is no list to find.
  CGameFiles empty(&log_);
  ASSERT_TRUE(empty.SetDataFolder(dir_.path() + "/none"));
  empty.SetupPaths(CGameFiles::kFolderLayout);
  CPictureLoader other(&empty, &log_);
  // Loading again without a list must drop the four rows from before, not keep them.
  EXPECT_EQ(preload.Load(&empty, &other), 0);
  EXPECT_EQ(preload.Count(), 0);
}

}  // namespace
