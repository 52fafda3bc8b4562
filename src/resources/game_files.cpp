/*
 * Resolves a name and a slot number to the bytes of a file. Path setup fills the data folder and
 * archive paths and then reads the profile, whose keys OpenArchives passes on with those paths, so
 * setup has to come before opening. Loading, size and existence queries share one routing rule,
 * UsesArchive: a reader in archives_, or a recursive walk from the search root. The path helpers
 * at the end step by Shift-JIS characters, because a trail byte may have the value of a backslash.
 */
#include "resources/game_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/log.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "resources/file_time_text.h"
#include "resources/game_text.h"
#include "resources/text_lines.h"

namespace {

const char kNoArchiveData[] = "[×]アーカイブデータがありませんでした";
const char kNoSize[] = "[×]ファイルのサイズが取得できませんでした";
const char kNotInArchive[] = "[×]ファイルがアーカイブファイル内に見つかりませんでした";
const char kSearchFolder[] = "[▽]検索フォルダ";
const char kNotInFolders[] = "[×]ファイルが検索先から見つかりませんでした";

const std::string kNoPath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WithSlash(std::string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder.push_back('/');
  return folder;
}

// A zero-filled block of size + 1 bytes (the last one a NUL after the data), or null.
uint8_t* AllocateFileBuffer(size_t size) {
  // The guard keeps size + 1 from wrapping to 0. A size of 0 still gets one byte, so an empty file
  // has a non-null block and null means failure.
  return size == SIZE_MAX ? nullptr : static_cast<uint8_t*>(std::calloc(size + 1, 1));
}

}  // namespace

CFileBuffer::~CFileBuffer() { CGameFiles::FreeFile(&data); }

// ---- data paths ----

bool CGameFiles::SetDataFolder(std::string_view folder) {
  std::string path(folder);
  // With the working folder "/home/g", the folder "save" becomes "/home/g/save/" and "" becomes
  // "/home/g/". The member is assigned after the conversion, so a failure leaves the old folder in
  // force.
  if (path.empty() || !IsSeparator(path.front())) {
    std::string cwd = platform::WorkingFolder();
    std::string working;
    if (cwd.empty() || !platform::TryUtf8ToSjis(cwd, &working)) return false;
    path = path.empty() ? working : WithSlash(working) + path;
  }
  data_folder_ = WithSlash(std::move(path));
  return true;
}

// An empty folder stays empty here, which makes SearchRoot fall back to the data folder.
void CGameFiles::SetSearchRoot(std::string_view folder) { search_root_ = WithSlash(std::string(folder)); }

std::string CGameFiles::DataPath(std::string_view name) const { return data_folder_ + std::string(name); }

int CGameFiles::MakeDataFolder(std::string_view name) const { return platform::MakeDirectory(DataPath(name)) ? 1 : 0; }

const std::string& CGameFiles::ArchivePath(int slot) const {
  return slot >= 0 && slot < kArchiveSlots ? archive_paths_[static_cast<size_t>(slot)] : kNoPath;
}

void CGameFiles::SetArchivePath(int slot, std::string path) {
  if (slot >= 0 && slot < kArchiveSlots) archive_paths_[static_cast<size_t>(slot)] = std::move(path);
}

int CGameFiles::SetupPaths(int layout) {
  if (layout == kInstalledLayout) {
    if (!SetupInstalledPaths()) return 0;
  } else {
    for (int slot = 0; slot < kArchiveSlots; ++slot) SetArchivePath(slot, DataPath(kArchiveFileNames[slot]));
  }
  // Comes after the data folder is final, because the profile is read from there. The result is
  // dropped: a bad profile is logged but does not fail the setup.
  LoadProfile();
  return 1;
}

int CGameFiles::SetupInstalledPaths() {
  platform::SettingsStore store;
  // The values in the order they are read; the slot each archive path belongs to (-1: not an archive).
  struct Value {
    const char* name;
    int slot;
  };
  // Position matters as well as slot: the code below takes values[0] as the data folder and
  // values[6] as the media type. PICT_ARC, at index 1, goes to slot 1, and SCRIPT_ARC, at index 2,
  // to slot 0.
  static constexpr Value kValues[] = {{"INSTALL_PATH", -1}, {"PICT_ARC", 1}, {"SCRIPT_ARC", 0}, {"SOUND_ARC", 2},
                                      {"DATA_ARC", 3},      {"LIB_ARC", 4},  {"MEDIA_TYPE", -1}};
  std::string values[std::size(kValues)];
  bool ok = store.Open(kInstallKey);
  if (!ok && platform::PathExists(platform::Utf8ToSjis(platform::SettingsStore::PathOfKey(kInstallKey))))
    EngineLog().Printf("%s: %s", platform::SettingsStore::PathOfKey(kInstallKey).c_str(), store.Error().c_str());
  for (size_t i = 0; ok && i < std::size(kValues); ++i) {
    ok = store.GetString(kValues[i].name, &values[i]);
    values[i].resize(SjisPrefixLength(values[i], kMaxInstallValue));
  }
  uint32_t install_type = 0;
  if (ok) ok = store.GetDword("INSTALL_TYPE", &install_type);
  // No member has been written yet, so a failed setup leaves the previous paths as they were.
  if (!ok) {
    platform::MessageBox(nullptr, "『Ferrowind体験版』がインストールされていません。", "Ferrowind体験版",
                         platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  data_folder_ = WithSlash(values[0]);
  for (size_t i = 0; i < std::size(kValues); ++i)
    if (kValues[i].slot >= 0) SetArchivePath(kValues[i].slot, values[i]);
  media_type_ = values[6];
  install_type_ = install_type;
  return 1;
}

int CGameFiles::LoadProfile() {
  // Parse keeps values the text does not name, so without this reset a second load would mix in
  // keys of the earlier profile.
  profile_ = GameProfile();
  std::vector<uint8_t> text;
  std::string error;
  const std::string path = DataPath(GameProfile::kFileName);
  if (!platform::ReadWholeFile(path, &text, &error, platform::kMaxTextFileSize)) {
    if (!platform::PathExists(path)) return 1;  // no profile: this game's defaults
    EngineLog().Printf("%s: %s", GameProfile::kFileName, error.c_str());
    Log("[×]ゲーム設定が読めません", path);
    return 0;
  }
  std::string problems;
  if (profile_.Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &problems)) return 1;
  EngineLog().Printf("%s: %s", GameProfile::kFileName, problems.c_str());
  Log("[×]ゲーム設定の値が正しくありません", DataPath(GameProfile::kFileName));
  return 0;
}

// ---- archives ----

void CGameFiles::Log(std::string_view message, std::string_view name) const {
  if (log_) log_->Log(message, name, 1);
}

const CArchive* CGameFiles::Reader(int slot) const {
  return slot >= 0 && slot < kArchiveReaders ? &archives_[static_cast<size_t>(slot)] : nullptr;
}

int CGameFiles::OpenArchives() {
  for (int slot = 0; slot < kArchiveSlots; ++slot) OpenArchive(slot, ArchivePath(slot), profile_.KeyOfSlot(slot));
  return 1;
}

int CGameFiles::OpenArchive(int slot, std::string_view path, std::string_view key) {
  if (slot < 0 || slot >= kArchiveSlots) return 1;
  CArchive& archive = archives_[static_cast<size_t>(slot)];
  archive.SetKey(key);
  platform::FileStatus status;
  if (archive.Open(path) && platform::GetFileStatus(path, &status)) {
    records_[static_cast<size_t>(slot)] = status;
  } else {
    Log(kNoArchiveData, path);
  }
  return 1;
}

void CGameFiles::ClearArchiveRecords() { records_.fill(platform::FileStatus{}); }

CArchive* CGameFiles::FindPicture(std::string_view name) {
  CArchive& pictures = archives_[kSlotPictures];
  return pictures.Find(name) ? &pictures : nullptr;
}

int CGameFiles::FormatArchiveTime(int slot, char* buffer, size_t size) const {
  if (slot < 0 || slot >= kArchiveSlots || size == 0) return 0;
  return FormatFileTime(records_[static_cast<size_t>(slot)].modify_time, buffer, size);
}

// ---- files ----

void CGameFiles::FreeFile(uint8_t** buffer) {
  std::free(*buffer);
  *buffer = nullptr;
}

int CGameFiles::LoadFile(std::string_view name, int slot, uint8_t** buffer, size_t* size) {
  // *buffer must be null or a heap block that free accepts. `name` must not point into that block,
  // as it is used after the release.
  FreeFile(buffer);
  *size = 0;
  return UsesArchive(slot) ? ReadFromArchive(name, slot, buffer, size) : ReadFromFolder(name, buffer, size);
}

int CGameFiles::LoadFile(std::string_view name, int slot, CFileBuffer* file) {
  return LoadFile(name, slot, &file->data, &file->size);
}

int CGameFiles::LoadUnscrambled(std::string_view name, int slot, CFileBuffer* file) {
  int result = LoadFile(name, slot, file);
  // The extension test ignores ASCII case. With the default key 0x51 a stored 0x92 becomes 0x41
  // and a stored 0x10 wraps to 0xBF.
  if (result && file->data && HasExtension(name, "lib")) UnscrambleData(file->data, file->size, profile_.lib_key);
  return result;
}

int CGameFiles::ReadFromArchive(std::string_view name, int slot, uint8_t** buffer, size_t* size) {
  const CArchive* archive = Reader(slot);
  // Sounds are looked up first so that a missing one is logged as not in the archive; the other
  // slots go straight to GetSize, whose failure is logged as a size failure.
  if (slot == kSlotSounds && !(archive && archive->Exists(name))) {
    Log(kNotInArchive, name);
    return 0;
  }
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (!archive || !archive->GetSize(name, &length) || !(data = AllocateFileBuffer(length))) {
    Log(kNoSize, name);
    return 0;
  }
  if (!archive->Read(name, data)) {
    std::free(data);
    Log(kNotInArchive, name);
    return 0;
  }
  *buffer = data;
  *size = length;
  return 1;
}

int CGameFiles::ReadFromFolder(std::string_view name, uint8_t** buffer, size_t* size) {
  std::string path;
  if (!FindInFolders(name, &path)) {
    Log(kSearchFolder, SearchRoot());
    Log(kNotInFolders, name);
    return 0;
  }
  // A found file that cannot be read whole is a failure: the caller treats it as missing.
  std::string error;
  std::FILE* f = platform::OpenFile(path, "rb", &error);
  const uint64_t length = platform::OpenFileSize(f);
  if (f && length > platform::kMaxFileSize) error = "larger than " + std::to_string(platform::kMaxFileSize) + " bytes";
  uint8_t* data = f && length <= platform::kMaxFileSize ? AllocateFileBuffer(static_cast<size_t>(length)) : nullptr;
  // A short read counts as failure. An empty file passes: its block has one byte, and fread's 0
  // equals the length.
  bool ok = data && std::fread(data, 1, static_cast<size_t>(length), f) == length;
  if (f) std::fclose(f);
  if (!ok) {
    std::free(data);
    if (!error.empty()) EngineLog().Printf("CGameFiles::ReadFromFolder %s: %s", path.c_str(), error.c_str());
    Log(kSearchFolder, SearchRoot());
    Log(kNotInFolders, path);
    return 0;
  }
  *buffer = data;
  *size = static_cast<size_t>(length);
  // Scripts and lists an author saves while writing are UTF-8, often with LF line ends, as the sources of
  // the game builder are; the game reads Shift-JIS with CR LF. Such a file is read as the builder would
  // write it. A file that is no UTF-8 (Shift-JIS, as ferro-arc unpack writes it) is read as it is.
  if (HasExtension(name, "txt") || HasExtension(name, "csv")) {
    std::string_view bytes(reinterpret_cast<const char*>(data), *size);
    std::string sjis;
    uint8_t* converted = nullptr;
    // The block is swapped when the text converts, the result differs and a new block is
    // available; otherwise the bytes from disk stay. "a\nb", 3 bytes, becomes "a\r\nb", 4 bytes.
    // `bytes` views the old block and is invalid after the free.
    if (Utf8ToGameText(bytes, &sjis, nullptr) && sjis != bytes && (converted = AllocateFileBuffer(sjis.size()))) {
      std::memcpy(converted, sjis.data(), sjis.size());
      std::free(data);
      *buffer = converted;
      *size = sjis.size();
    }
  }
  return 1;
}

size_t CGameFiles::GetFileSize(std::string_view name, int slot) const {
  if (UsesArchive(slot)) {
    const CArchive* archive = Reader(slot);
    uint32_t size = 0;
    return archive && archive->GetSize(name, &size) ? size : 0;
  }
  std::string path;
  platform::FileStatus status;
  // This is the size on disk. For a .txt or .csv that LoadFile converts, the loaded size can
  // differ, so take the length of loaded data from LoadFile.
  return FindInFolders(name, &path) && platform::GetFileStatus(path, &status) ? static_cast<size_t>(status.size) : 0;
}

int CGameFiles::FileExists(std::string_view name, int slot) const {
  if (UsesArchive(slot)) {
    const CArchive* archive = Reader(slot);
    return archive ? archive->Exists(name) : 0;
  }
  std::string path;
  return FindInFolders(name, &path);
}

int CGameFiles::FindInFolders(std::string_view name, std::string* found) const {
  return FindInFolders(name, SearchRoot(), found);
}

int CGameFiles::FindInFolders(std::string_view name, std::string_view folder, std::string* found) const {
  // The name is lowered once here, as Search compares it with lowered entry names. Entries are
  // bare names, so `name` must carry no folder part: "sub/a.txt" matches nothing.
  return Search(SjisLowerAscii(name), WithSlash(std::string(folder)), 0, found);
}

int CGameFiles::Search(std::string_view lowered_name, const std::string& folder, int depth, std::string* found) const {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, &entries)) return 0;
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.kind == platform::EntryKind::kFolder) {
      // The search root is depth 0. A folder at depth 64 is still listed, but its subfolders are
      // not entered, which bounds the recursion. A folder listed ahead of a matching file is
      // searched first, so a match inside it wins.
      if (depth < kMaxFolderDepth && Search(lowered_name, folder + entry.name + "/", depth + 1, found)) return 1;
    } else if (entry.kind == platform::EntryKind::kFile && SjisLowerAscii(entry.name) == lowered_name) {
      *found = folder + entry.name;
      return 1;
    }
  }
  return 0;
}

// ---- path helpers ----

namespace {

// Position of the last single-byte character `c` of a path (never a trail byte), or npos.
size_t FindLastChar(std::string_view path, bool (*match)(char)) {
  // The scan runs forward because, going backward, a trail byte cannot be told from a single-byte
  // character. In the pair 0x95 0x5C the second byte equals a backslash but is stepped over with
  // its lead. A length of 0 would loop forever, so it ends the scan.
  size_t last = std::string_view::npos;
  const char* end = path.data() + path.size();
  for (const char* p = path.data(); p < end;) {
    size_t n = SjisCharLength(p, end);
    if (n == 0) break;
    if (n == 1 && match(*p)) last = static_cast<size_t>(p - path.data());
    p += n;
  }
  return last;
}

}  // namespace

std::string_view BaseName(std::string_view path) {
  // "bgm/a.ogg" gives "a.ogg" and "bgm/" gives "". The result views into `path`, whose storage
  // must outlive it.
  size_t separator = FindLastChar(path, IsSeparator);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view Extension(std::string_view path) {
  std::string_view base = BaseName(path);
  // Searching the base name keeps a dot in a folder out of it: "v1.2/readme" has no extension.
  // "a.b.txt" gives "txt".
  size_t dot = FindLastChar(base, [](char c) { return c == '.'; });
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1);
}

int HasExtension(std::string_view path, std::string_view extension) {
  return SjisEqualNoCase(Extension(path), extension) ? 1 : 0;
}
