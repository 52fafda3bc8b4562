#pragma once
// Folders of the data tree, seen the way the game names files: Shift-JIS paths and names.
//
// Listings are sorted, so that "the first file met" is the same on every machine and file system, and they
// never follow symbolic links, so that a link that points back up the tree cannot make a search endless.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind { kFile, kFolder, kOther };  // kOther: symbolic links, devices, sockets, ...

struct DirectoryEntry {
  std::string name;  // Shift-JIS
  EntryKind kind = EntryKind::kOther;
};

// Lists a folder (Shift-JIS path). Names come in CP932, sorted by their bytes (unsigned); "." and "..",
// and names that have no exact CP932 form (they could not be named by the game, nor be opened again
// through a Shift-JIS path), are left out. False if the folder cannot be read.
bool ListDirectory(std::string_view sjis_folder, std::vector<DirectoryEntry>* out);

// Size and times (seconds since 1970) of a file; false if it does not exist.
struct FileStatus {
  uint64_t size = 0;
  int64_t access_time = 0;
  int64_t modify_time = 0;
  int64_t change_time = 0;
};
bool GetFileStatus(std::string_view sjis_path, FileStatus* status);

// True if the path names a regular file (symbolic links to one included).
bool IsRegularFile(std::string_view sjis_path);

// True if both paths name the same existing file (the same device and inode, through links too).
bool IsSameFile(std::string_view sjis_a, std::string_view sjis_b);

// Creates a folder (not its parents); true if it exists afterwards.
bool MakeDirectory(std::string_view sjis_path);

// The process's working folder, UTF-8 as the operating system names it, without a trailing "/"; empty if
// it cannot be read (removed, or a path too long).
std::string WorkingFolder();
// Enters a folder (UTF-8 path) as the working folder; false with the reason in *error.
bool EnterFolder(const std::string& utf8_path, std::string* error);

}  // namespace platform
