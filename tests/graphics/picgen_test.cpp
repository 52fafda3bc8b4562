// The sample game's generated pictures: every fixed name is there at a usable size, and a picture packed
// into the picture archive, loaded into a surface and saved again is the picture the generator drew.

#if FERRO_HAVE_PICGEN

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "picgen/picgen.h"
#include "platform/sjis.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "support/temp_dir.h"
#include "support_surfaces.h"

namespace {

// Checks the pictures that picgen draws from the recipe folder, at three levels. The list of names
// and sizes is held against what the screens need, without looking at pixels. A chosen few are
// then generated, packed into an archive in memory, loaded into a surface, saved as BMP and
// compared with the generator's RGBA data. The remaining tests look at single pixels of drawn
// pictures and at the error text for faulty recipes, which they write into a temporary folder.
const std::string kRecipes = std::string(FERRO_SOURCE_DIR) + "/game/pictures";

TEST(SamplePictures, EveryFixedNameExistsAtTheSizeItsScreenReads) {
  std::vector<picgen::PictureInfo> list;
  std::string error;
  ASSERT_TRUE(picgen::ListPictures(kRecipes, &list, &error)) << error;
  std::map<std::string, picgen::PictureInfo> by_name;
  for (const auto& p : list) {
    const std::string sjis = platform::Utf8ToSjis(p.name);
    // The limit counts Shift-JIS bytes, the form in which names go into the archive. A kanji takes
    // two bytes there but three in UTF-8, so measuring p.name itself would be too strict.
    EXPECT_LE(sjis.size(), 31u) << p.name << " does not fit an archive name";
    std::string lowered = p.name;
    // The cast matters: bytes of Japanese names can be negative as char, and std::tolower is
    // undefined for negative values other than EOF.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Keyed by the lowered name because the table below mixes cases, such as Backlog_BG.BMP, and
    // lookups must not depend on them.
    by_name[lowered] = p;
  }
  // One required picture with its smallest accepted size. A minimum of 1 by 1 asks only that the
  // picture exists; larger pictures also pass.
  struct Need {
    const char* name;  // UTF-8 (u8 literals below keep the Japanese names)
    int min_w, min_h;
  };
  // These strings must outlive the table, which stores only their c_str() pointers. The u8 prefix
  // keeps them UTF-8 whatever character set the compiler uses for narrow literals, so that they
  // match the names in the list.
  const std::string love_bg = u8"好感度画面_bg.bmp", love_chip = u8"好感度チップセット.bmp";
  const std::string snow1 = u8"雪.bmp", snow2 = u8"雪2.bmp", snow3 = u8"雪3.bmp";
  // clang-format off
  std::vector<Need> needs = {
      {"window.bmp", 974, 158},          {"pageicon.bmp", 192, 32},        {"select_no_active.bmp", 1, 1},
      {"select_active.bmp", 1, 1},       {"title_bg04.bmp", 1024, 768},    {"title_chip.bmp", 1, 1},
      {"save_BG.bmp", 1024, 768},        {"load_BG.bmp", 1024, 768},       {"saveloadchip.bmp", 240, 531},
      {"com_pageicon.bmp", 1, 1},        {"settings_BG.bmp", 1024, 768},   {"SETTINGS_chip.bmp", 488, 391},
      {"subwindow_chip.bmp", 1013, 208}, {"Backlog_BG.BMP", 1024, 768},    {"Backlog_chip.bmp", 72, 174},
      {"Dialog_yesno.bmp", 256, 96},     {"Dialog_a.BMP", 272, 128},       {"Dialog_b.BMP", 272, 128},
      {"Dialog_c.BMP", 272, 128},        {"Dialog_d.BMP", 272, 128},       {"Dialog_e.BMP", 272, 128},
      {"Dialog_f.BMP", 272, 128},        {"album_faceicon.bmp", 280, 56},  {"album_pageicon.bmp", 1, 1},
      {"function_chip.bmp", 1, 1},       {"album_thumb.bmp", 512, 3915 + 9 * 96}, {"GALLERY_BG.bmp", 1024, 768},
      {"scene_page01.bmp", 1024, 768},   {"scene_page02.bmp", 1024, 768},  {"scene_page03.bmp", 1024, 768},
      {"scene_thumb.bmp", 800, 675 + 6 * 100}, {"bgm_BG.bmp", 1024, 768},  {"bgm_chip.bmp", 1, 1},
      {"item_main01.bmp", 328, 214},     {"treasure_sum.bmp", 430, 2280},  {"system01fullcomp.bmp", 1024, 768},
      {"Flow_BGa.bmp", 1024, 768},       {"Flow_BGe.bmp", 1024, 768},      {"Flow_prologue_line.bmp", 1, 1},
      {"Flow_camp_line.bmp", 1, 1},      {"Flow_Escape_line.bmp", 1, 1},   {"Flow_Survival01_line.bmp", 1, 1},
      {"Flow_Survival02_line.bmp", 1, 1}, {"Flow_icon.bmp", 1, 1},         {"Flow_button.bmp", 1, 1},
      {love_bg.c_str(), 1024, 768},      {love_chip.c_str(), 512, 608},    {"sys_trtbg.bmp", 1024, 768},
      {"tarot_r99.bmp", 1, 1},           {"tarot_s99.bmp", 1, 1},          {"tarot_r00.bmp", 1, 1},
      {"tarot_s21.bmp", 1, 1},           {snow1.c_str(), 1, 1},            {snow2.c_str(), 1, 1},
      {snow3.c_str(), 1, 1},             {"chaha00.bmp", 480, 64},         {"chaha01.bmp", 640, 80},
      {"chaha02.bmp", 896, 48},
  };
  // clang-format on
  for (const Need& n : needs) {
    std::string lowered = n.name;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = by_name.find(lowered);
    // Has to be an ASSERT: the lines after it dereference the iterator. The first missing name
    // therefore ends the test.
    ASSERT_NE(it, by_name.end()) << "missing " << n.name;
    EXPECT_GE(it->second.width, n.min_w) << n.name;
    EXPECT_GE(it->second.height, n.min_h) << n.name;
    // Every fixed name ends in .bmp, so it must be a BMP.
    EXPECT_NE(it->second.format, "png") << n.name;
  }
  // These names are already in lower case, so they can be looked up in the map directly.
  for (const char* page : {"album_akane01.bmp", "album_tsubame02.bmp", "album_other03.bmp"}) {
    EXPECT_TRUE(by_name.count(page)) << page;
  }
}

// The picture as the generator drew it (colours as stored, alpha as the runtime will see it).
void ExpectSameAsDrawn(const picgen::GeneratedPicture& p, const CDirectDrawSurface& surface, const CDIB& saved,
                       const std::string& format) {
  // Sizes come first because the loops index the saved rows by the generator's size. A failed
  // ASSERT leaves only this helper, so the calling test goes on with its next picture.
  ASSERT_EQ(saved.Width(), p.width) << p.name;
  ASSERT_EQ(saved.Height(), p.height) << p.name;
  // A plain 24-bit BMP carries no alpha: the surface must then report none, and its alpha plane
  // must read 0 whatever the generator drew.
  const bool has_alpha = format == "bmp32" || format == "bmp24a" || format == "png";
  EXPECT_EQ(surface.HasAlpha(), has_alpha ? 1 : 0) << p.name;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Generated pixels are RGBA, row after row without padding: in a picture 4 wide, pixel (1,
      // 2) starts at (2 * 4 + 1) * 4 = 36.
      const uint8_t* want = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
      // The saved picture has three bytes a pixel in the order blue, green, red, hence the crossed
      // indices below.
      const uint8_t* got = saved.Row(y) + x * 3;
      ASSERT_EQ(got[2], want[0]) << p.name << " red at " << x << "," << y;
      ASSERT_EQ(got[1], want[1]) << p.name << " green at " << x << "," << y;
      ASSERT_EQ(got[0], want[2]) << p.name << " blue at " << x << "," << y;
      ASSERT_EQ(surface.AlphaRow(y)[x], has_alpha ? want[3] : 0) << p.name << " alpha at " << x << "," << y;
    }
}

TEST(SamplePictures, PicturesFromTheArchiveSaveAsTheGeneratorDrewThem) {
  // A mix of character pictures, a PNG, a Japanese name and interface parts. The names must match
  // the recipes exactly, including case, since the filter compares them as they are.
  const std::set<std::string> chosen = {"ch_akane.bmp", "ch_shizuku.bmp", "ch_hinata.png",   "ch_akane_key.bmp",
                                        "window.bmp",   u8"雪2.bmp",      "Dialog_yesno.bmp"};
  std::vector<picgen::GeneratedPicture> pictures;
  std::vector<picgen::PictureInfo> list;
  std::string error;
  ASSERT_TRUE(picgen::GeneratePictureSet(kRecipes, &pictures, &error, [&](const std::string& name) {
    return chosen.count(name) != 0;
  })) << error;
  ASSERT_TRUE(picgen::ListPictures(kRecipes, &list, &error)) << error;
  // The filter silently skips a name that no recipe has, so only this count shows that one of the
  // chosen names is gone.
  ASSERT_EQ(pictures.size(), chosen.size());
  std::map<std::string, std::string> formats;
  // Covers the whole list, not just the chosen pictures; the format decides later whether alpha is
  // expected.
  for (const auto& info : list) formats[info.name] = info.format;

  CArchiveWriter writer("brask", true);
  for (const auto& p : pictures) ASSERT_TRUE(writer.Add(platform::Utf8ToSjis(p.name), p.file, &error)) << error;
  std::vector<uint8_t> image;
  ASSERT_TRUE(writer.Build(&image, &error)) << error;
  CArchive gra;
  // Must be the key given to the writer above, and it is set before the image is loaded.
  gra.SetKey("brask");
  ASSERT_TRUE(gra.LoadFromMemory(std::move(image), &error)) << error;

  testing_support::TempDir dir;
  // Eight bits a channel let the colours be compared exactly; a 16-bit format would lose their low
  // bits. The object stays in scope until all pictures are done.
  testsupport::ScopedDisplayFormat format(8888);
  for (const auto& p : pictures) {
    CDirectDrawSurface surface;
    ASSERT_EQ(surface.LoadImage(platform::Utf8ToSjis(p.name), &gra), 0) << p.name;
    // The same file is overwritten for each picture, so it has to be read back within the same
    // pass.
    const std::string path = dir.File("saved.bmp");
    ASSERT_EQ(surface.SaveBmp(path), 0);
    CDIB saved;
    ASSERT_EQ(saved.ReadFile(path), 0);
    // Colours are checked in the saved file, but alpha in the surface, as the saved picture is
    // read with three bytes a pixel.
    ExpectSameAsDrawn(p, surface, saved, formats[p.name]);
  }
}

TEST(SamplePictures, WindowFrameCarriesTheTintKeysAndCharactersHaveSoftEdges) {
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  ASSERT_TRUE(picgen::GeneratePictureSet(kRecipes, &pictures, &error, [](const std::string& name) {
    return name == "window.bmp" || name == "ch_tsubame.bmp" || name == "title_chip.bmp";
  })) << error;
  ASSERT_EQ(pictures.size(), 3u);
  for (const auto& p : pictures) {
    // Does no range check: the coordinates below rely on the pictures being large enough, as (500,
    // 100) is within the 974 by 158 required of window.bmp.
    auto at = [&](int x, int y) { return p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4; };
    if (p.name == "window.bmp") {
      // A point inside the frame, pure magenta; the corner and the gaps of title_chip.bmp use pure
      // green instead.
      const uint8_t* body = at(500, 100);
      EXPECT_EQ(body[0], 255);
      EXPECT_EQ(body[1], 0);
      EXPECT_EQ(body[2], 255);
      EXPECT_EQ(body[3], 93) << "the alpha the opacity setting replaces";
      const uint8_t* corner = at(0, 0);
      EXPECT_EQ(corner[1], 255);
      EXPECT_EQ(corner[3], 0) << "outside the rounded corner: transparent and pure green";
    } else if (p.name == "title_chip.bmp") {
      const uint8_t* gap = at(3, 2);
      EXPECT_EQ(gap[0], 0);
      EXPECT_EQ(gap[1], 255);
      EXPECT_EQ(gap[2], 0);
    } else {
      int soft = 0;
      // Starts at 3 and steps by 4 to visit only alpha bytes, counting those neither fully clear
      // nor fully opaque. A hard-edged figure would count 0.
      for (size_t k = 3; k < p.rgba.size(); k += 4) soft += p.rgba[k] > 0 && p.rgba[k] < 255;
      EXPECT_GT(soft, 500) << "antialiased, feathered outline";
    }
  }
}

TEST(SamplePictures, JapaneseLabelsAreSmoothAndCentredAndOnlyShiftJisIsDrawn) {
  testing_support::TempDir dir;
  testing_support::WriteFileText(dir.File("palette.txt"), "ink #101010\n");
  testing_support::WriteFileText(
      dir.File("a.pic"),
      std::string("picture x.bmp 120 24 bmp32\n  clear 0 0 120 24\n  cjtext 60 4 16 ink ") + u8"序章の道" + "\nend\n");
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  ASSERT_TRUE(picgen::GeneratePictureSet(dir.path(), &pictures, &error)) << error;
  ASSERT_EQ(pictures.size(), 1u);
  const picgen::GeneratedPicture& p = pictures[0];
  int solid = 0, soft = 0, left = p.width, right = -1, top = p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t a = p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + 3];
      if (a == 0) continue;
      (a == 255 ? solid : soft) += 1;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
    }
  EXPECT_GT(solid, 40);
  EXPECT_GT(soft, 40) << "smoothed edges";
  // Four characters of 16 pixels, centred on 60 and below the top given.
  EXPECT_NEAR((left + right) / 2.0, 60.0, 3.0);
  EXPECT_GE(right - left, 56);
  EXPECT_LE(right - left, 64);
  EXPECT_GE(top, 4);
  testing_support::WriteFileText(dir.File("a.pic"),
                                 std::string("picture x.bmp 8 8 bmp32\n  jtext 0 0 16 ink ") + u8"\u2603" + "\nend\n");
  EXPECT_FALSE(picgen::GeneratePictureSet(dir.path(), &pictures, &error));
  EXPECT_NE(error.find("Shift-JIS"), std::string::npos) << error;
}

TEST(SamplePictures, RecipeErrorsNameTheFileAndLine) {
  testing_support::TempDir dir;
  testing_support::WriteFileText(dir.File("palette.txt"), "ink #101010\n");
  testing_support::WriteFileText(dir.File("a.pic"), "picture x.bmp 4 4 bmp32\n  fill ink\n  wobble 1 2\nend\n");
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  EXPECT_FALSE(picgen::GeneratePictureSet(dir.path(), &pictures, &error));
  EXPECT_EQ(error, "a.pic:3: unknown command wobble");
  testing_support::WriteFileText(dir.File("a.pic"),
                                 "picture x.bmp 4 4 bmp32\n  fill nocolour\nend\n"
                                 "picture X.BMP 4 4 bmp24\nend\n");
  EXPECT_FALSE(picgen::GeneratePictureSet(dir.path(), &pictures, &error));
  EXPECT_EQ(error, "a.pic:2: fill: not a colour: nocolour");
  testing_support::WriteFileText(dir.File("a.pic"), "picture x.bmp 4 4 bmp32\nend\npicture X.BMP 4 4 bmp24\nend\n");
  EXPECT_FALSE(picgen::GeneratePictureSet(dir.path(), &pictures, &error));
  EXPECT_EQ(error, "a.pic:3: a second picture named X.BMP (the first is made at a.pic:1)");
  // Across recipe files, which are read in name order.
  testing_support::WriteFileText(dir.File("a.pic"), "picture x.bmp 4 4 bmp32\nend\n");
  testing_support::WriteFileText(dir.File("b.pic"), "\npicture X.bmp 4 4 bmp32\nend\n");
  EXPECT_FALSE(picgen::GeneratePictureSet(dir.path(), &pictures, &error));
  EXPECT_EQ(error, "b.pic:2: a second picture named X.bmp (the first is made at a.pic:1)");
}

}  // namespace

#endif
