/*
 * Opens, reads, replaces and removes files on behalf of the game, whose Shift-JIS paths pass
 * through DiskPath before any system call. Opening and whole-file reading meet in OpenDiskFile,
 * which checks the descriptor it has just opened before handing out a stream. WriteFileAtomically
 * goes its own way with a raw descriptor, a temporary file and a rename. Nothing is kept between
 * calls, and an error text is written only when the caller passes a string for it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace platform {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// open(2) flags of an fopen mode; `reads` tells whether the mode reads.
int OpenFlags(const char* mode, bool* reads) {
  // Only the first letter and a "+" anywhere count, so "rb" is O_RDONLY and "r+b" is O_RDWR; a "b"
  // changes nothing.
  const bool plus = std::strchr(mode, '+') != nullptr;
  *reads = mode[0] == 'r' || plus;
  switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    // Negative, so the caller can tell it from real flags; it must be tested before other flags
    // are or-ed in.
    default: return -1;
  }
}

// write may take fewer bytes than asked, so the loop moves on by what was taken. EINTR means that
// nothing was written, and the same bytes are tried again.
bool WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Removes the temporary files "BASE.tmpPID-XXXXXX" of `folder` whose writer no longer runs.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = base + ".tmp";
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // The shortest match adds 8 characters to the prefix: one digit, the dash and six more, as in
    // "a.ini.tmp1-abcdef" (9 + 8).
    if (name.size() <= prefix.size() + 7 || name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    size_t dash = rest.find('-');
    // For "4711-aB3xY9" the dash is at 4 and 11 - 4 - 1 leaves the six characters mkostemp filled
    // in.
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6) continue;
    long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      // The limit is tested before multiplying, so pid never exceeds 41943049 and cannot overflow,
      // however many digits the name has.
      if (c < '0' || c > '9' || pid > 1 << 22) {
        digits = false;
        break;
      }
      pid = pid * 10 + (c - '0');
    }
    // A file with this process's own id may be in use by another thread. Zero must not reach kill,
    // where it means the whole process group.
    if (!digits || pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 only asks whether the process exists. A failure such as EPERM still means that it
    // does; ESRCH alone shows that it is gone.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer may still run
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::string DiskPath(std::string_view sjis_path) {
  std::string path;
  path.reserve(sjis_path.size());
  // Backslashes are separators only outside two-byte characters (0x5C is a valid trail byte).
  for (size_t i = 0; i < sjis_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(sjis_path[i]);
    // In the bytes 5C 83 5C the first 5C becomes "/", while the second belongs to the lead byte 83
    // and is copied with it. A lead byte at the very end has no partner and is copied alone.
    if (IsSjisLeadByte(c) && i + 1 < sjis_path.size()) {
      path.push_back(sjis_path[i]);
      path.push_back(sjis_path[++i]);
    } else {
      path.push_back(c == '\\' ? '/' : static_cast<char>(c));
    }
  }
  // Converted last, because the lead byte test above works on Shift-JIS bytes, not on UTF-8.
  return SjisToUtf8(path);
}

std::FILE* OpenFile(std::string_view sjis_path, const char* mode, std::string* error) {
  return OpenDiskFile(DiskPath(sjis_path), mode, error);
}

std::FILE* OpenDiskFile(const std::string& disk_path, const char* mode, std::string* error) {
  bool reads = false;
  int flags = OpenFlags(mode, &reads);
  if (flags < 0) {
    SetError(error, std::string("no such open mode: ") + mode);
    return nullptr;
  }
  // O_NONBLOCK: opening a FIFO (or a device that waits for a peer) returns at once.
  int fd = ::open(disk_path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the file used even if the name
  // changes hands meanwhile.
  if (::fstat(fd, &st) != 0) {
    SetError(error, std::strerror(errno));
    ::close(fd);
    return nullptr;
  }
  if (reads && !S_ISREG(st.st_mode)) {
    SetError(error, std::string("not a regular file (") + KindName(st.st_mode) + ")");
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // From here the stream owns the descriptor and fclose closes it; only when fdopen fails is it
  // closed by hand.
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    SetError(error, std::strerror(errno));
    ::close(fd);
  }
  return f;
}

bool PathExists(std::string_view sjis_path) {
  struct stat st;
  return ::lstat(DiskPath(sjis_path).c_str(), &st) == 0;
}

// Removes a symbolic link itself, not the file it points to.
bool RemoveFile(std::string_view sjis_path) { return ::unlink(DiskPath(sjis_path).c_str()) == 0; }

// Zero stands for an empty file, a null pointer and a failed fstat alike, so callers cannot take
// it as proof of emptiness.
uint64_t OpenFileSize(std::FILE* file) {
  struct stat st;
  return file && ::fstat(::fileno(file), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool ReadWholeFile(std::string_view sjis_path, std::vector<uint8_t>* out, std::string* error, size_t max_size) {
  return ReadWholeDiskFile(DiskPath(sjis_path), out, error, max_size);
}

bool ReadWholeDiskFile(const std::string& disk_path, std::vector<uint8_t>* out, std::string* error, size_t max_size) {
  out->clear();
  std::FILE* f = OpenDiskFile(disk_path, "rb", error);
  if (!f) return false;
  bool ok = true;
  const uint64_t size = OpenFileSize(f);
  if (size > max_size) {
    SetError(error, "larger than " + std::to_string(max_size) + " bytes (" + std::to_string(size) + ")");
    ok = false;
  } else {
    out->reserve(static_cast<size_t>(size));
    // Read on to the end: the size may have changed since fstat, but never beyond the limit.
    uint8_t buffer[65536];
    for (;;) {
      size_t n = std::fread(buffer, 1, sizeof buffer, f);
      // Checked before the bytes are added. With a limit of 100, a file that grew from 100 to 101
      // bytes after the size check fails here, and out never holds more than the limit.
      if (out->size() + n > max_size) {
        SetError(error, "larger than " + std::to_string(max_size) + " bytes");
        ok = false;
        break;
      }
      out->insert(out->end(), buffer, buffer + n);
      // fread returns a short count only at the end or on an error, and ferror tells which. A file
      // of exactly 65536 bytes takes a second round that reads 0.
      if (n < sizeof buffer) {
        ok = !std::ferror(f);
        if (!ok) SetError(error, "read error");
        break;
      }
    }
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

bool WriteFileAtomically(std::string_view sjis_path, const void* data, size_t size) {
  const std::string path = DiskPath(sjis_path);
  const size_t slash = path.rfind('/');
  // "save/a.ini" gives "save", "/a.ini" gives "/" and "a.ini" gives ".". The temporary file shares
  // this folder because rename cannot cross file systems.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  RemoveStaleTemporaries(folder, base);
  // mkostemp creates the file with O_CREAT | O_EXCL: never an existing file, never through a link.
  std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp creates the file with mode 0600, hence the fchmod. The fsync comes before the rename
  // so that the name never moves to contents that have not been flushed.
  bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
  // close can report a late write error, which must stop the rename.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

bool RenameFile(std::string_view sjis_from, std::string_view sjis_to, std::string* error) {
  // Nothing is copied: a move to another file system fails with the system's reason.
  if (::rename(DiskPath(sjis_from).c_str(), DiskPath(sjis_to).c_str()) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

}  // namespace platform
