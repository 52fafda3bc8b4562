// ferro-lint: checks the scripts of a game for what the engine would pass over in silence.
//
//   ferro-lint GAME_DIR         the scripts of GAME_DIR/msg.arc (keys from GAME_DIR/ferrowind.ini), or, for a
//                               folder without archives, its *.txt files
//   ferro-lint SCRIPT.txt ...   the given script files, checked together
//
// Script files may be Shift-JIS (as the game reads them) or UTF-8 (as the sample game's sources are kept).
// Messages are printed as UTF-8, one per line: "file:line: error: text". The exit status is 1 when an error
// was found, 2 for a usage or read problem, 0 otherwise.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/game_text.h"
#include "resources/archive.h"
#include "resources/game_profile.h"
#include "script/script_lint.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFile(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Script text as the game reads it: UTF-8 sources become Shift-JIS with CR LF, as the game builder makes them.
std::string AsGameText(const std::string& bytes) {
  std::string sjis;
  // A file that is no UTF-8 is taken to be Shift-JIS already.
  return Utf8ToGameText(bytes, &sjis, nullptr) ? sjis : bytes;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithTxt(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".txt";
}

bool AddArchive(const std::string& dir, script::ScriptLinter* linter) {
  GameProfile profile;
  std::string ini;
  if (ReadFile(dir + "/" + GameProfile::kFileName, &ini)) {
    std::string problems;
    if (!profile.Parse(ini, &problems)) std::fprintf(stderr, "ferro-lint: %s", problems.c_str());
  }
  CArchive archive;
  archive.SetKey(profile.KeyOfSlot(0));
  std::string error;
  if (!archive.Load(platform::Utf8ToSjis(dir + "/msg.arc"), &error)) {
    std::fprintf(stderr, "ferro-lint: %s/msg.arc: %s\n", dir.c_str(), error.c_str());
    return false;
  }
  int scripts = 0;
  for (const auto& [normalised, place] : archive.SortedIndex()) {
    const CArchive::Entry& entry = archive.Entries()[place];
    if (!EndsWithTxt(entry.name)) continue;
    std::string text(entry.unpacked_size, '\0');
    if (!archive.ReadEntry(entry, text.data())) {
      std::fprintf(stderr, "ferro-lint: %s: cannot be read from msg.arc\n", platform::SjisToUtf8(entry.name).c_str());
      return false;
    }
    linter->AddScript(entry.name, std::move(text));
    ++scripts;
  }
  std::fprintf(stderr, "ferro-lint: %d scripts in %s/msg.arc\n", scripts, dir.c_str());
  return true;
}

bool AddFile(const std::string& path, script::ScriptLinter* linter) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "ferro-lint: %s: cannot be read\n", path.c_str());
    return false;
  }
  linter->AddScript(platform::Utf8ToSjis(BaseName(path)), AsGameText(bytes));
  return true;
}

bool AddFolder(const std::string& dir, script::ScriptLinter* linter) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (EndsWithTxt(name)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (!AddFile(dir + "/" + name, linter)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ferro-lint GAME_DIR | SCRIPT.txt ...\n");
    return 2;
  }
  script::ScriptLinter linter;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    bool ok;
    if (IsDirectory(path)) {
      struct stat st;
      ok = stat((path + "/msg.arc").c_str(), &st) == 0 ? AddArchive(path, &linter) : AddFolder(path, &linter);
    } else {
      ok = AddFile(path, &linter);
    }
    if (!ok) return 2;
  }
  int errors = 0;
  int warnings = 0;
  for (const script::LintMessage& m : linter.Check()) {
    std::printf("%s\n", platform::SjisToUtf8(script::FormatLintMessage(m)).c_str());
    (m.error ? errors : warnings)++;
  }
  std::fprintf(stderr, "ferro-lint: %d error(s), %d warning(s)\n", errors, warnings);
  return errors ? 1 : 0;
}
