/*
 * Turns the script's movie commands into calls on one shared player and keeps a record from which
 * a looping movie can be started again. ImageMovieLoad checks the path, fills the record and opens
 * the movie; later updates ask MovieHoldsScript whether the script must wait and LayMovie to draw.
 * The interpreter's running flag and the player's loop_ together decide whether a movie holds the
 * script. RestoreMovie works from the record alone, so a command that changes the player's state
 * has to change the record too.
 */
#include "story/commands/movie_commands.h"

#include <cstring>
#include <memory>

#include "core/log.h"
#include "graphics/picture_loader.h"
#include "graphics/surface.h"
#include "presentation/movie_player.h"
#include "resources/game_files.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/text_util.h"
#include "story/story_records.h"

namespace story {

namespace {

using script::TagArguments;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool IsWord(std::string_view arg, std::string_view word) { return script::NamesEqual(arg, word, arg.size() + 1); }

// The length test comes first because size() - 4 would wrap around for a shorter name and substr
// would throw.
bool EndsWithBmp(std::string_view name) {
  return name.size() >= 4 && script::NamesEqual(name.substr(name.size() - 4), ".bmp", 5);
}

// The movies a player may skip only when a variable allows it, by base name.
constexpr struct {
  const char* base;
  const char* variable;
} kSkipVariables[] = {{"prologueskip", "g_prologueskip"},
                      {"zapopen", "g_zapopen"},
                      {"ed1", "g_endmovie1"},
                      {"ed2", "g_endmovie2"},
                      {"ed3", "g_endmovie3"},
                      {"gameover", "g_gameover"}};

// Strips the directory and the last extension, then compares the rest with the table, case
// included. For example "movie\ed2.mpg" gives "ed2", so g_endmovie2 decides; a base name outside
// the table is skippable.
int SkippableFor(std::string_view path, script::CInterpreter& interpreter) {
  size_t slash = path.find_last_of("\\/");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  for (const auto& rule : kSkipVariables) {
    if (base == rule.base) return interpreter.Variables().GetInt(rule.variable) != 0 ? 1 : 0;
  }
  return 1;
}

// Clears the whole field first, so no bytes of an older, longer text remain, and copies at most
// size - 1 bytes, so the field stays terminated. The empty test keeps a null data() away from
// memcpy.
void CopyField(char* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// strnlen stops at the field's end, so a field without a terminator is not read past its size.
std::string FieldOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Opens the record's path into the frame surface; on success the movie is skippable and runs one step.
bool OpenInto(const MovieTargets& t, const std::string& path) {
  if (!t.player.Play(path, 0, &t.frame)) return false;
  t.player.FrameStep();
  return true;
}

class MovieCommands {
 public:
  MovieCommands(script::CInterpreter& interpreter, MovieTargets targets)
      : interpreter_(interpreter), t_(std::move(targets)) {}

  // The handlers that need the object hold a copy of `self`, which keeps it alive as long as the
  // table keeps them.
  void Register(script::CommandTable& table, const std::shared_ptr<MovieCommands>& self) {
    table.Register("ImageMovieLoad", [self](const TagArguments& a) { return self->Load(a); });
    table.Register("ImageMovieStop", [self](const TagArguments&) { return self->Stop(); });
    table.Register("ImageMoviePause", [self](const TagArguments& a) { return self->Pause(a); });
    table.Register("ImageMovieRun", [](const TagArguments&) { return script::kStepContinue; });
    table.Register("ImageMovieLoop", [](const TagArguments&) { return script::kStepContinue; });
  }

 private:
  int Load(const TagArguments& a) {
    std::string path;
    MovieRecord& record = t_.record;
    // Cleared before the name is checked, so a refused name leaves no loop flag or path of the
    // previous movie for RestoreMovie.
    record = MovieRecord();
    if (!MoviePathOf(a[0], t_.files, &path)) {
      EngineLog().Write("CGameMain::ImageMovieLoad : \"" + std::string(a[0]) +
                        "\" is not a movie file name of up to 25 bytes; the story goes on");
      t_.player.Stop(1);
      return script::kStepMovie;
    }
    CopyField(record.path, sizeof record.path, path);
    // The flag is stored twice: RestoreMovie reads the record, while MovieHoldsScript and LayMovie
    // read the player. Both are set before the movie is opened.
    const int loop = IsWord(a[1], "Loop") ? 1 : 0;
    record.loop = loop;
    t_.player.loop_ = loop;
    std::string_view still = a[2];
    // A name that does not fit is dropped, not cut, since a cut name would point to a different
    // file.
    if (still.size() >= sizeof record.still) {
      EngineLog().Write("CGameMain::ImageMovieLoad : the still image name \"" + std::string(still) +
                        "\" is longer than 31 bytes; no still");
      still = {};
    }
    CopyField(record.still, sizeof record.still, still);
    if (!still.empty()) t_.player.SetStillImage(still);
    // A failed open leaves skippable_ untouched, and the step code is the same as for a movie that
    // plays.
    if (OpenInto(t_, path)) t_.player.skippable_ = SkippableFor(path, interpreter_);
    return script::kStepMovie;
  }

  int Stop() {
    if (!interpreter_.MovieRunning()) return script::kStepContinue;
    t_.player.Stop(0);
    t_.record = MovieRecord();
    return script::kStepContinue;
  }

  // Any word but "ON" continues the movie. The record keeps the state so that RestoreMovie can
  // pause the reopened movie again.
  int Pause(const TagArguments& a) {
    if (!interpreter_.MovieRunning()) return script::kStepContinue;
    if (IsWord(a[0], "ON")) {
      t_.record.paused = 1;
      t_.player.Pause();
    } else {
      t_.record.paused = 0;
      t_.player.Continue();
    }
    return script::kStepContinue;
  }

  script::CInterpreter& interpreter_;
  // A copy of the struct, but its reference members still point at the caller's player, record and
  // frame, which must outlive the commands.
  MovieTargets t_;
};

}  // namespace

// With MPEG movies, or without `files`, "op.bmp" becomes "movie\op_m.bmp", otherwise
// "movie\op_w.bmp". The suffix counts towards the limit: of the 31 bytes "movie\" takes 6 and the
// suffix 2, so a ".bmp" name may have 23. The path is written even when the result is false.
bool MoviePathOf(std::string_view file, CGameFiles* files, std::string* path) {
  std::string name(file);
  if (EndsWithBmp(file)) {
    const bool mpeg = !files || files->MpegMovies();
    name = std::string(file.substr(0, file.size() - 4)) + (mpeg ? "_m.bmp" : "_w.bmp");
  }
  *path = "movie\\" + name;
  std::string bare;
  return path->size() < sizeof(MovieRecord::path) && presentation::CMovieDxShow::MovieFileName(*path, &bare);
}

void RegisterMovieCommands(script::CommandTable& table, script::CInterpreter& interpreter, MovieTargets targets) {
  auto commands = std::make_shared<MovieCommands>(interpreter, std::move(targets));
  commands->Register(table, commands);
}

bool MovieHoldsScript(script::CInterpreter& interpreter, const presentation::CMovieDxShow& player) {
  // A looping movie leaves here with the running flag still set, so the script goes on while the
  // movie counts as running.
  if (!interpreter.MovieRunning() || player.loop_ == 1) return false;
  if (player.ended_ == 1) interpreter.SetMovieRunning(false);
  // The script goes on at the next update after the end.
  return true;
}

bool LayMovie(const MovieTargets& t, const script::CInterpreter& interpreter, CDirectDrawSurface* target,
              int movie_mode, int highlight) {
  if (movie_mode == 1) {
    t.player.CopyFrame(&t.frame, 0, 0, kScreenWidth, kScreenHeight, 0, 0);
    if (t.frame.HasSurface()) target->Blt(0, 0, t.frame.Width(), t.frame.Height(), &t.frame, 0, 0, 0);
    return !(interpreter.MovieRunning() && t.player.loop_ != 1);
  }
  CDirectDrawSurface& still = t.player.StillImage();
  if (!still.HasSurface()) return true;
  target->Blt(0, 0, still.Width(), still.Height(), &still, 0, 0, 0);
  // From here on a missing table, name or glow picture just leaves the still without its glow; the
  // objects are drawn over it either way.
  if (highlight != 1 || !t.highlights || !t.pictures) return true;
  // The highlight table is searched by the bare file name, without the directory.
  std::string name = still.GetFileName();
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string_view glow_file = t.highlights->Find(name);
  CDirectDrawSurface glow;
  if (glow_file.empty() || !t.pictures->LoadSurface(glow_file, &glow)) return true;
  glow.Fill(0, 0, glow.Width(), glow.Height(), 255, 255, 255);
  target->Blt(0, 0, target->Width(), target->Height(), &glow, 0, 0, 2);
  return true;
}

void RestoreMovie(const MovieTargets& t, script::CInterpreter& interpreter, int layer_movies) {
  MovieRecord& record = t.record;
  if (record.loop != 1) {
    t.player.Stop(0);
    return;
  }
  t.player.loop_ = 1;
  std::string path = FieldOf(record.path, sizeof record.path);
  std::string bare;
  if (layer_movies == 0) {
    if (t.player.IsRunning()) t.player.Stop(0);
    t.player.loop_ = 1;
  } else if (presentation::CMovieDxShow::MovieFileName(path, &bare) && t.player.Play(path, 0, &t.frame)) {
    t.player.skippable_ = 1;
  }
  std::string still = FieldOf(record.still, sizeof record.still);
  if (!still.empty()) t.player.SetStillImage(still);
  if (layer_movies == 1) t.player.FrameStep();
  // Pausing comes after the step, so a paused movie has still been stepped once since it was
  // opened.
  if (record.paused == 1) t.player.Pause();
  interpreter.SetMovieRunning(true);
}

// Unlike ImageMovieStop this does not ask whether a movie is running, and it also clears the
// running flag.
void StopMovie(const MovieTargets& t, script::CInterpreter& interpreter) {
  t.player.Stop(0);
  t.record = MovieRecord();
  interpreter.SetMovieRunning(false);
}

}  // namespace story
