/*
 * Answers questions about folders and files by turning the game's Shift-JIS path into its disk
 * form with DiskPath and asking the system. Names found by a listing go the other way, through
 * TryUtf8ToSjis. The working folder functions at the end use UTF-8 unconverted, and EnterFolder
 * changes what relative paths mean for the whole process.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"

namespace platform {
namespace {

// Uses the type readdir already gave and pays for a stat only where the file system reports
// DT_UNKNOWN. Not following links there keeps a link kOther on either route. An entry that
// vanished meanwhile is kOther as well.
EntryKind KindOf(int folder_fd, const char* name, unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return EntryKind::kFile;
    case DT_DIR: return EntryKind::kFolder;
    case DT_UNKNOWN: break;
    default: return EntryKind::kOther;
  }
  struct stat st;
  if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kOther;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

}  // namespace

bool ListDirectory(std::string_view sjis_folder, std::vector<DirectoryEntry>* out) {
  out->clear();
  std::string disk = DiskPath(sjis_folder);
  // An empty path means the working folder; opendir("") would fail.
  DIR* dir = ::opendir(disk.empty() ? "." : disk.c_str());
  if (!dir) return false;
  while (const dirent* d = ::readdir(dir)) {
    std::string_view utf8 = d->d_name;
    if (utf8 == "." || utf8 == "..") continue;
    DirectoryEntry entry;
    // The name must come back to the very same file: no CP932 form, a form that maps back to other
    // characters, or a backslash (a separator in game paths) would open something else.
    if (!TryUtf8ToSjis(utf8, &entry.name) || DiskPath(entry.name) != utf8) continue;
    entry.kind = KindOf(::dirfd(dir), d->d_name, d->d_type);
    out->push_back(std::move(entry));
  }
  ::closedir(dir);
  // std::string compares bytes as unsigned, so a lead byte 0x83 sorts after "z" (0x7A) even where
  // char is signed.
  std::sort(out->begin(), out->end(), [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

bool GetFileStatus(std::string_view sjis_path, FileStatus* status) {
  struct stat st;
  // Follows links, so the values are the target's; on failure *status is left as it was.
  if (::stat(DiskPath(sjis_path).c_str(), &st) != 0) return false;
  status->size = static_cast<uint64_t>(st.st_size);
  status->access_time = st.st_atime;
  status->modify_time = st.st_mtime;
  status->change_time = st.st_ctime;
  return true;
}

bool IsRegularFile(std::string_view sjis_path) {
  struct stat st;
  return ::stat(DiskPath(sjis_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSameFile(std::string_view sjis_a, std::string_view sjis_b) {
  struct stat a, b;
  // Inode numbers are unique only within one device, so both must match.
  return ::stat(DiskPath(sjis_a).c_str(), &a) == 0 && ::stat(DiskPath(sjis_b).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool MakeDirectory(std::string_view sjis_path) {
  std::string disk = DiskPath(sjis_path);
  while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
  if (::mkdir(disk.c_str(), 0755) == 0) return true;
  struct stat st;
  // errno is tested first because stat may overwrite it. EEXIST also comes up for a plain file of
  // that name, which is not a success.
  return errno == EEXIST && ::stat(disk.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE is cured by more room: the buffer doubles from 4096 bytes up to 1 MiB, eight
    // times, before giving up.
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool EnterFolder(const std::string& utf8_path, std::string* error) {
  if (::chdir(utf8_path.c_str()) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

}  // namespace platform
