// Every #include under src/ points down the layer order of the top CMakeLists.txt; operating-system and
// media headers only in src/platform/; the real desktop backends only from the executable's entry point.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Layer of each subsystem folder, lowest 0; "a+b" is one layer of side-by-side folders.
std::map<std::string, int> ParseLayers(const std::string& layers) {
  // Spaces separate levels and '+' separates folders that share one. "platform core audio+script
  // app" gives platform 0, core 1, audio and script 2, app 3.
  std::map<std::string, int> rank;
  std::istringstream in(layers);
  int level = 0;
  for (std::string layer; in >> layer; ++level) {
    std::istringstream names(layer);
    for (std::string name; std::getline(names, name, '+');) rank[name] = level;
  }
  return rank;
}

// System headers the code above the platform may include: the C and C++ standard libraries, the two
// libraries it calls directly (libpng, libvorbisfile) and the compiler's SIMD intrinsics.
bool AllowedAbovePlatform(const std::string& header) {
  static const std::set<std::string> kC = {"assert.h", "ctype.h",  "errno.h",  "float.h",   "inttypes.h", "limits.h",
                                           "math.h",   "stdarg.h", "stddef.h", "stdint.h",  "stdio.h",    "stdlib.h",
                                           "string.h", "wchar.h",  "png.h",    "pngconf.h", "cpuid.h"};
  // A name with neither dot nor slash counts as a C++ standard header. <sys/stat.h> has both and
  // matches none of the later rules, so it is refused.
  if (header.find('.') == std::string::npos && header.find('/') == std::string::npos) return true;  // <vector>
  if (kC.count(header)) return true;
  if (header.rfind("vorbis/", 0) == 0 || header.rfind("ogg/", 0) == 0) return true;
  static const std::regex kIntrinsics("[a-z0-9]*intrin\\.h");
  // The whole name must match: "immintrin.h" passes, but the same name behind a folder does not.
  return std::regex_match(header, kIntrinsics);
}

// The problems of one tree (its src/ folder), one line each: "FILE:LINE: what".
std::vector<std::string> CheckTree(const fs::path& src, const std::map<std::string, int>& rank) {
  std::vector<std::string> problems;
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    fs::path relative = fs::relative(file, src);
    std::string where = relative.generic_string();
    std::string folder = relative.begin()->string();
    auto own = rank.find(folder);
    if (own == rank.end()) {
      problems.push_back(where + ": folder src/" + folder + " is not in the layer order");
      continue;
    }
    std::ifstream in(file);
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
      ++line_number;
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      std::string at = where + ":" + std::to_string(line_number) + ": ";
      std::string target = m[2];
      if (m[1] == "<") {
        // The viewers draw with Dear ImGui; its platform backends stay in src/platform/.
        if (folder == "debug" && target == "imgui.h") continue;
        if (folder != "platform" && !AllowedAbovePlatform(target))
          problems.push_back(at + "<" + target + "> belongs in src/platform/");
        continue;
      }
      std::string first = target.substr(0, target.find('/'));
      auto other = rank.find(first);
      if (other != rank.end() && first != folder && other->second >= own->second) {
        problems.push_back(at + "\"" + target + "\" points " + (other->second == own->second ? "sideways" : "up") +
                           " from " + folder + " to " + first);
        continue;
      }
      // The real desktop backends are chosen once, by the executable's entry point.
      if (target.rfind("platform/sdl/", 0) == 0 && where.rfind("platform/sdl/", 0) != 0 && where != "app/entry.cpp")
        problems.push_back(at + "\"" + target + "\" is for the SDL backends and the entry point only");
    }
  }
  return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Layering, TheSourceTreeFollowsTheLayerOrder) {
  std::map<std::string, int> rank = ParseLayers(FERRO_LAYERS);
  // These known ranks guard against a layer list that was passed in empty or split wrongly; at()
  // throws if a name is missing.
  ASSERT_EQ(rank.at("platform"), 0);
  ASSERT_EQ(rank.at("audio"), rank.at("presentation"));
  std::vector<std::string> problems = CheckTree(fs::path(FERRO_SOURCE_DIR) / "src", rank);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Layering, PlantedIncludesAreFoundWithFileAndLine) {
  std::map<std::string, int> rank =
      ParseLayers("platform core resources graphics audio+script+presentation story screens debug app");
  struct Case {
    const char* file;
    const char* include;
    const char* expected;  // a part of the problem reported, or "" for none
  };
  const Case cases[] = {
      {"graphics/a.cpp", "\"script/interpreter.h\"", "graphics/a.cpp:3: \"script/interpreter.h\" points up"},
      {"audio/a.cpp", "\"presentation/scene.h\"", "points sideways from audio to presentation"},
      {"presentation/a.h", "\"script/command_table.h\"", "points sideways"},
      {"core/a.cpp", "<SDL.h>", "<SDL.h> belongs in src/platform/"},
      {"resources/a.cpp", "<sys/stat.h>", "<sys/stat.h> belongs"},
      {"app/a.cpp", "<unistd.h>", "<unistd.h> belongs"},
      {"graphics/a.cpp", "\"platform/sdl/window_sdl.h\"", "for the SDL backends"},
      {"tools/a.cpp", "<vector>", "src/tools is not in the layer order"},
      {"story/a.cpp", "\"script/interpreter.h\"", ""},
      {"graphics/a.cpp", "\"core/log.h\"", ""},
      {"resources/a.cpp", "<png.h>", ""},
      {"graphics/a.cpp", "<immintrin.h>", ""},
      {"debug/a.cpp", "<imgui.h>", ""},
      {"screens/a.cpp", "<imgui.h>", "<imgui.h> belongs"},
      {"platform/a.cpp", "<unistd.h>", ""},
      {"app/entry.cpp", "\"platform/sdl/backend_sdl.h\"", ""},
      {"platform/sdl/a.cpp", "\"platform/sdl/window_sdl.h\"", ""},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    fs::path file = fs::path(dir.path()) / "src" / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "// planted\n\n#include " << c.include << "\n";
    std::vector<std::string> problems = CheckTree(fs::path(dir.path()) / "src", rank);
    if (*c.expected == '\0') {
      EXPECT_TRUE(problems.empty()) << c.file << " " << c.include << ": " << Joined(problems);
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.file << " " << c.include << ": " << Joined(problems);
      EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
    }
  }
}

}  // namespace
