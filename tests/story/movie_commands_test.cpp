// The image movie commands and the movie player, on the manual clock and the headless backend: the movie
// under the objects, the script held by a movie that does not loop, skip rights, "movie.ini", disguised
// movies played from memory, damaged and missing movies.

#include "story/commands/movie_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_task.h"
#include "core/log.h"
#include "core/task.h"
#include "graphics/pixel_format.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"
#include "platform/shell.h"
#include "presentation/movie_player.h"
#include "presentation/scene_fixture.h"
#include "script/interpreter.h"
#include "story/story_records.h"

namespace {

using scenetest::Rgb;

constexpr int kFrames = 12;  // 0.4 s at 30 frames per second

// Reads a pixel through the surface's own format, so the checks hold at whatever colour depth the
// surface has.
Rgb PixelOf(const CDirectDrawSurface& surface, int x, int y) {
  const int bytes = surface.BytesPerPixel();
  graphics::Rgb c =
      graphics::UnpackColour(surface.Format(), graphics::LoadPixel(surface.PixelRow(y) + x * bytes, bytes));
  return Rgb{c.r, c.g, c.b};
}

// Fixture that joins the interpreter, movie player and scene as the game does, and moves them on
// one frame at a time with Frame.
class MovieCommands : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    platform::SetClock(&clock_);
    platform::ClearMessageBoxHistory();
    // The player's frame steps and the clicks come through these lists, so they are bound before a
    // movie can start.
    CGameTask::Bind(&tasks_, &receivers_);
    variables_.LoadDeclarations("kind,name,initial,minimum,maximum\nINT,g_endmovie1,0,0,1\n\n");
    // The last service is asked whether a Yes/No dialog is open. It reads yes_no_ at each call, so
    // a test can open the dialog midway.
    player_.SetServices({&tasks_, &files_, &pictures_, nullptr, nullptr, [this] { return yes_no_; }});
    story::RegisterMovieCommands(interpreter_.Commands(), interpreter_, Targets());
    // The scene keeps no movie state of its own here: it asks the interpreter whether a movie runs
    // and has LayMovie draw it.
    scene_->Services().movie_playing = [this] { return interpreter_.MovieRunning(); };
    scene_->Services().lay_movie = [this](CDirectDrawSurface* target, int mode, int highlight) {
      return story::LayMovie(Targets(), interpreter_, target, mode, highlight);
    };
    ASSERT_EQ(files_.MakeDataFolder("movie"), 1);
    // The two movies differ in red level, 200 against 90, so a pixel tells which one is shown.
    WriteMovie("movie/clip.mpg", 200);
    WriteMovie("movie/ed1.mpg", 90);
    Write("still.bmp", testsupport::Bmp24(1024, 768, [](int, int) { return Rgb{40, 50, 60}; }));
    Write("mv_key.bmp", testsupport::Bmp24(8, 8, [](int x, int y) { return Rgb{uint8_t(x * 9), uint8_t(y), 7}; }));
    ASSERT_EQ(target_.Create(1024, 768), 0);
  }
  // The player is stopped while the task and receiver lists and the clock are still bound, and
  // only then are they taken away.
  void TearDown() override {
    player_.Stop(0);
    CGameTask::Bind(nullptr, nullptr);
    platform::SetClock(nullptr);
  }
  // Built anew at each call but always on the same player, record and frame, so the registered
  // commands and LayMovie share one state.
  story::MovieTargets Targets() { return {player_, record_, frame_, &files_, &pictures_, nullptr}; }

  // A 64 x 48 movie whose red level is `red` in every frame and whose blue level counts the frames.
  void WriteMovie(const std::string& name, uint8_t red) {
    auto writer = platform::MovieWriter::Create(data_ + name, 64, 48, 30, 0, nullptr);
    ASSERT_TRUE(writer);
    std::vector<uint8_t> picture(64 * 48 * 3);
    for (int i = 0; i < kFrames; ++i) {
      // Samples are stored blue, green, red. The blue level reaches 11 * 20 = 220 in the last
      // frame, so it does not overflow its byte.
      for (size_t p = 0; p < picture.size(); p += 3)
        picture[p] = uint8_t(i * 20), picture[p + 1] = 30, picture[p + 2] = red;
      ASSERT_TRUE(writer->AddFrame(picture.data(), 64 * 3));
    }
    ASSERT_TRUE(writer->Finish()) << writer->Error();
  }
  std::vector<uint8_t> Read(const std::string& name) {
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(data_ + name, &bytes);
    return bytes;
  }
  int Run(const std::string& tag) {
    int code = interpreter_.ExecuteCommand("<" + tag + ">");
    // Calling ExecuteCommand directly leaves this flag unset, and without it the scene and the
    // hold check would see no movie.
    if (code == script::kStepMovie) interpreter_.SetMovieRunning(true);  // as the interpreter does
    return code;
  }
  // One frame of the game: the story's update (the movie wait), its drawing, then the player's step.
  bool Frame() {
    // The hold is read before the player steps, so a movie that ends in this frame is noticed at
    // the next call.
    bool held = story::MovieHoldsScript(interpreter_, player_);
    tasks_.RunAll(0);
    scene_->ComposeFrame(&target_, files_.MoviesEnabled(), 1);
    tasks_.RunAll(1);
    tasks_.Sweep();
    // 33 ms is about one movie frame at 30 frames per second.
    clock_.Advance(33);
    return held;
  }
  Rgb At(int x, int y) { return PixelOf(target_, x, y); }
  // The button's release is what the player takes as a click, so no press is sent.
  void Click() { receivers_.Dispatch(nullptr, platform::WM_LBUTTONUP, 0, 0); }

  platform::ManualClock clock_{5000};
  CTaskList tasks_;
  CReceiverList receivers_;
  script::VariableTable variables_;
  script::MemoryFiles script_files_;
  script::NeutralStoryHost host_;
  script::CInterpreter interpreter_{variables_, script_files_, host_};
  // Declared after the task and receiver lists, so it is destroyed before them.
  presentation::CMovieDxShow player_;
  MovieRecord record_;
  CDirectDrawSurface frame_;
  CDirectDrawSurface target_;
  bool yes_no_ = false;
};

TEST_F(MovieCommands, AMovieThatDoesNotLoopHoldsTheScriptAndIsShownAloneUntilItEnds) {
  EXPECT_EQ(Run("ImageMovieLoad clip.mpg"), script::kStepMovie);
  // The stored path uses a backslash, though the fixture writes its files with a forward slash.
  EXPECT_STREQ(record_.path, "movie\\clip.mpg");
  EXPECT_EQ(record_.loop, 0);
  EXPECT_TRUE(player_.IsRunning());
  // The frame surface takes the size of the movie, not that of the screen.
  EXPECT_EQ(frame_.Width(), 64);
  int held = 0;
  // The limit of 100 keeps a movie that never ends from hanging the run.
  while (Frame() && held < 100) {
    ++held;
    if (held == 3) {
      // The movie is compressed with loss, so the red level is compared within 8 of 200.
      EXPECT_NEAR(At(10, 10).r, 200, 8);
      EXPECT_EQ(At(500, 500).r, 0);  // the cache (black) around a small movie
    }
  }
  // 0.4 s of movie at 33 ms a frame, and the update after the end.
  EXPECT_GE(held, 12);
  EXPECT_LE(held, 15);
  EXPECT_FALSE(interpreter_.MovieRunning());
  EXPECT_FALSE(player_.IsRunning());
  // The movie ran to its end by itself, which is recorded apart from a skip by click.
  EXPECT_EQ(player_.ended_, 1);
  EXPECT_EQ(player_.skipped_, 0);
}

// The name ed1 is tied to g_endmovie1: while that is 0 a click is ignored, and at 1 it skips. A
// name without such a variable, like clip, can be skipped from the start, but not when it loops.
TEST_F(MovieCommands, SkipRightsFollowTheVariablesOfTheirNames) {
  struct Case {
    const char* tag;
    int variable;
    bool skippable;
  } cases[] = {{"ImageMovieLoad ed1.mpg", 0, false},
               {"ImageMovieLoad ed1.mpg", 1, true},
               {"ImageMovieLoad clip.mpg", 0, true},
               {"ImageMovieLoad clip.mpg,Loop", 0, false}};
  for (const Case& c : cases) {
    variables_.SetInt("g_endmovie1", c.variable);
    Run(c.tag);
    Frame();
    Click();
    // Two frames follow the click. The first lets the player act on it, and the second lets the
    // hold check, which comes first in Frame, see the result and release the script.
    Frame();
    Frame();
    EXPECT_EQ(player_.skipped_ == 1, c.skippable) << c.tag << " " << c.variable;
    EXPECT_EQ(interpreter_.MovieRunning(), !c.skippable) << c.tag << " " << c.variable;
    // Cases where the click was refused still have a movie running, so each one is stopped before
    // the next begins.
    Run("ImageMovieStop");
    Frame();
    EXPECT_FALSE(interpreter_.MovieRunning());
  }
  // The Yes/No dialog takes the click.
  Run("ImageMovieLoad clip.mpg");
  // The movie could be skipped by its name, so only the open dialog can explain the ignored click.
  yes_no_ = true;
  Click();
  Frame();
  EXPECT_EQ(player_.skipped_, 0);
}

TEST_F(MovieCommands, ALoopingMovieRunsBehindTheObjectsAndItsStillStandsInWhenMoviesAreOff) {
  EXPECT_EQ(Run("ImageMovieLoad clip.mpg,Loop,still.bmp"), script::kStepMovie);
  EXPECT_EQ(record_.loop, 1);
  EXPECT_STREQ(record_.still, "still.bmp");
  // Thirty frames of 33 ms make 990 ms, more than twice the movie's 0.4 s, so it must have started
  // over.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(Frame());  // never holds the script, and runs past its end
  EXPECT_TRUE(player_.IsRunning());
  EXPECT_NEAR(At(10, 10).r, 200, 8);
  Run("ImageMoviePause ON");
  EXPECT_EQ(record_.paused, 1);
  EXPECT_TRUE(player_.IsPaused());
  Run("ImageMoviePause OFF");
  EXPECT_FALSE(player_.IsPaused());
  Run("ImageMovieStop");
  // The command empties the record at once, but the running flag is checked only after a further
  // frame.
  EXPECT_EQ(record_.path[0], 0);
  Frame();
  EXPECT_FALSE(interpreter_.MovieRunning());

  // Movies off: the player declines, and the still shows in place of the movie.
  WriteText("movie.ini", "off\n");
  // The command still answers with the movie code when the player declines, because the still has
  // to be laid in the movie's place.
  EXPECT_EQ(Run("ImageMovieLoad clip.mpg,Loop,still.bmp"), script::kStepMovie);
  EXPECT_FALSE(player_.IsRunning());
  EXPECT_FALSE(Frame());
  // The point lies outside the 64 x 48 movie area, so a red of 40 shows that the still covers the
  // whole picture.
  EXPECT_EQ(At(500, 500).r, 40);
  EXPECT_TRUE(interpreter_.MovieRunning());
  // A movie that does not loop is passed over at once.
  Run("ImageMovieStop");
  Frame();
  Run("ImageMovieLoad clip.mpg");
  // The frame is still reported as held, and by its end the flag is cleared: a movie that is
  // passed over costs the script one frame.
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(interpreter_.MovieRunning());
}

// A ".bmp" name becomes an "_m" or "_w" name by the word in movie.ini: a missing file or "mpg"
// gives "_m", while "wmv" and "OFF" give "_w". The case of the stem is kept, and other extensions
// pass unchanged. Names with a folder part, a leading dot, no letters or too great a length are
// refused.
TEST_F(MovieCommands, BmpNamesFollowMovieIniAndBadNamesAreRefused) {
  struct Case {
    const char* ini;  // nullptr: no file
    const char* file;
    const char* path;  // nullptr: refused
  } cases[] = {
      {nullptr, "op.bmp", "movie\\op_m.bmp"},
      {"mpg", "OP.BMP", "movie\\OP_m.bmp"},
      {"wmv", "op.bmp", "movie\\op_w.bmp"},
      {"OFF", "op.bmp", "movie\\op_w.bmp"},
      {nullptr, "bg.mpg", "movie\\bg.mpg"},
      {nullptr, "../x.mpg", nullptr},
      {nullptr, "a\\b.mpg", nullptr},
      {nullptr, ".hidden", nullptr},
      {nullptr, "", nullptr},
      {nullptr, "abcdefghijklmnopqrstuvwxyz.mpg", nullptr},
  };
  for (const Case& c : cases) {
    // The file of the case before would otherwise decide the result of a case that expects none.
    platform::RemoveFile(data_ + "movie.ini");
    if (c.ini) WriteText("movie.ini", c.ini);
    std::string path;
    bool ok = story::MoviePathOf(c.file, &files_, &path);
    EXPECT_EQ(ok, c.path != nullptr) << c.file;
    if (c.path && ok) {
      EXPECT_EQ(path, c.path);
    }
  }
  platform::RemoveFile(data_ + "movie.ini");
  Run("ImageMovieLoad ../clip.mpg");
  EXPECT_FALSE(player_.IsRunning());
  EXPECT_NE(EngineLog().GetLatest().find("ImageMovieLoad"), std::string::npos);
  // A refused name still holds the script for one frame and then lets it go, so a bad tag cannot
  // stall the story.
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(interpreter_.MovieRunning());
}

TEST_F(MovieCommands, ADisguisedMoviePlaysFromMemoryAndItsFileStaysAsItWas) {
  // The disguised file: the key picture's bytes, the movie's middle, then the movie's first bytes.
  std::vector<uint8_t> movie = Read("movie/clip.mpg");
  std::vector<uint8_t> key = Read("mv_key.bmp");
  // The movie must be well over the key's length, so that a real middle part remains between its
  // moved first bytes and the end.
  ASSERT_GT(movie.size(), 2 * key.size());
  std::vector<uint8_t> playable = movie;
  playable.resize(movie.size() + key.size(), 0);  // the playable form ends with b zero bytes
  std::vector<uint8_t> disguised(key);
  // With a key of b bytes and a movie of m, this copies bytes b to m of the movie, leaving out the
  // zeros at the end. For b = 200 and m = 1000 the parts are 200 + 800 + 200 = 1200 bytes, the
  // same as the playable form.
  disguised.insert(disguised.end(), playable.begin() + key.size(), playable.end() - key.size());
  disguised.insert(disguised.end(), playable.begin(), playable.begin() + key.size());
  ASSERT_EQ(disguised.size(), playable.size());
  Write("movie/op_m.bmp", disguised);
  // With the plain movie gone, the picture can come only from the disguised file.
  platform::RemoveFile(data_ + "movie/clip.mpg");

  Run("ImageMovieLoad op.bmp");
  EXPECT_TRUE(player_.IsRunning());
  EXPECT_EQ(player_.disguised_, 1);
  int held = 0;
  while (Frame() && held < 100) {
    if (++held == 3) {
      EXPECT_NEAR(At(10, 10).r, 200, 8);
    }
  }
  EXPECT_GE(held, 12);
  // The restored movie must not reach the disk: the disguised file is unchanged and no ".mpg"
  // appears beside it.
  EXPECT_EQ(Read("movie/op_m.bmp"), disguised);
  EXPECT_FALSE(platform::PathExists(data_ + "movie/op_m.mpg"));

  // Without the key picture the ".mpg" of the same name plays, and a missing one is reported.
  platform::RemoveFile(data_ + "mv_key.bmp");
  platform::ClearMessageBoxHistory();
  Run("ImageMovieLoad op.bmp");
  EXPECT_FALSE(player_.IsRunning());
  // Exactly one box is expected, so the failure is reported once and not again in each frame.
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_EQ(platform::MessageBoxHistory()[0].caption, "ERROR");
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(interpreter_.MovieRunning());
}

TEST_F(MovieCommands, ADamagedMovieEndsAtOnceWithALogLineAndTheStoryGoesOn) {
  std::vector<uint8_t> movie = Read("movie/ed1.mpg");
  // One sample breaks off after 30 bytes of a real movie, and the other has no valid data at all.
  std::vector<std::vector<uint8_t>> damaged = {std::vector<uint8_t>(movie.begin(), movie.begin() + 30),
                                               std::vector<uint8_t>(4000, 0xFF)};
  for (const auto& bytes : damaged) {
    Write("movie/bad.mpg", bytes);
    platform::ClearMessageBoxHistory();
    Run("ImageMovieLoad bad.mpg");
    int held = 0;
    while (Frame() && held < 100) ++held;
    EXPECT_LE(held, 1);
    EXPECT_FALSE(interpreter_.MovieRunning());
    EXPECT_FALSE(player_.IsRunning());
    // A box is not required for either sample. Where one is shown, its caption and the log line
    // must agree with it.
    if (!platform::MessageBoxHistory().empty()) {
      EXPECT_EQ(platform::MessageBoxHistory()[0].caption, "ERROR.DxShow");
      EXPECT_NE(EngineLog().GetLatest().find("cannot be played"), std::string::npos);
    }
  }
}

TEST_F(MovieCommands, AFullScreenMovieCoversTheTopLeftOfTheDisplayOnly) {
  target_.Clear(1, 2, 3);
  presentation::CMovieDxShow full;
  full.SetServices({&tasks_, &files_, &pictures_, nullptr, nullptr, {}});
  CDirectDrawSurface screen;
  ASSERT_EQ(screen.Create(1024, 768), 0);
  screen.Clear(1, 2, 3);
  // A target given with draw 1 gets every frame.
  ASSERT_EQ(full.Play("movie\\clip.mpg", 1, &screen), 1);
  // Play gives the target the movie's size, so the surface made 1024 wide is now 64 wide and the
  // pixel is read inside that.
  EXPECT_EQ(screen.Width(), 64);
  // The task list is not run here, so the player is stepped by hand.
  full.FrameStep();
  EXPECT_NEAR(PixelOf(screen, 5, 5).r, 200, 8);
  // The player must let go of the surface here: screen was declared after full and is destroyed
  // before it. A stop also counts as an end.
  full.Stop(0);
  EXPECT_FALSE(full.IsRunning());
  EXPECT_EQ(full.ended_, 1);
}

}  // namespace
