// The game started on folders a hostile or unlucky user left damaged: every start ends as a clean one
// does (in the sanitizer build: without a report), and says what was wrong.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Archives the entries in the order given. The ASSERT macros need a void function and leave only
// this helper, so after a failed write the calling test still runs on.
void WriteArchive(const std::string& path, const std::string& key,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
  CArchiveWriter writer(key, true);
  std::string error;
  for (const auto& [name, content] : entries) ASSERT_TRUE(writer.Add(name, Bytes(content), &error)) << error;
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
}

// A stored archive of one entry whose index claims 4 GB.
void WriteHugeClaim(const std::string& path, const std::string& key, const std::string& name) {
  std::string image(8 + 44, '\0');
  image[0] = 1;
  // The name starts the 44-byte record and must stay under 32 bytes, or it would run into the size
  // written at byte 32. The zero fill ends it.
  image.replace(8, name.size(), name);
  for (int i = 0; i < 4; ++i) image[8 + 32 + i] = '\xFF';
  // The stored length is the true one, the four bytes of "data", so only the size before it lies.
  image[8 + 36] = 4;
  // The offset of the content: 8 + 44 = 52, right behind the index. It fits in one byte, so the
  // upper three stay zero.
  image[8 + 40] = static_cast<char>(image.size());
  // Scrambling comes last, once the fields are written in plain form, and leaves out the first 8
  // bytes.
  ScrambleArchiveIndex(reinterpret_cast<uint8_t*>(image.data() + 8), 44, key);
  testing_support::WriteFileText(path, image + "data");
}

// A small game: a script, a key map, a data list.
void WriteGame(const std::string& dir, const std::string& script) {
  WriteArchive(dir + "/msg.arc", "brask", {{"main.txt", script}});
  std::string key_map = "h\r\nleft,決定\r\n";
  // The key map is scrambled on its own with the profile's key before it goes into an archive that
  // has a different key.
  ScrambleData(reinterpret_cast<uint8_t*>(key_map.data()), key_map.size(), GameProfile().lib_key);
  WriteArchive(dir + "/system.arc", "gromp", {{"system2.lib", key_map}});
  WriteArchive(dir + "/dat.arc", "brask", {{"variable.csv", "kind,name\r\nINT,a,0,0,9\r\n"}});
}

TEST(DamagedFolders, EveryStartEndsCleanlyAndSaysWhatWasWrong) {
  // Builds "[l0]<Jump l1>[l1]<Jump l2>[l2]..." up to l15999, which jumps back to l0. No wait tag
  // lies on the way, so the script never pauses by itself.
  std::string loop = "[l0]";
  for (int i = 1; i < 16000; ++i) loop += "<Jump l" + std::to_string(i) + ">[l" + std::to_string(i) + "]";
  loop += "<Jump l0>\r\n";
  struct Damage {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* said;  // a text the run prints, or null
  } damages[] = {
      {"fifo archive",
       [](const std::string& d) {
         ::unlink((d + "/msg.arc").c_str());
         ::mkfifo((d + "/msg.arc").c_str(), 0600);
       },
       "msg.arc"},
      {"folder archive", [](const std::string& d) { ::mkdir((d + "/gra.arc").c_str(), 0700); }, nullptr},
      {"device archive", [](const std::string& d) { ::symlink("/dev/zero", (d + "/snd.arc").c_str()); }, nullptr},
      {"device profile", [](const std::string& d) { ::symlink("/dev/zero", (d + "/ferrowind.ini").c_str()); }, nullptr},
      {"looping profile", [](const std::string& d) { ::symlink("ferrowind.ini", (d + "/ferrowind.ini").c_str()); },
       nullptr},
      {"fifo movie.ini", [](const std::string& d) { ::mkfifo((d + "/movie.ini").c_str(), 0600); }, nullptr},
      {"4 GB data entry", [](const std::string& d) { WriteHugeClaim(d + "/dat.arc", "brask", "variable.csv"); },
       nullptr},
      {"4 GB key map", [](const std::string& d) { WriteHugeClaim(d + "/system.arc", "gromp", "system2.lib"); },
       u8"system2.lib が壊れています。"},
      {"endless script",
       [&](const std::string& d) {
         WriteArchive(d + "/msg.arc", "brask", {{"main.txt", loop}});
       },
       nullptr},
  };
  // Each case gets fresh folders, and the damage follows WriteGame because several cases replace a
  // file it has just written.
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempDir runtime, game;
    WriteGame(game.path(), "<Mov a,1>本文<KW>\r\n");
    damage.make(game.path());
    e2e::RunResult r = e2e::RunGame({"--headless", "--frames", "20", game.path()}, runtime.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The undefined behaviour sanitizer prints this text and by default carries on, so the exit
    // code alone could miss a report.
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    if (damage.said) {
      EXPECT_NE(r.err.find(damage.said), std::string::npos) << r.err;
    }
  }
}

}  // namespace
