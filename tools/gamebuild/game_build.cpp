/*
 * Fills the entry lists of a GameBuild from source folders and recipe generators, then packs each
 * list into its archive file. The steps share nothing but the GameBuild: they append content
 * through Add and failures through Error, and the final writing step looks at the error list to
 * decide whether files are made. The profile has to be applied before the source folders are read,
 * because its lib key scrambles layout sources on the way in, and before writing, because it
 * supplies the key of each archive. Files from the folders are converted by their name endings;
 * generated pictures and sounds arrive finished and only have their names converted.
 */
#include "game_build.h"

#include <cstdio>
#include <cstring>

#include "picgen/picgen.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/archive_writer.h"
#include "resources/game_text.h"
#include "resources/text_lines.h"
#include "sndgen/synth.h"

namespace {

// Pictures and scripts compress well; sounds are compressed already.
constexpr bool kCompressed[kArchiveSlots] = {true, true, false, true, true};
// The layout behind this size: 40 frames of 28 bytes fill 0 to 1119, the loop value sits at 1124,
// the sheet name starts at 1129 and the mode byte is at 1389.
constexpr size_t kCellAnimationSize = 1392;

}  // namespace

// The slot must be 0 to kArchiveSlots - 1, as it indexes the array unchecked. Entry holds origin
// before data, so the order here differs from the parameters.
void GameBuild::Add(int slot, std::string name, std::vector<uint8_t> data, std::string origin) {
  archives[static_cast<size_t>(slot)].push_back(Entry{std::move(name), std::move(origin), std::move(data)});
}

bool ConvertText(const std::vector<uint8_t>& utf8, std::vector<uint8_t>* sjis, std::string* error) {
  std::string text;
  if (!Utf8ToGameText(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), &text, error))
    return false;
  // Reached only after a successful conversion, so on failure the caller's buffer keeps its old
  // content.
  sjis->assign(text.begin(), text.end());
  return true;
}

namespace {

// The size test comes first because the subtraction is unsigned and would wrap for a name shorter
// than the suffix.
bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && SjisEqualNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// An eye-animation source (CP932 text) as its 1392-byte file: lines "sheet NAME", "mode N", "loop N" and up
// to 40 lines "frame X Y W H HOLD"; "//" starts a comment.
bool EncodeCellAnimation(std::string_view text, std::vector<uint8_t>* out, std::string* error) {
  // Everything starts as zero, so unused frames, the gaps between fields and settings the source
  // leaves out stay zero.
  out->assign(kCellAnimationSize, 0);
  int frames = 0, number = 0;
  size_t pos = 0;
  auto put = [&](size_t at, int32_t v) { std::memcpy(out->data() + at, &v, 4); };
  while (pos < text.size()) {
    std::string line;
    const size_t step = ReadLine(text.data() + pos, text.size() - pos, &line);
    // A step of 0 jumps to the end of the text, otherwise the loop would never finish.
    pos += step == 0 ? text.size() - pos : step;
    ++number;
    // Cutting the comment before parsing makes a line that holds only a comment look blank, and
    // blank lines are skipped below. They still count in number, so error messages give the true
    // line.
    if (const size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    char word[16] = {};
    char name[260] = {};
    int32_t v[5] = {};
    if (std::sscanf(line.c_str(), "%15s", word) != 1) continue;
    const std::string w = word;
    if (w == "sheet" && std::sscanf(line.c_str(), "%*s %259s", name) == 1) {
      // Copied without its terminator, which the zeroed buffer supplies: the longest name, 259
      // bytes, ends at 1387 and leaves 1388 zero, just before the mode byte.
      std::memcpy(out->data() + 1129, name, std::strlen(name));
    } else if (w == "mode" && std::sscanf(line.c_str(), "%*s %d", &v[0]) == 1) {
      (*out)[1389] = static_cast<uint8_t>(v[0]);
    } else if (w == "loop" && std::sscanf(line.c_str(), "%*s %d", &v[0]) == 1) {
      put(1124, v[0]);
    } else if (w == "frame" && frames < 40 &&
               std::sscanf(line.c_str(), "%*s %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) {
      // Frame n starts at n * 28. The second frame has X, Y, W and H at 28, 32, 36 and 40 and HOLD
      // at 52; the 8 bytes between H and HOLD stay zero. A 41st frame line fails the count test
      // and ends in the error branch.
      const size_t at = static_cast<size_t>(frames++) * 28;
      for (int k = 0; k < 4; ++k) put(at + 4 * k, v[k]);
      put(at + 24, v[4]);
    } else {
      *error = "line " + std::to_string(number) + ": expected sheet NAME, mode N, loop N or frame X Y W H HOLD";
      return false;
    }
  }
  return true;
}

void AddFolder(GameBuild& build, int slot, const std::string& folder, int depth) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, &entries)) return;  // an absent folder: an empty archive
  for (const platform::DirectoryEntry& entry : entries) {
    // Besides hidden files this skips "." and "..", which would otherwise make the recursion
    // revisit the same folders.
    if (entry.name.empty() || entry.name[0] == '.') continue;
    std::string path = folder + entry.name;
    std::string shown = platform::SjisToUtf8(path);
    if (entry.kind == platform::EntryKind::kFolder) {
      // The depth starts at 0 for the slot's own folder, so sub-folders are followed down to
      // kMaxFolderDepth levels below it; deeper ones are passed over without a message.
      if (depth < CGameFiles::kMaxFolderDepth) AddFolder(build, slot, path + "/", depth + 1);
      continue;
    }
    if (entry.kind != platform::EntryKind::kFile) continue;
    std::vector<uint8_t> data;
    if (!platform::ReadWholeFile(path, &data)) {
      // A bad file is recorded and the walk goes on, so one run reports the problems of many
      // files.
      build.Error("cannot read " + shown);
      continue;
    }
    std::string name = entry.name;
    // Decided once here, while the name still has its full ending.
    bool layout = EndsWithNoCase(name, ".lib.txt");
    if (layout || HasExtension(name, "txt") || HasExtension(name, "csv")) {
      std::vector<uint8_t> text;
      std::string error;
      if (!ConvertText(data, &text, &error)) {
        build.Error(shown + ": " + error);
        continue;
      }
      data = std::move(text);
      // The encoder runs on the converted text, so the sheet name it stores is already CP932.
      if (EndsWithNoCase(name, ".anm.txt")) {
        std::vector<uint8_t> animation;
        if (!EncodeCellAnimation(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &animation,
                                 &error)) {
          build.Error(shown + ": " + error);
          continue;
        }
        data = std::move(animation);
        // Drops ".txt": "blink.anm.txt" becomes the entry "blink.anm".
        name.resize(name.size() - 4);
      }
      if (layout) {
        name.resize(name.size() - 4);
        // Scrambling must follow the text conversion, which could not read scrambled bytes.
        ScrambleData(data.data(), data.size(), build.profile.lib_key);
      }
    }
    build.Add(slot, std::move(name), std::move(data), shown);
  }
}

}  // namespace

void AddSourceFolders(GameBuild& build) {
  for (int slot = 0; slot < kArchiveSlots; ++slot) AddFolder(build, slot, build.source + kSourceFolders[slot] + "/", 0);
}

void ApplyProfile(GameBuild& build) {
  std::vector<uint8_t> text;
  std::string path = build.source + GameProfile::kFileName;
  // Without the file the profile keeps its defaults and nothing is copied.
  if (!platform::ReadWholeFile(path, &text)) return;
  std::string problems;
  if (!build.profile.Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &problems)) {
    build.Error(platform::SjisToUtf8(path) + ":\n" + problems);
    return;
  }
  // Copies the bytes as they were read, and only once they have parsed.
  if (!platform::WriteFileAtomically(build.output + GameProfile::kFileName, text.data(), text.size()))
    build.Error("cannot write " + platform::SjisToUtf8(build.output) + GameProfile::kFileName);
}

bool WriteArchives(GameBuild& build) {
  // An error already recorded by an earlier step stops the loop before the first archive. An error
  // in a later slot leaves the archives written before it in place.
  for (int slot = 0; slot < kArchiveSlots && build.errors.empty(); ++slot) {
    CArchiveWriter writer(build.profile.KeyOfSlot(slot), kCompressed[slot]);
    std::string error;
    // Each entry of the slot is tried even after one fails, so their errors appear together. The
    // data is moved into the writer, so the lists cannot be written a second time.
    for (GameBuild::Entry& entry : build.archives[static_cast<size_t>(slot)])
      if (!writer.Add(entry.name, std::move(entry.data), &error)) build.Error(entry.origin + ": " + error);
    std::string path = build.output + CGameFiles::kArchiveFileNames[slot];
    if (build.errors.empty() && !writer.WriteFile(path, &error)) build.Error(error);
    if (build.errors.empty())
      std::printf("ferro-gamebuild: %s: %zu entries\n", platform::SjisToUtf8(path).c_str(), writer.EntryCount());
  }
  return build.errors.empty();
}

void AddGeneratedPictures(GameBuild& build) {
  std::vector<platform::DirectoryEntry> listing;
  // The listing only tells whether the folder exists; the generator reads the recipes itself.
  if (!platform::ListDirectory(build.source + "pictures", &listing)) return;  // a game without recipes
  std::string recipes = platform::DiskPath(build.source) + "pictures";
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  // The whole set is added or none of it: a failure records one error and returns before the first
  // Add.
  if (!picgen::GeneratePictureSet(recipes, &pictures, &error)) {
    build.Error(error);
    return;
  }
  for (picgen::GeneratedPicture& p : pictures)
    build.Add(kSlotPictures, platform::Utf8ToSjis(p.name), std::move(p.file), "game/pictures/" + p.name);
}

void AddGeneratedSounds(GameBuild& build) {
  std::vector<platform::DirectoryEntry> listing;
  if (!platform::ListDirectory(build.source + "sounds", &listing)) return;  // a game without sound recipes
  std::vector<std::string> notes;
  std::vector<sndgen::GeneratedSound> sounds;
  std::string error;
  if (!sndgen::GenerateGameSounds(platform::DiskPath(build.source) + "sounds", &sounds, &notes, &error)) {
    build.Error("game/sounds/" + error);
    return;
  }
  // Notes are printed but not recorded as errors, so they do not stop the archives from being
  // written.
  for (const std::string& note : notes) std::printf("ferro-gamebuild: %s\n", note.c_str());
  for (sndgen::GeneratedSound& s : sounds)
    build.Add(kSlotSounds, platform::Utf8ToSjis(s.name), std::move(s.file), "game/sounds/" + s.name);
}

// Looks at the collected entries, not at the disk, so it has to run after the steps that add them.
void NoteMissingEntries(GameBuild& build) {
  struct Needed {
    int slot;
    const char* name;
    const char* why;
  };
  static const Needed kNeeded[] = {
      {kSlotScripts, "main.txt", "a new game has no story to start"},
      {kSlotScripts, "demo.txt",
       u8"the game says \"demo.txt がありません。\" at every start (a demo.txt of the one line <TitleReturn> goes "
       u8"to the title at once)"},
      {kSlotSystem, "system2.lib", "the game has no key map: clicks and keys do nothing"},
      {kSlotSystem, "system1.lib", "the message window has no system buttons"},
      {kSlotData, "variable.csv", "no variable is declared: every variable command does nothing"},
  };
  for (const Needed& needed : kNeeded) {
    bool found = false;
    for (const GameBuild::Entry& entry : build.archives[static_cast<size_t>(needed.slot)])
      found |= SjisEqualNoCase(entry.name, needed.name);
    // System entries are named in the message by their source file, hence the extra ".txt": a
    // missing "system2.lib" is reported as "system2.lib.txt".
    if (!found)
      std::printf("ferro-gamebuild: note: %s has no %s%s: %s\n", kSourceFolders[needed.slot], needed.name,
                  needed.slot == kSlotSystem ? ".txt" : "", needed.why);
  }
}
