// ferro-lint: checks the scripts of a game for what the engine would pass over in silence.
//
//   ferro-lint GAME_DIR         the scripts of GAME_DIR/msg.arc (keys from GAME_DIR/ferrowind.ini), with the
//                               names of gra.arc, snd.arc and dat.arc and its variable.csv; for a source
//                               folder as ferro-gamebuild reads it, the *.txt files of its msg folder and
//                               its dat/variable.csv; for any other folder, its *.txt files
//   ferro-lint SCRIPT.txt ...   the given script files, checked together
//   ferro-lint --commands       the table of every script command: family, arguments, step codes and whether
//                               this build performs it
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
#include "resources/archive.h"
#include "resources/game_files.h"
#include "resources/game_profile.h"
#include "resources/game_text.h"
#include "script/command_reference.h"
#include "script/script_lint.h"
#include "story/command_list.h"

namespace {

// The extras' lists the checker reads beside the scripts (Shift-JIS names).
constexpr const char* kCheckedLists[] = {"回想リストグループ1.csv", "サウンドリスト.csv"};

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file of at most `limit` bytes (UTF-8 path); false with the reason in `error`.
bool ReadFile(const std::string& path, std::string* out, std::string* error, size_t limit = platform::kMaxFileSize) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(platform::Utf8ToSjis(path), &bytes, error, limit)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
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
  std::string ini, error;
  const std::string ini_path = dir + "/" + GameProfile::kFileName;
  if (ReadFile(ini_path, &ini, &error, platform::kMaxTextFileSize)) {
    std::string problems;
    if (!profile.Parse(ini, &problems)) std::fprintf(stderr, "ferro-lint: %s: %s", ini_path.c_str(), problems.c_str());
  } else if (platform::PathExists(platform::Utf8ToSjis(ini_path))) {
    std::fprintf(stderr, "ferro-lint: %s: %s\n", ini_path.c_str(), error.c_str());
    return false;
  }
  CArchive archive;
  archive.SetKey(profile.KeyOfSlot(0));
  if (!archive.Load(platform::Utf8ToSjis(dir + "/msg.arc"), &error)) {
    std::fprintf(stderr, "ferro-lint: %s/msg.arc: %s\n", dir.c_str(), error.c_str());
    return false;
  }
  int scripts = 0;
  for (const auto& [normalised, place] : archive.SortedIndex()) {
    const CArchive::Entry& entry = archive.Entries()[place];
    if (!EndsWithTxt(entry.name)) continue;
    std::string why;
    if (!archive.CheckEntry(entry, &why)) {
      std::fprintf(stderr, "ferro-lint: %s: damaged in msg.arc: %s\n", platform::SjisToUtf8(entry.name).c_str(),
                   why.c_str());
      return false;
    }
    std::string text(entry.unpacked_size, '\0');
    if (!archive.ReadEntry(entry, text.data())) {
      std::fprintf(stderr, "ferro-lint: %s: cannot be read from msg.arc\n", platform::SjisToUtf8(entry.name).c_str());
      return false;
    }
    linter->AddScript(entry.name, std::move(text));
    ++scripts;
  }
  std::fprintf(stderr, "ferro-lint: %d scripts in %s/msg.arc\n", scripts, dir.c_str());
  // The pictures, sounds and data lists the commands name are looked up in their archives, the variables in
  // the variable list.
  for (int slot : {kSlotPictures, kSlotSounds, kSlotData}) {
    CArchive names;
    names.SetKey(profile.KeyOfSlot(slot));
    if (!names.Load(platform::Utf8ToSjis(dir + "/" + CGameFiles::kArchiveFileNames[slot]), &error)) continue;
    std::vector<std::string> list;
    for (const CArchive::Entry& entry : names.Entries()) list.push_back(entry.name);
    linter->SetArchiveNames(slot, list);
    if (slot != kSlotData) continue;
    auto read = [&](const char* name, std::string* text) {
      const CArchive::Entry* entry = names.Find(name);
      std::string why;
      if (!entry || !names.CheckEntry(*entry, &why)) return false;
      text->assign(entry->unpacked_size, '\0');
      return names.ReadEntry(*entry, text->data()) != 0;
    };
    std::string text;
    if (read("variable.csv", &text)) linter->SetVariableDeclarations(std::move(text));
    for (const char* list : kCheckedLists)
      if (read(list, &text)) linter->AddList(list, std::move(text));
  }
  return true;
}

bool AddFile(const std::string& path, script::ScriptLinter* linter) {
  std::string bytes, error;
  if (!ReadFile(path, &bytes, &error)) {
    std::fprintf(stderr, "ferro-lint: %s: cannot be read: %s\n", path.c_str(), error.c_str());
    return false;
  }
  linter->AddScript(platform::Utf8ToSjis(BaseName(path)), AsGameText(bytes));
  return true;
}

// The *.txt files of `dir` (and of its sub-folders when `deep`), by path.
void ListScripts(const std::string& dir, bool deep, int depth, std::vector<std::string>* paths) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    const std::string path = dir + "/" + name;
    if (IsDirectory(path)) {
      if (deep && depth < CGameFiles::kMaxFolderDepth) ListScripts(path, deep, depth + 1, paths);
    } else if (EndsWithTxt(name)) {
      paths->push_back(path);
    }
  }
}

// A folder without msg.arc: a source folder as ferro-gamebuild reads it (scripts below msg/, the variable
// list in dat/), or a folder of scripts. A folder without any script is an error: a check of nothing would
// look like a clean game.
bool AddFolder(const std::string& dir, script::ScriptLinter* linter) {
  const bool source = IsDirectory(dir + "/msg");
  const std::string scripts = source ? dir + "/msg" : dir;
  std::vector<std::string> paths;
  ListScripts(scripts, source, 0, &paths);
  if (paths.empty()) {
    std::fprintf(stderr, "ferro-lint: %s: no msg.arc and no scripts (*.txt) to check\n", scripts.c_str());
    return false;
  }
  for (const std::string& path : paths)
    if (!AddFile(path, linter)) return false;
  std::fprintf(stderr, "ferro-lint: %zu scripts in %s\n", paths.size(), scripts.c_str());
  std::string variables, error;
  if (source && ReadFile(dir + "/dat/variable.csv", &variables, &error, platform::kMaxTextFileSize))
    linter->SetVariableDeclarations(AsGameText(variables));
  for (const char* list : kCheckedLists) {
    std::string text;
    if (source && ReadFile(dir + "/dat/" + platform::SjisToUtf8(list), &text, &error, platform::kMaxTextFileSize))
      linter->AddList(list, AsGameText(text));
  }
  return true;
}

// One line a command: name, family, step codes, whether this build performs it, and its arguments.
int PrintCommands() {
  auto performed = CommandsThisBuildPerforms();
  const auto& reference = script::CommandReference();
  int count = 0;
  std::printf("%-16s %-15s %-10s %-32s %s\n", "command", "family", "performed", "step codes", "arguments");
  for (size_t i = 0; i < reference.size(); ++i) {
    const script::CommandInfo& c = reference[i];
    std::string form = platform::SjisToUtf8(c.form);
    std::printf("%-16.*s %-15.*s %-10s %-32.*s %s\n", static_cast<int>(c.name.size()), c.name.data(),
                static_cast<int>(c.family.size()), c.family.data(), performed[i] ? "yes" : "not yet",
                static_cast<int>(c.codes.size()), c.codes.data(), form.empty() ? "-" : form.c_str());
    count += performed[i] ? 1 : 0;
  }
  std::printf("%zu commands, %d performed by this build, %zu not yet (they log once and do nothing)\n",
              reference.size(), count, reference.size() - static_cast<size_t>(count));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: ferro-lint GAME_DIR | SRC_DIR | SCRIPT.txt ...\n"
      "       ferro-lint --commands    every script command and whether this build performs it\n"
      "\n"
      "GAME_DIR   a built game: the scripts of msg.arc, with the names of gra.arc, snd.arc and dat.arc and its\n"
      "           variable.csv\n"
      "SRC_DIR    a source folder as ferro-gamebuild reads it: the scripts below msg/, dat/variable.csv\n"
      "SCRIPT.txt script files (UTF-8 or Shift-JIS), checked together\n"
      "Messages are \"file:line: error|warning: text\". Exit status: 1 when an error was found, 2 for a\n"
      "usage or read problem (a folder without scripts among them), 0 otherwise.\n";
  if (argc == 2 && std::string(argv[1]) == "--commands") return PrintCommands();
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(usage, stderr);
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
