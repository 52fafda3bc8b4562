// The image, zoom-view and timed-change commands registered into an interpreter's table and run as a
// script runs them: arguments through variables, placement, waits, skip, and bad input.

#include "story/commands/image_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "platform/clock.h"
#include "presentation/scene_fixture.h"
#include "script/interpreter.h"

namespace {

using scenetest::Rgb;

// Fixture that runs each command as a one-tag script. The commands act on the scene of the base
// fixture, and the tests read the slots and zoom views back directly.
class ImageCommands : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    platform::SetClock(&clock_);
    variables_.LoadDeclarations("kind,name,initial,minimum,maximum\nINT,who,0,0,100\nINT,px,0,-5000,5000\n\n");
    // The lambda reads skip_ when it is called, so a test can turn skip on or off after
    // registration and the next command sees it.
    story::RegisterImageCommands(interpreter_.Commands(), *scene_, interpreter_, [this] { return skip_; });
    Write("bg.bmp", testsupport::Bmp24(32, 24, [](int x, int) { return Rgb{static_cast<uint8_t>(x), 1, 2}; }));
    // The 100 x 300 size is what the placement checks count on: half the width is 50 and the full
    // height is 300.
    Write("pose.bmp", testsupport::Bmp24(
                          100, 300,
                          [](int, int) {
                            return Rgb{9, 9, 9};
                          },
                          [](int, int) { return uint8_t{255}; }));
  }
  // The clock is a member of the fixture, so the platform must let go of it before the fixture is
  // destroyed.
  void TearDown() override { platform::SetClock(nullptr); }
  int Run(const std::string& tag) { return interpreter_.ExecuteCommand("<" + tag + ">"); }

  platform::ManualClock clock_;
  script::VariableTable variables_;
  script::MemoryFiles script_files_;
  script::NeutralStoryHost host_;
  // Declared after the variables, files and host it is built from, so they exist first and are
  // destroyed after it.
  script::CInterpreter interpreter_{variables_, script_files_, host_};
  bool skip_ = false;
};

TEST_F(ImageCommands, EveryCommandOfTheFamilyIsRegistered) {
  for (const char* name :
       {"ImageCreate",   "ImageInit",    "BgInit",        "ChrInit",       "Image",      "ImageLoad",
        "ImageLoadInit", "ImageLoadEye", "ImagePos",      "ImageVisible",  "ImageRGBA",  "ImageReverse",
        "ImageNegaposi", "ImageRate",    "ImageMove",     "ImageFade",     "ImageShake", "ImageShake2",
        "ImagePry",      "ImageParts",   "ImagePartsDel", "ImageMoveRate", "ImageMono",  "ImageMoveRotate",
        "ZoomCreate",    "ZoomInit",     "ZoomVisible",   "ZoomDst",       "ZoomSrc",    "ZoomMove",
        "ZoomFade"})
    EXPECT_TRUE(interpreter_.Commands().IsRegistered(name)) << name;
}

TEST_F(ImageCommands, LoadsAndPlacesThroughVariables) {
  EXPECT_EQ(Run("ImageCreate 4"), 0);
  variables_.SetInt("who", 2);
  variables_.SetInt("px", -30);
  // The slot number comes from who, so slot 2 is loaded. The right-hand position centres the
  // picture on x 768, giving 768 - 50 = 718, and its foot stands on y 768, giving 768 - 300 = 468.
  EXPECT_EQ(Run("ImageLoad who,pose.bmp,右,3"), 0);
  const presentation::ImageSlot* s = scene_->Slot(2);
  EXPECT_EQ(s->visible, 1);
  EXPECT_EQ(s->x, 768 - 50);
  EXPECT_EQ(s->y, 768 - 300);
  EXPECT_EQ(s->priority, 3);
  // Slot 2 was given priority 3, and slot 3 now reads 2, so the two do not end up sharing one
  // value.
  EXPECT_EQ(scene_->Slot(3)->priority, 2);
  // For ImagePos a "-" keeps the coordinate: x becomes -30 from px while y stays 468.
  Run("ImagePos 2,px,-");
  EXPECT_EQ(s->x, -30);
  EXPECT_EQ(s->y, 468);
  // For ImageLoad a "-" means 0, unlike in ImagePos, so the earlier position is lost.
  Run("ImageLoad 2,pose.bmp,-,-");
  EXPECT_EQ(s->x, 0);
  EXPECT_EQ(s->y, 0);
  Run("ImagePry 2,-");
  EXPECT_EQ(s->priority, 3);
  // Colour levels wrap to a byte instead of being clamped: 300 is stored as 44. The "-" for green
  // leaves it at 0.
  Run("ImageRGBA 2,300,-,7,-");
  EXPECT_EQ(s->effect.tint_r, 300 % 256);
  EXPECT_EQ(s->effect.tint_g, 0);
  EXPECT_EQ(s->effect.tint_b, 7);
  // Only the fourth level is given, so the red of 44 from the call before must survive.
  Run("ImageRGBA 2,-,-,-,128");
  EXPECT_EQ(s->effect.tint_a, 128);
  EXPECT_EQ(s->effect.tint_r, 300 % 256);
  Run("ImageRGBA 2,OFF");
  EXPECT_EQ(s->effect_active, 0);
  Run("ImageMono 2,on");
  EXPECT_EQ(s->effect.mono, 1);
  // Lower-case "on" was accepted above, but a word that is not a known switch turns the effect
  // off.
  Run("ImageMono 2,yes");
  EXPECT_EQ(s->effect.mono, 0);
  Run("ImageVisible 2,OFF");
  EXPECT_EQ(s->visible, 0);
  // The slot itself stays in place, so s can still be read. Its priority returns to its own number
  // and its picture is released.
  Run("ImageInit ALL");
  EXPECT_EQ(s->priority, 2);
  EXPECT_EQ(scene_->Slot(2)->surface->main.HasSurface(), false);
}

TEST_F(ImageCommands, TimedChangesWaitOrFinishAtOnceInSkip) {
  Run("ImageCreate 2");
  Run("ImageLoad 0,bg.bmp");
  // The length 30 makes a wait of 1000 ms, as the steps of 999 and 1 ms below show. ON asks for
  // the wait, "+" eases x in and "-" eases y out.
  EXPECT_EQ(Run("ImageMove 0,30,100,200,ON,+,-"), script::kStepWait);
  EXPECT_EQ(interpreter_.WaitPending(), 1);
  clock_.Advance(999);
  EXPECT_EQ(interpreter_.WaitPending(), 1);
  clock_.Advance(1);
  EXPECT_EQ(interpreter_.WaitPending(), 0);
  EXPECT_EQ(scene_->Slot(0)->move.ease_x, presentation::kEaseIn);
  EXPECT_EQ(scene_->Slot(0)->move.ease_y, presentation::kEaseOut);
  // The script's wait runs on the clock, but no frame has been drawn, so the slot still counts as
  // moving.
  EXPECT_TRUE(scene_->Animating());

  // Under skip the same ON returns 0 and no wait begins. Moves and rates land on their end values,
  // and shakes and fades are left inactive.
  skip_ = true;
  EXPECT_EQ(Run("ImageMove 1,30,100,200,ON"), 0);
  EXPECT_EQ(scene_->Slot(1)->x, 100);
  EXPECT_EQ(scene_->Slot(1)->y, 200);
  EXPECT_EQ(Run("ImageShake 1,30,5,5,ON"), 0);
  EXPECT_EQ(scene_->Slot(1)->shake.active, 0);
  EXPECT_EQ(Run("ImageFade 1,30,ON,ON"), 0);
  EXPECT_EQ(scene_->Slot(1)->visible, 1);
  EXPECT_EQ(scene_->Slot(1)->fade.active, 0);
  EXPECT_EQ(Run("ImageMoveRate 1,30,150,ON"), 0);
  EXPECT_EQ(scene_->Slot(1)->surface->rate, 150);

  skip_ = false;
  // Skip is off again, yet 0 comes back because no ON was given: the shake starts and the script
  // does not wait for it.
  EXPECT_EQ(Run("ImageShake2 1,10,4,6,5,10"), 0);
  EXPECT_DOUBLE_EQ(scene_->Slot(1)->shake.frequency_x, 0.5);
  EXPECT_EQ(Run("ImageMoveRotate 1,振り子,50,30,-1024,-1024"), 0);
  EXPECT_EQ(scene_->Slot(1)->draw_mode, 2);
  EXPECT_DOUBLE_EQ(scene_->Slot(1)->rotation.speed, 0.5);
  EXPECT_EQ(Run("ImageMoveRotate 1,OFF,0,0,0,0"), 0);
  EXPECT_EQ(scene_->Slot(1)->draw_mode, 0);
}

TEST_F(ImageCommands, ZoomViewsMoveTheirRectangles) {
  Run("ZoomCreate 2");
  presentation::ZoomObject* v = scene_->Zoom().View(1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->dst_x, 580);
  Run("ZoomSrc 1,10,20,300,200");
  Run("ZoomMove 1,2,DstPos,100,50");
  EXPECT_EQ(v->dst_pos.active, 1);
  // A move starts from where the view stands, here the 580 it was created with.
  EXPECT_EQ(v->dst_pos.start_x, 580);
  // An unknown target word is logged and changes nothing else: the move to 100 begun above still
  // completes below.
  Run("ZoomMove 1,2,Sideways,1,1");
  EXPECT_NE(EngineLog().GetLatest().find("Sideways"), std::string::npos);
  Run("ZoomVisible 1,ON");
  Run("ZoomFade 1,3,ON");
  EXPECT_EQ(v->fade.active, 1);
  auto target = std::make_unique<CDirectDrawSurface>();
  target->Create(1024, 768);
  // Each drawing pass advances the views by one step. Four passes cover both the move of length 2
  // and the fade of length 3.
  for (int i = 0; i < 4; ++i) scene_->DrawOverlays(target.get());
  EXPECT_EQ(v->dst_x, 100);
  EXPECT_EQ(v->alpha, 255);
  Run("ZoomInit ALL");
  EXPECT_EQ(v->visible, 0);
  EXPECT_EQ(v->src_w, 0);
  scene_->DrawOverlays(target.get());  // zero-sized rectangles draw nothing
}

TEST_F(ImageCommands, BadInputIsLoggedAndTheScriptGoesOn) {
  Run("ImageCreate 3");
  // With three slots, number 7 does not exist. ImageMove reports that with its own code, while the
  // other bad calls below return 0.
  EXPECT_EQ(Run("ImageMove 7,10,1,1"), script::kStepNoSlot);
  EXPECT_NE(EngineLog().GetLatest().find("7"), std::string::npos);
  EXPECT_EQ(Run("ImageLoad -1,bg.bmp"), 0);
  EXPECT_NE(EngineLog().GetLatest().find("ImageLoad"), std::string::npos);
  // A missing picture does not stop the command: the slot is still made visible.
  EXPECT_EQ(Run("ImageLoad 1,nothing.bmp,中"), 0);
  EXPECT_EQ(scene_->Slot(1)->visible, 1);
  EXPECT_EQ(Run("Image 1,unknown"), 0);
  EXPECT_EQ(Run("ImageLoadEye 1,missing.dat,-,-"), 0);
  EXPECT_EQ(scene_->Slot(1)->surface->eye.active, 0);
  EXPECT_EQ(Run("ZoomDst 9,0,0,1,1"), 0);
  // Oversized counts are cut to the maximum, and the negative count below leaves no slots at all.
  EXPECT_EQ(Run("ImageCreate 2000000000"), 0);
  EXPECT_EQ(scene_->Count(), presentation::CScene::kMaxSlots);
  EXPECT_EQ(Run("ZoomCreate 100000"), 0);
  EXPECT_EQ(scene_->Zoom().Count(), presentation::CZoomViews::kMaxCount);
  EXPECT_EQ(Run("ImageCreate -4"), 0);
  EXPECT_EQ(scene_->Count(), 0);
  // With no slots left, an initialisation without arguments must still succeed.
  EXPECT_EQ(Run("ChrInit"), 0);
}

}  // namespace
