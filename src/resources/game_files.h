#pragma once
// Every data file of the game by name: from one of the five archives (the normal case) or, in folder mode,
// by searching the data folder tree; the data paths; the movie settings file "movie.ini".
//
// The application owns one CGameFiles and forwards to it. Every failed lookup goes to the game error log
// with the file name and is reported to the caller as 0; nothing stops the game. Names and paths are
// Shift-JIS with "/" as the separator (a "\" in a game path works too); folders end in "/".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/constants.h"
#include "platform/directory.h"
#include "resources/archive.h"
#include "resources/game_profile.h"

class CGameErrorLog;

// Archive slots: kSlotScripts .. kSlotSystem, kArchiveSlots (core/constants.h).
// Readers: one per slot and a sixth that is never opened.
inline constexpr int kArchiveReaders = 6;

// A file read whole by LoadFile, freed with it. `data` has one NUL byte after the `size` bytes.
struct CFileBuffer {
  CFileBuffer() = default;
  ~CFileBuffer();
  CFileBuffer(const CFileBuffer&) = delete;
  CFileBuffer& operator=(const CFileBuffer&) = delete;

  std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }

  uint8_t* data = nullptr;
  size_t size = 0;
};

class CGameFiles {
 public:
  enum Layout { kFolderLayout = 0, kInstalledLayout = 1 };
  static constexpr const char* kArchiveFileNames[kArchiveSlots] = {"msg.arc", "gra.arc", "snd.arc", "dat.arc",
                                                                   "system.arc"};
  // The settings key of the installed layout.
  static constexpr const char* kInstallKey = "Software\\quenlow\\quillmere";
  static constexpr size_t kMaxInstallValue = 259;
  // Folder mode never descends deeper than this below the search root.
  static constexpr int kMaxFolderDepth = 64;

  // `log` receives the reports (none when null).
  explicit CGameFiles(CGameErrorLog* log = nullptr) : log_(log) {}

  // ---- data paths ----

  // The data folder ("" = the working folder; a relative folder is taken from the working folder), with
  // "/" appended. False (nothing changed) when the folder has no Shift-JIS form.
  bool SetDataFolder(std::string_view folder);
  const std::string& DataFolder() const { return data_folder_; }
  // Root of the folder-mode search: the data folder, or the custom data path of the startup settings.
  void SetSearchRoot(std::string_view folder);
  const std::string& SearchRoot() const { return search_root_.empty() ? data_folder_ : search_root_; }

  // The path setup. Folder layout: the archives are the data folder + "msg.arc" ... "system.arc".
  // Installed layout: the data folder, archive paths, media type and install type come from the settings
  // store key kInstallKey; when it or a value is missing a message box says so and the result is 0.
  // Both then read the game profile ("ferrowind.ini") of the data folder. 1 on success.
  int SetupPaths(int layout);
  const std::string& ArchivePath(int slot) const;
  void SetArchivePath(int slot, std::string path);
  const std::string& MediaType() const { return media_type_; }
  uint32_t InstallType() const { return install_type_; }

  // Reads the profile of the data folder (defaults when there is none); a profile with invalid values is
  // reported to the game error log and its valid values are used. 1, or 0 when it had problems.
  int LoadProfile();
  const GameProfile& Profile() const { return profile_; }
  void SetProfile(GameProfile profile) { profile_ = std::move(profile); }

  // 1 = archive mode, 0 = folder mode.
  void SetReadFromArchives(int flag) { read_from_archives_ = flag ? 1 : 0; }
  int ReadFromArchives() const { return read_from_archives_; }

  // data folder + name; MakeDataFolder makes data folder + name (1 when it exists afterwards).
  std::string DataPath(std::string_view name) const;
  int MakeDataFolder(std::string_view name) const;

  // ---- archives ----

  // Opens the five archives with the profile's keys; 1 (a missing archive is logged, its lookups fail).
  int OpenArchives();
  // Sets the key and opens one slot's archive; on success keeps the file's status as the slot's record,
  // otherwise logs "[×]アーカイブデータがありませんでした" with the path. 1 always.
  int OpenArchive(int slot, std::string_view path, std::string_view key);
  // Clears the five archive file records.
  void ClearArchiveRecords();
  CArchive& Archive(int slot) { return archives_[static_cast<size_t>(slot)]; }
  const CArchive& Archive(int slot) const { return archives_[static_cast<size_t>(slot)]; }
  const platform::FileStatus& ArchiveRecord(int slot) const { return records_[static_cast<size_t>(slot)]; }
  // The picture archive (slot 1) if it holds the name, else null.
  CArchive* FindPicture(std::string_view name);
  // The archive's modification time for the task viewer: "%4d/%2d/%2d(%2s) %02d:%02d" with the weekday
  // and 1; "ファイル実行" and 0 for a slot whose archive was not opened.
  int FormatArchiveTime(int slot, char* buffer, size_t size) const;

  // ---- files ----

  // Reads a whole file: from the slot's archive when the slot is 4 or archive mode is on, else from the
  // folders. Whatever *buffer held is freed first (and *buffer, *size cleared); on success *buffer is a new
  // zero-filled heap block of *size bytes plus a NUL, which the caller frees with FreeFile.
  int LoadFile(std::string_view name, int slot, uint8_t** buffer, size_t* size);
  int LoadFile(std::string_view name, int slot, CFileBuffer* file);
  // LoadFile, and a file whose extension is "lib" (layout files and other scrambled data) unscrambled by
  // the profile's lib key before anyone parses it.
  int LoadUnscrambled(std::string_view name, int slot, CFileBuffer* file);
  // The two halves of LoadFile; they only write *buffer and *size on success. A loose script or list
  // (.txt, .csv) that is UTF-8 is read as CP932 with CR LF, as the game builder writes it.
  int ReadFromArchive(std::string_view name, int slot, uint8_t** buffer, size_t* size);
  int ReadFromFolder(std::string_view name, uint8_t** buffer, size_t* size);
  static void FreeFile(uint8_t** buffer);

  // Size of a file (0 when missing) and whether it exists, from the same place LoadFile reads.
  size_t GetFileSize(std::string_view name, int slot) const;
  int FileExists(std::string_view name, int slot) const;

  // Folder mode: the first file met, depth first in sorted order, whose name equals `name` without regard
  // to ASCII case, below the search root or `folder`; 1 and its path (with its name as on disk), or 0.
  int FindInFolders(std::string_view name, std::string* found) const;
  int FindInFolders(std::string_view name, std::string_view folder, std::string* found) const;

  // ---- movie.ini ----

  // 1 and the first whitespace-delimited word of the data folder's "movie.ini", or 0 when it is missing.
  int MovieSetting(std::string* word) const;
  // 0 when the word is "off" (compared byte for byte), else 1, also without the file.
  int MoviesEnabled() const;
  // 1 when the word is "mpg" or the file is missing, else 0.
  int MpegMovies() const;

 private:
  bool UsesArchive(int slot) const { return slot == kSlotSystem || read_from_archives_ != 0; }
  const CArchive* Reader(int slot) const;
  void Log(std::string_view message, std::string_view name) const;
  int SetupInstalledPaths();
  int Search(std::string_view lowered_name, const std::string& folder, int depth, std::string* found) const;

  CGameErrorLog* log_;
  std::string data_folder_;
  std::string search_root_;
  std::array<std::string, kArchiveSlots> archive_paths_;
  std::string media_type_;
  uint32_t install_type_ = 0;
  int read_from_archives_ = 1;
  GameProfile profile_;
  std::array<CArchive, kArchiveReaders> archives_;
  std::array<platform::FileStatus, kArchiveSlots> records_{};
};

// Path helpers (Shift-JIS; "/" and "\" separate folders, never inside a two-byte character).
// The file name with its extension.
std::string_view BaseName(std::string_view path);
// The extension of the file name without its dot ("" when it has none).
std::string_view Extension(std::string_view path);
// 1 if the path's extension equals `extension` without regard to ASCII case.
int HasExtension(std::string_view path, std::string_view extension);
