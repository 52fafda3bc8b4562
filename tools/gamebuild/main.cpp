// ferro-gamebuild SRC_DIR OUT_DIR: builds a game's data folder from its sources.

#include <cstdio>
#include <string>

#include "game_build.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

const char kUsage[] =
    u8R"(usage: ferro-gamebuild SRC_DIR OUT_DIR

Builds the data folder OUT_DIR (the five archives msg.arc, gra.arc, snd.arc,
dat.arc and system.arc) from the folders msg, gra, snd, dat and system of
SRC_DIR, one folder per archive (an absent folder gives an empty archive):
  *.txt, *.csv   UTF-8 text, written as CP932 with CR LF line ends
  NAME.lib.txt   a layout source (UTF-8 text), written as the scrambled NAME.lib
  anything else  taken as it is
The pictures drawn from the recipes in SRC_DIR/pictures go into gra.arc, the
sounds rendered from the recipes in SRC_DIR/sounds into snd.arc (voices only
when espeak-ng is installed).
Sub-folders are read too; every entry is named by its bare file name, which
must be unique without regard to ASCII case. Names starting with "." are
left out. A ferrowind.ini in SRC_DIR (the keys of another title) is used and
copied to OUT_DIR.
)";

// The steps of the build, in order. A generator (pictures, sounds) is one more line here.
constexpr GameBuildStep kSteps[] = {
    ApplyProfile, AddSourceFolders, AddGeneratedPictures, AddGeneratedSounds, AddGeneratedMovies, NoteMissingEntries,
};

// Turns an argument into the form the steps expect: Shift-JIS with a closing slash, so that names
// can simply be appended. An empty argument gets no slash, since that would make it the root
// folder. The path must also come back unchanged from DiskPath; a folder that does not survive the
// round trip is refused.
bool GameFolder(const char* utf8, std::string* sjis) {
  std::string path = utf8;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return platform::TryUtf8ToSjis(path, sjis) && platform::DiskPath(*sjis) == path;
}

// Makes the folder and the folders above it.
bool MakeFolders(const std::string& folder) {
  // Relies on the closing slash from GameFolder to reach the last folder: "out/data/" makes "out",
  // then "out/data". The search starts at 1 so that the leading slash of an absolute path does not
  // yield an empty name.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    if (!platform::MakeDirectory(folder.substr(0, slash))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    // Wrong usage exits with 2, a failed build with 1.
    return 2;
  }
  GameBuild build;
  if (!GameFolder(argv[1], &build.source) || !GameFolder(argv[2], &build.output)) {
    std::fprintf(stderr, "ferro-gamebuild: the folders need a Shift-JIS form\n");
    return 1;
  }
  if (!MakeFolders(build.output)) {
    std::fprintf(stderr, "ferro-gamebuild: cannot make the folder %s\n", argv[2]);
    return 1;
  }
  // Steps return nothing; they leave their failures in build.errors, which WriteArchives turns
  // into its result.
  for (GameBuildStep step : kSteps) step(build);
  if (!WriteArchives(build)) {
    for (const std::string& error : build.errors) std::fprintf(stderr, "ferro-gamebuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
