#include "game_build.h"

#include <cstdio>

#include "picgen/picgen.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/archive_writer.h"
#include "resources/game_text.h"
#include "resources/text_lines.h"

namespace {

// Pictures and scripts compress well; sounds are compressed already.
constexpr bool kCompressed[kArchiveSlots] = {true, true, false, true, true};

}  // namespace

void GameBuild::Add(int slot, std::string name, std::vector<uint8_t> data, std::string origin) {
  archives[static_cast<size_t>(slot)].push_back(Entry{std::move(name), std::move(origin), std::move(data)});
}

bool ConvertText(const std::vector<uint8_t>& utf8, std::vector<uint8_t>* sjis, std::string* error) {
  std::string text;
  if (!Utf8ToGameText(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), &text, error))
    return false;
  sjis->assign(text.begin(), text.end());
  return true;
}

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && SjisEqualNoCase(name.substr(name.size() - suffix.size()), suffix);
}

void AddFolder(GameBuild& build, int slot, const std::string& folder, int depth) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, &entries)) return;  // an absent folder: an empty archive
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    std::string path = folder + entry.name;
    std::string shown = platform::SjisToUtf8(path);
    if (entry.kind == platform::EntryKind::kFolder) {
      if (depth < CGameFiles::kMaxFolderDepth) AddFolder(build, slot, path + "/", depth + 1);
      continue;
    }
    if (entry.kind != platform::EntryKind::kFile) continue;
    std::vector<uint8_t> data;
    if (!platform::ReadWholeFile(path, &data)) {
      build.Error("cannot read " + shown);
      continue;
    }
    std::string name = entry.name;
    bool layout = EndsWithNoCase(name, ".lib.txt");
    if (layout || HasExtension(name, "txt") || HasExtension(name, "csv")) {
      std::vector<uint8_t> text;
      std::string error;
      if (!ConvertText(data, &text, &error)) {
        build.Error(shown + ": " + error);
        continue;
      }
      data = std::move(text);
      if (layout) {
        name.resize(name.size() - 4);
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
  if (!platform::ReadWholeFile(path, &text)) return;
  std::string problems;
  if (!build.profile.Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &problems)) {
    build.Error(platform::SjisToUtf8(path) + ":\n" + problems);
    return;
  }
  if (!platform::WriteFileAtomically(build.output + GameProfile::kFileName, text.data(), text.size()))
    build.Error("cannot write " + platform::SjisToUtf8(build.output) + GameProfile::kFileName);
}

bool WriteArchives(GameBuild& build) {
  for (int slot = 0; slot < kArchiveSlots && build.errors.empty(); ++slot) {
    CArchiveWriter writer(build.profile.KeyOfSlot(slot), kCompressed[slot]);
    std::string error;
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
  if (!platform::ListDirectory(build.source + "pictures", &listing)) return;  // a game without recipes
  std::string recipes = platform::DiskPath(build.source) + "pictures";
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  if (!picgen::GeneratePictureSet(recipes, &pictures, &error)) {
    build.Error(error);
    return;
  }
  for (picgen::GeneratedPicture& p : pictures)
    build.Add(kSlotPictures, platform::Utf8ToSjis(p.name), std::move(p.file), "game/pictures/" + p.name);
}
