// The image-object table: composition against a plain per-pixel model, draw order, effects, frame lists,
// eye animations, timed changes frame by frame, the cached composite, the letterbox and the saved records.

#include "presentation/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/effects_reference.h"
#include "graphics/reference.h"
#include "graphics/support_surfaces.h"
#include "scene_fixture.h"

namespace {

using presentation::CScene;
using presentation::ImageSlot;
using scenetest::Rgb;

// Adds to the fixture three pictures with computable pixels and small helpers. The composition and
// rotation tests draw the same picture twice, once through the scene and once through the
// reference model, and compare whole surfaces, so both sides must load the same files and start
// from equal screens.
class Scene : public scenetest::SceneFixture {
 protected:
  void WritePictures() {
    // No alpha function is passed for the background, and the model accordingly copies it instead
    // of blending it. The colour factors keep each channel in a byte for 64 x 80 pixels: 63 * 4 =
    // 252, 79 * 3 = 237, 90 + 63 = 153.
    Write("bg.bmp", testsupport::Bmp24(64, 80, [](int x, int y) {
            return Rgb{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 3), static_cast<uint8_t>(90 + x)};
          }));
    // A sprite with a soft edge: alpha rises from 0 at the left to 255 at the right.
    Write("sprite.bmp", testsupport::Bmp24(
                            24, 20,
                            [](int x, int y) {
                              return Rgb{200, static_cast<uint8_t>(10 * y), static_cast<uint8_t>(x * 9)};
                            },
                            [](int x, int) { return static_cast<uint8_t>(x * 11); }));
    // Opaque, with red following x and green following y, so that a turn in the wrong direction or
    // a mirrored result cannot match by chance.
    Write("square.bmp", testsupport::Bmp24(
                            16, 16,
                            [](int x, int y) {
                              return Rgb{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 77};
                            },
                            [](int, int) { return uint8_t{255}; }));
  }
  // Loads a new copy at each call, because the model's effects change the pixels they work on. The
  // check is an EXPECT since ASSERT macros cannot be used in a function that returns a value.
  std::unique_ptr<CDirectDrawSurface> Picture(const std::string& name) {
    auto s = std::make_unique<CDirectDrawSurface>();
    EXPECT_EQ(pictures_.LoadSurface(name, s.get()), 1);
    return s;
  }
  std::unique_ptr<CDirectDrawSurface> Screen() {
    auto s = std::make_unique<CDirectDrawSurface>();
    s->Create(CScene::kWidth, CScene::kHeight);
    return s;
  }
  // Each ComposeFrame is one step of the timed changes, so n counts animation frames and not just
  // repeated draws.
  void Frames(CDirectDrawSurface* target, int n) {
    for (int i = 0; i < n; ++i) scene_->ComposeFrame(target);
  }
};

// The scene is set up through its commands, while the expected picture is built by hand in the
// resulting draw order: slot 0, the bars, slot 2, slot 1, slot 3. Effects are applied to a
// sprite's own pixels first, then the result is blended.
TEST_F(Scene, ComposesLikeThePerPixelModelIn8888And565) {
  WritePictures();
  for (int format : {graphics::kFormat8888, graphics::kFormat565}) {
    testsupport::ScopedDisplayFormat display(format);
    scene_->Create(4);
    scene_->Load(0, "bg.bmp");
    scene_->Load(1, "sprite.bmp");
    scene_->SetPosition(1, 30, 50);  // partly above the top bar, partly on it
    scene_->SetTint(1, 200, 100, 50, 128);
    scene_->Load(2, "sprite.bmp");
    scene_->SetPosition(2, 40, 56);
    scene_->SetMono(2, true);
    // The two sprites must overlap for the order to show. Slot 1 covers x 30 to 53 and y 50 to 69,
    // slot 2 covers x 40 to 63 and y 56 to 75, so both have pixels in x 40 to 53, y 56 to 69.
    scene_->SetPriority(2, 1);  // slot 2 now draws before slot 1
    scene_->Load(3, "sprite.bmp");
    scene_->SetPosition(3, 100, 200);
    scene_->SetRate(3, 150);
    scene_->SetLetterbox(true, true);
    auto target = Screen();
    // Composes directly, without the cache that ComposeFrame may show instead, so no BeginUpdate
    // is needed.
    scene_->ComposeObjects(target.get());

    ref::Pixels expected = ref::Snapshot(*Screen());
    // Asked for inside the loop, under the current display format, and handed to the model so that
    // both sides blend by the same method.
    const bool grouped = graphics::UseGroupedBlend();
    ref::Apply(&expected, ref::Snapshot(*Picture("bg.bmp")), {0, 0, 64, 80, 0, 0}, ref::Op::Copy, grouped);
    const uint32_t black = 0;
    // The bars take rows 0 to 59 and 616 to 767. They are stored after the background and before
    // the sprites: of the 80 background rows only 60 to 79 stay visible, while the sprite at y 50
    // lies over the edge of the top bar.
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x)
        if (y < 60 || y >= 768 - 152) ref::Store(expected.At(x, y), expected.bytes, black);
    ref::Pixels mono = ref::Snapshot(*Picture("sprite.bmp"));
    eref::Mono(&mono);
    ref::Apply(&expected, mono, {40, 56, 24, 20, 0, 0}, ref::Op::Alpha, grouped);
    ref::Pixels tinted = ref::Snapshot(*Picture("sprite.bmp"));
    // The model takes the tint's strength first, then red, green and blue; SetTint takes the
    // strength last.
    eref::TintRect(&tinted, 0, 0, 24, 20, 128, 200, 100, 50);
    ref::Apply(&expected, tinted, {30, 50, 24, 20, 0, 0}, ref::Op::Alpha, grouped);
    const ref::Pixels sprite = ref::Snapshot(*Picture("sprite.bmp"));
    // The rate is a percentage and the plan wants it in 1024ths: 150 * 1024 / 100 = 1536, one and
    // a half times the size.
    eref::Zoom(&expected, 100, 200, sprite, eref::ZoomBltPlan(sprite, 150 * 1024 / 100), 0);
    EXPECT_EQ(eref::Diff(expected, *target), "") << "format " << format;
  }
}

TEST_F(Scene, ARotationBy90DegreesOfASquareMatchesTheModel) {
  WritePictures();
  for (int format : {graphics::kFormat8888, graphics::kFormat565}) {
    testsupport::ScopedDisplayFormat display(format);
    scene_->Create(1);
    scene_->Load(0, "square.bmp");
    scene_->SetPosition(0, 300, 200);
    // Clockwise, 0.01 degrees per frame from a start angle of 90 (the amplitude): the first draw advances
    // to 90.01, whose angle index is still 256.
    scene_->SetRotation(0, {presentation::kRotateRight, 0.01, 90, -1024, -1024, false});
    auto target = Screen();
    scene_->ComposeObjects(target.get());
    ref::Pixels expected = ref::Snapshot(*Screen());
    // The index 256 fits a circle of 1024 steps: 90 * 1024 / 360 = 256, and 90.01 gives 256.03,
    // which truncates to the same step. The pivot (8, 8) is the middle of the 16 x 16 square,
    // which the scene must arrive at from the two -1024 arguments.
    eref::Rotate(&expected, 300, 200, ref::Snapshot(*Picture("square.bmp")), 0, 0, 16, 16, 256, 1024, 8, 8,
                 eref::BoxHalf(8), eref::RotateMode::Alpha, nullptr);
    EXPECT_EQ(eref::Diff(expected, *target), "") << "format " << format;
  }
}

// The first composition still shows the start value, so a change of 4 frames needs 5 compositions.
// The move is at 25 * frame, reaches 100 at frame 4, and its active flag drops in that same frame.
TEST_F(Scene, MovesFadesAndShakesReachTheirEndOnFrameNPlusOne) {
  WritePictures();
  scene_->Create(3);
  scene_->Load(0, "square.bmp");
  scene_->Load(1, "square.bmp");
  scene_->Load(2, "square.bmp");
  auto target = Screen();
  scene_->StartMove(0, 4, 100, -40, presentation::kLinear, presentation::kLinear);
  scene_->StartFade(1, 4, false);
  EXPECT_EQ(scene_->Slot(1)->visible, 0);  // at once
  randoms_ = {7, 2, 3, 5};
  scene_->StartShake(2, 4, 10, 10);
  const int xs[] = {0, 25, 50, 75, 100, 100};
  // The steps are 255 * frame / 4 with the fraction cut off: 255 - 63 = 192, 255 - 127 = 128, 255
  // - 191 = 64.
  const int alphas[] = {255, 192, 128, 64, 0, 0};
  for (int frame = 0; frame < 6; ++frame) {
    scene_->ComposeFrame(target.get());
    EXPECT_EQ(scene_->Slot(0)->x, xs[frame]) << frame;
    EXPECT_EQ(scene_->Slot(1)->alpha, alphas[frame]) << frame;
    EXPECT_EQ(scene_->Slot(0)->move.active, frame < 4 ? 1 : 0) << frame;
    EXPECT_EQ(scene_->Slot(1)->fade.active, frame < 4 ? 1 : 0) << frame;
    // A shake rests at zero on even frames and from frame 4 on, so only frames 1 and 3 may be
    // displaced. Their offsets depend on the random numbers and are checked in the second run
    // below.
    if (frame % 2 == 0 || frame >= 4) {
      EXPECT_EQ(scene_->Slot(2)->shake_x, 0) << frame;
      EXPECT_EQ(scene_->Slot(2)->shake_y, 0) << frame;
    }
  }
  // Step 1 drew 10 - 7 % 10 = 3 with the sign of 2 (even: negative), then 10 - 3 % 10 = 7, sign 5 (odd).
  randoms_ = {7, 2, 3, 5};
  // Rewinds the sequence, so that the second shake begins with 7 however many numbers the first
  // one used.
  random_at_ = 0;
  scene_->StartShake(2, 4, 10, 10);
  // With the flag raised by hand, the last check of this test shows that composing frames clears
  // it once the shake is over.
  scene_->SetAnimating(true);
  // The first frame is the resting step 0, the second is step 1 with its offsets.
  Frames(target.get(), 2);
  EXPECT_EQ(scene_->Slot(2)->shake_x, -3);
  EXPECT_EQ(scene_->Slot(2)->shake_y, 7);
  Frames(target.get(), 5);
  EXPECT_FALSE(scene_->Animating());
}

// Besides the curves this covers a range of 4000000000 between start and end, more than a 32-bit
// int holds; the halfway point must still come out as 0.
TEST(Interpolation, EasingsFollowTheirFormulas) {
  using presentation::Interpolate;
  // The expected values follow from t = a / 30. Ease-in is 300 * t * t: 75 at t = 0.5, 3 at 0.1,
  // and 280.33 cut to 280 at a = 29. Ease-out is 300 * (1 - (1 - t) * (1 - t)): 225 at 0.5 and 57
  // at 0.1.
  struct Case {
    int easing, a, expected;
  };
  // 0 -> 300 over 30 frames.
  const Case cases[] = {{presentation::kLinear, 15, 150},  {presentation::kEaseIn, 15, 75},
                        {presentation::kEaseOut, 15, 225}, {presentation::kEaseIn, 3, 3},
                        {presentation::kEaseOut, 3, 57},   {presentation::kEaseIn, 29, 280}};
  for (const Case& c : cases) EXPECT_EQ(Interpolate(c.a, 30, 0, 300, c.easing), c.expected) << c.easing << " " << c.a;
  // Huge coordinates do not overflow.
  EXPECT_EQ(Interpolate(1, 2, -2000000000, 2000000000, presentation::kLinear), 0);
}

TEST_F(Scene, AnIdleSceneShowsTheCacheUntilTheNextUpdate) {
  WritePictures();
  scene_->Create(2);
  auto target = Screen();
  // Composes once while the scene is empty, so the picture that later frames repeat is the black
  // one.
  scene_->ComposeFrame(target.get());
  // Nothing shown: black.
  ref::Pixels black = ref::Snapshot(*target);
  scene_->Load(0, "bg.bmp");
  scene_->ComposeFrame(target.get());
  EXPECT_EQ(eref::Diff(black, *target), "") << "commands change the screen only at the next update";
  // Makes the next ComposeFrame build a new composite. The one shown until then stays available as
  // PreviousScene, which is still black at the end of this test.
  scene_->BeginUpdate();
  scene_->ComposeFrame(target.get());
  auto direct = Screen();
  scene_->ComposeObjects(direct.get());
  EXPECT_EQ(eref::Diff(ref::Snapshot(*direct), *target), "");
  EXPECT_EQ(eref::Diff(black, scene_->PreviousScene()), "");
}

TEST_F(Scene, FinishingEveryChangeAtOnceLeavesARotationTurning) {
  WritePictures();
  scene_->Create(2);
  scene_->Load(0, "square.bmp");
  scene_->Load(1, "square.bmp");
  scene_->SetRotation(0, {presentation::kRotateRight, 2.0, 0, -1024, -1024, false});
  scene_->StartMove(1, 30, 200, 100, presentation::kLinear, presentation::kLinear);
  auto target = Screen();
  // One frame puts the move under way, so that FinishAll has to jump from its middle to x = 200.
  scene_->ComposeFrame(target.get());
  EXPECT_TRUE(scene_->FinishAll());
  EXPECT_EQ(scene_->Slot(1)->x, 200);
  EXPECT_TRUE(scene_->Animating());
  // Read after FinishAll, so the next check measures exactly one frame of turning at 2 degrees.
  const double angle = scene_->Slot(0)->rotation.angle;
  scene_->ComposeFrame(target.get());
  EXPECT_DOUBLE_EQ(scene_->Slot(0)->rotation.angle, angle + 2.0);
  // Without a rotation the flag is cleared.
  scene_->SetRotation(0, {presentation::kRotateOff, 0, 0, 0, 0, true});
  scene_->StartMove(1, 30, 0, 0, presentation::kLinear, presentation::kLinear);
  EXPECT_TRUE(scene_->FinishAll());
  EXPECT_FALSE(scene_->Animating());
}

TEST_F(Scene, TheLetterboxFadesInOver26CompositionsAndThenStandsStill) {
  WritePictures();
  scene_->Create(2);
  scene_->Load(0, "bg.bmp");
  scene_->Load(1, "sprite.bmp");
  // Rows 700 to 719 lie inside the bottom bar, which starts at row 616, so the sprite is drawn
  // over the bar and its later move to row 690 is visible.
  scene_->SetPosition(1, 10, 700);
  auto target = Screen();
  scene_->SetLetterbox(true, false);
  for (int i = 1; i <= 26; ++i) {
    scene_->ComposeFrame(target.get());
    // The level rises by 10 per composition: 250 after 25, and the 26th would give 260, which is
    // capped at 255.
    EXPECT_EQ(scene_->LetterboxLevel(), std::min(255, 10 * i));
  }
  // Standing bars keep the scene live: an object command shows at the next frame, and equals a full
  // composition.
  scene_->SetPosition(1, 12, 690);
  // No BeginUpdate comes before this frame, unlike in the idle scene, where a command stays unseen
  // without one.
  scene_->ComposeFrame(target.get());
  auto direct = Screen();
  scene_->ComposeObjects(direct.get());
  EXPECT_EQ(eref::Diff(ref::Snapshot(*direct), *target), "");
  scene_->ComposeFrame(target.get());
  EXPECT_EQ(eref::Diff(ref::Snapshot(*direct), *target), "");
  // The second argument skips the fade: the level is 0 at once, without another composition.
  scene_->SetLetterbox(false, true);
  EXPECT_EQ(scene_->LetterboxLevel(), 0);
}

// Setting a priority swaps two slots instead of shifting the rest. Slot 0 goes to place 3 and slot
// 3 takes its place 0, giving 3, 1, 2, 0. With four slots the valid places are 0 to 3, and a
// refused value leaves the order as it was.
TEST_F(Scene, PrioritiesStayAPermutation) {
  scene_->Create(4);
  EXPECT_TRUE(scene_->SetPriority(0, 3));
  EXPECT_EQ(scene_->Order(), (std::vector<int>{3, 1, 2, 0}));
  EXPECT_TRUE(scene_->SetPriority(1, 0));
  EXPECT_EQ(scene_->Order(), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_FALSE(scene_->SetPriority(2, 4));
  EXPECT_FALSE(scene_->SetPriority(2, -1));
  EXPECT_EQ(scene_->Order(), (std::vector<int>{1, 3, 2, 0}));
  scene_->ResetAll();
  EXPECT_EQ(scene_->Order(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Scene, PlacementAndEffectsFollowTheLoads) {
  WritePictures();
  scene_->Create(2);
  scene_->Load(1, "sprite.bmp");
  // The 24-pixel sprite is centred on a quarter, a half and three quarters of the 1024-pixel
  // width: 256 - 12 = 244, 512 - 12 = 500, 768 - 12 = 756. Its y puts it on the bottom edge: 768 -
  // 20 = 748.
  const std::pair<presentation::PlaceKeyword, int> keywords[] = {
      {presentation::kPlaceLeft, 244}, {presentation::kPlaceCentre, 500}, {presentation::kPlaceRight, 756}};
  for (const auto& [keyword, x] : keywords) {
    scene_->PositionByKeyword(1, keyword);
    EXPECT_EQ(scene_->Slot(1)->x, x);
    EXPECT_EQ(scene_->Slot(1)->y, 748);
  }
  // Mono survives a new load and a reset; the tint does not.
  scene_->SetMono(1, true);
  // Negative colour components are stored as 0; the strength is kept as given.
  scene_->SetTint(1, -1, -1, -1, 128);
  EXPECT_EQ(scene_->Slot(1)->effect.tint_a, 128);
  EXPECT_EQ(scene_->Slot(1)->effect.tint_r, 0);
  // The load also puts the object back at x = 0. The effect stays active because mono alone is
  // enough to need it.
  scene_->Load(1, "square.bmp");
  EXPECT_EQ(scene_->Slot(1)->effect.mono, 1);
  EXPECT_EQ(scene_->Slot(1)->effect.tint_a, 0);
  EXPECT_EQ(scene_->Slot(1)->effect_active, 1);
  EXPECT_EQ(scene_->Slot(1)->x, 0);
  scene_->SetMono(1, false);
  // With mono off, the tint is the only effect left, so clearing it must also clear effect_active.
  scene_->SetTint(1, 10, 20, 30, 40);
  scene_->ClearTint(1);
  EXPECT_EQ(scene_->Slot(1)->effect_active, 0);
}

TEST_F(Scene, APartsOverlayIsBakedIntoTheEffectSurface) {
  WritePictures();
  Write("blush.bmp", testsupport::Bmp24(
                         4, 4,
                         [](int, int) {
                           return Rgb{255, 0, 0};
                         },
                         [](int, int) { return uint8_t{255}; }));
  WriteText("省略.csv",
            "alias,memo,image,parts,x,y\r\nplain,,square.bmp,,0,0\r\nblush,,square.bmp,blush.bmp,2,3\r\n\r\nlost,,bg."
            "bmp,,0,0\r\n");
  // Reading ends at the blank line: plain and blush count, and the row for lost behind it is not
  // found by LoadAlias.
  EXPECT_EQ(scene_->LoadAliasTable(), 2);
  scene_->Create(1);
  EXPECT_FALSE(scene_->LoadAlias(0, "lost"));
  ASSERT_TRUE(scene_->LoadAlias(0, "blush"));
  EXPECT_EQ(scene_->Slot(0)->effect.parts_file, "blush.bmp");
  auto target = Screen();
  scene_->ComposeObjects(target.get());
  ref::Pixels got = ref::Snapshot(*target);
  // The object stands at (0, 0), so the 4 x 4 red part placed at (2, 3) begins at that screen
  // pixel. The pixel to its left still has the square's own colour, which is not red.
  EXPECT_EQ(ref::Load(got.At(2, 3), got.bytes) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(ref::Load(got.At(1, 3), got.bytes) & 0xFFFFFF, 0xFF0000u);
  scene_->ClearParts(0);
  EXPECT_EQ(scene_->Slot(0)->effect_active, 0);
}

TEST_F(Scene, FrameListsShareOnePositionAndReportBrokenLines) {
  Write("f0.bmp", testsupport::Bmp24(2, 2, [](int, int) { return Rgb{10, 0, 0}; }));
  Write("f1.bmp", testsupport::Bmp24(2, 2, [](int, int) { return Rgb{20, 0, 0}; }));
  Write("f2.bmp", testsupport::Bmp24(2, 2, [](int, int) { return Rgb{30, 0, 0}; }));
  WriteText("walk.csv", "no,hold,file\r\n0,2,f0.bmp\r\n1,1,f1.bmp\r\n2,broken\r\n3,1,f2.bmp\r\n");
  scene_->Create(1);
  ASSERT_TRUE(scene_->Load(0, "walk.csv"));
  // The line without a file name is reported under the list's name but does not fail the load; the
  // three good lines become the frames.
  EXPECT_NE(EngineLog().GetLatest().find("walk.csv"), std::string::npos);
  EXPECT_EQ(scene_->Slot(0)->surface->frames.size(), 3u);
  EXPECT_EQ(scene_->Slot(0)->draw_mode, 1);
  EXPECT_TRUE(scene_->Animating());
  auto target = Screen();
  // Hold 2, 1, 1: draws show f0, f1 (advanced on the second draw), f2, f0, f0, ...
  const uint32_t reds[] = {10, 20, 30, 10, 10, 20};
  for (uint32_t red : reds) {
    scene_->ComposeFrame(target.get());
    ref::Pixels got = ref::Snapshot(*target);
    EXPECT_EQ(ref::Load(got.At(0, 0), got.bytes) >> 16 & 0xFF, red);
  }
  // A list with broken lines only leaves the object empty.
  WriteText("empty.csv", "header\r\nnothing\r\n");
  // Loading over the walking list must drop its three frames, so neither the frame count nor the
  // draw mode of the old list survives.
  scene_->Load(0, "empty.csv");
  EXPECT_EQ(scene_->Slot(0)->surface->frames_loaded, 0);
  EXPECT_EQ(scene_->Slot(0)->draw_mode, 0);
}

TEST_F(Scene, EyeAnimationsBlinkEvenWhenTheirObjectIsHidden) {
  // Three panels of 4 pixels with reds 50, 100 and 150, so one pixel's red tells which part of the
  // sheet was drawn.
  Write("eyes.bmp", testsupport::Bmp24(
                        12, 4,
                        [](int x, int) {
                          return Rgb{static_cast<uint8_t>(x < 4 ? 50 : x < 8 ? 100 : 150), 0, 0};
                        },
                        [](int, int) { return uint8_t{255}; }));
  Write("eye.dat",
        scenetest::EyeFile({{0, 0, 4, 4, 1}, {4, 0, 4, 4, 0}, {0, 0, 0, 0, 0}, {8, 0, 4, 4, 0}}, 1, "eyes.bmp", 0));
  // Far shorter than the 1392 bytes that EyeFile builds, so it is refused and logged. The file
  // without frames below is accepted, but logged as well.
  Write("short.dat", std::vector<uint8_t>(100, 0));
  Write("none.dat", scenetest::EyeFile({}, 0, "eyes.bmp", 0));
  randoms_ = {1};  // never the 1-in-100 restart
  scene_->Create(2);
  EXPECT_FALSE(scene_->LoadEye(0, "short.dat", 0, 0));
  EXPECT_NE(EngineLog().GetLatest().find("short.dat"), std::string::npos);
  EXPECT_TRUE(scene_->LoadEye(0, "none.dat", 0, 0));
  EXPECT_NE(EngineLog().GetLatest().find("none.dat"), std::string::npos);
  auto target = Screen();
  // With no usable entry at all, the search for the next frame must still come to an end.
  scene_->EyePass(target.get());  // draws nothing, loops, no crash
  ASSERT_TRUE(scene_->LoadEye(1, "eye.dat", 5, 6));
  // Nothing was loaded into slot 1 itself, so what the next passes draw comes from the eye
  // animation alone.
  EXPECT_EQ(scene_->Slot(1)->visible, 0);
  // Frame 0 holds for two draws (hold 1), frame 1 for one, the empty entry is skipped, frame 3 for one;
  // after one counted loop (limit 1) the second pass ends the animation.
  const uint32_t reds[] = {50, 50, 100, 150, 50, 50, 100, 150};
  for (uint32_t red : reds) {
    // Clearing before each pass keeps a red left by the previous draw from passing as a new one.
    target->Clear(0, 0, 0);
    scene_->EyePass(target.get());
    ref::Pixels got = ref::Snapshot(*target);
    EXPECT_EQ(ref::Load(got.At(5, 6), got.bytes) >> 16 & 0xFF, red);
  }
  // One pass takes 2 + 1 + 1 = 4 draws, so the eight draws are two passes and the animation has
  // just ended. The eye data stays with the slot until RemoveEye, which therefore still succeeds.
  EXPECT_EQ(scene_->Slot(1)->surface->eye.active, 0);
  EXPECT_TRUE(scene_->RemoveEye(1));
  EXPECT_EQ(scene_->Slot(1)->surface->eye_block.active, 0);
}

// Gives one slot a tint, a negative, parts, a rate, a priority, an eye animation and a rotation
// together, then saves it, reads it into another scene and saves again. Comparing the two records
// catches a field that is written but not restored.
TEST_F(Scene, SlotRecordsRoundTripByteForByte) {
  WritePictures();
  Write("eyes.bmp", testsupport::Bmp24(
                        4, 4,
                        [](int, int) {
                          return Rgb{1, 2, 3};
                        },
                        [](int, int) { return uint8_t{255}; }));
  Write("eye.dat", scenetest::EyeFile({{0, 0, 4, 4, 3}}, 0, "eyes.bmp", 0));
  scene_->Create(3);
  scene_->Load(1, "sprite.bmp");
  scene_->SetPosition(1, -12, 345);
  scene_->SetTint(1, 1, 2, 3, 4);
  scene_->SetNegative(1, true);
  scene_->SetParts(1, "square.bmp", 7, -8);
  scene_->SetRate(1, 80);
  scene_->SetPriority(1, 2);
  scene_->LoadEye(1, "eye.dat", 3, 4);
  scene_->SetRotation(1, {presentation::kRotatePendulum, 0.5, 30, -1024, 10, false});
  std::vector<uint8_t> record(CScene::kSlotRecordSize);
  scene_->WriteSlotRecord(1, record.data());
  // The ObjectEffect sits at 524, field by field.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 524, record.begin() + 528), (std::vector<uint8_t>{4, 1, 2, 3}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 524 + 16)), "square.bmp");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "sprite.bmp");

  // The second scene shares the services, because the record holds file names and the pictures
  // have to be found again through them.
  CScene other(scene_->Services());
  other.Create(3);
  other.ReadSlotRecord(1, record.data());
  std::vector<uint8_t> again(CScene::kSlotRecordSize);
  other.WriteSlotRecord(1, again.data());
  EXPECT_EQ(again, record);
  EXPECT_EQ(other.Slot(1)->surface->eye.active, 1);
  // Reading a record with running animations must set the flag too, as no start command is given
  // to this scene.
  EXPECT_TRUE(other.Animating());

  presentation::ObjectEffect e;
  e.tint_a = 9;
  e.mono = 1;
  e.parts_file = "顔.bmp";
  e.parts_y = -3;
  uint8_t bytes[presentation::ObjectEffect::kSize];
  e.Write(bytes);
  const presentation::ObjectEffect back = presentation::ObjectEffect::Read(bytes);
  EXPECT_EQ(back.tint_a, 9);
  EXPECT_EQ(back.mono, 1);
  EXPECT_EQ(back.parts_file, "顔.bmp");
  EXPECT_EQ(back.parts_y, -3);
}

TEST_F(Scene, BadInputIsRefusedWithoutHarm) {
  scene_->Create(2);
  // With two slots the valid indices are 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(scene_->Load(2, "bg.bmp"));
  EXPECT_FALSE(scene_->Load(-1, "bg.bmp"));
  EXPECT_FALSE(scene_->StartMove(5, 10, 0, 0, 0, 0));
  EXPECT_TRUE(scene_->Load(1, "missing.bmp"));  // an empty object, still counted as drawn
  auto target = Screen();
  // White shows whether composing an empty object touches the target: the pixel at (0, 0) must
  // still be white afterwards.
  target->Clear(255, 255, 255);
  scene_->ComposeObjects(target.get());
  ref::Pixels got = ref::Snapshot(*target);
  EXPECT_EQ(ref::Load(got.At(0, 0), got.bytes) & 0xFFFFFF, 0xFFFFFFu) << "a visible empty object counts as drawn";
  // A saved rotation angle far outside [0, 360) is brought back into it; rates of 0 or less draw nothing.
  uint8_t rotation[presentation::RotationState::kSize] = {};
  // This is 2777777 full turns and 325 degrees. The test asks only for a result in the range, not
  // for that exact angle.
  const double huge = 1e9 + 45;
  std::memcpy(rotation + 32, &huge, 8);
  EXPECT_GE(presentation::RotationState::Read(rotation).angle, 0.0);
  EXPECT_LT(presentation::RotationState::Read(rotation).angle, 360.0);
  scene_->SetRate(1, -50);
  // No pixels are compared here; the call just has to return with a negative rate set.
  scene_->ComposeObjects(target.get());
}

}  // namespace
