#pragma once
// The image movie commands (ImageMovieLoad, ImageMovieStop, ImageMoviePause, ImageMovieRun, ImageMovieLoop)
// bound to the movie player and the movie record of the story, and the rest of what the story does with an
// image movie: holding the script while a movie that does not loop plays, laying the movie (or its still
// image) under the image objects, restarting a looping movie after a load or when a screen closes.
//
// ImageMovieLoad file ["Loop"] [still]: the path is "movie\" + file; a ".bmp" name becomes NAME_m.bmp or
// NAME_w.bmp as "movie.ini" says. The file must be a bare name whose path fits the record (31 bytes); other
// names are logged and count as a movie that ended at once. Every ImageMovieLoad gives step code 6.

#include <string>
#include <string_view>

class CDirectDrawSurface;
class CGameFiles;
class CHighlightTable;
class CPictureLoader;
struct MovieRecord;

namespace presentation {
class CMovieDxShow;
}
namespace script {
class CInterpreter;
class CommandTable;
}  // namespace script

namespace story {

struct MovieTargets {
  presentation::CMovieDxShow& player;
  MovieRecord& record;
  CDirectDrawSurface& frame;  // the movie frame surface of the scene
  CGameFiles* files = nullptr;
  CPictureLoader* pictures = nullptr;
  const CHighlightTable* highlights = nullptr;
};

void RegisterMovieCommands(script::CommandTable& table, script::CInterpreter& interpreter, MovieTargets targets);

// The path ImageMovieLoad opens for a file argument; false when the name is refused.
bool MoviePathOf(std::string_view file, CGameFiles* files, std::string* path);

// Every update of the story: true while the script waits for a movie that does not loop; the movie flag is
// cleared as soon as the player reports the end.
bool MovieHoldsScript(script::CInterpreter& interpreter, const presentation::CMovieDxShow& player);

// Lays the movie picture (movie mode 1) or the still image (mode 0, with its glow when highlight is 1) on
// the target before the objects; false when a movie that does not loop is shown alone.
bool LayMovie(const MovieTargets& targets, const script::CInterpreter& interpreter, CDirectDrawSurface* target,
              int movie_mode, int highlight);

// A looping movie of the record plays again (after a load, or when a screen over the story closes and the
// player no longer runs): opened into the frame surface, one update step, paused when the record says so.
// layer_movies 0 only stops the player. A record whose loop flag is 0 stops the player.
void RestoreMovie(const MovieTargets& targets, script::CInterpreter& interpreter, int layer_movies);

// A new game or the end of a game: the player stops and the record is cleared.
void StopMovie(const MovieTargets& targets, script::CInterpreter& interpreter);

}  // namespace story
