/*
 * Paths of the program's folder and the user's data folder are worked out here, and one folder can
 * be filled with symbolic links to the entries of another. LinkFolderEntries first has MakeFolders
 * create the target, then links each name not yet there, so a repeated run adds only what is new.
 */
#include "platform/user_folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero; the string is built from the length it returns.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string UserDataFolder() {
  // A relative XDG_DATA_HOME is ignored, as if unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::string(data) + "/ferrowind";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ferrowind";
  return "ferrowind";
}

namespace {

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the leading
// slash.
bool MakeFolders(const std::string& path, std::string* error) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  // EEXIST is also reported for a plain file, so the finished path is checked to be a folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + ": not a folder";
    return false;
  }
  return true;
}

}  // namespace

bool LinkFolderEntries(const std::string& from, const std::string& to, std::string* error) {
  DIR* dir = ::opendir(from.c_str());
  if (dir == nullptr) {
    *error = from + ": " + std::strerror(errno);
    return false;
  }
  bool ok = MakeFolders(to, error);
  while (ok) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string link = to + "/" + name;
    struct stat st {};
    // lstat looks at the link itself, so one whose target is gone still counts as present.
    if (::lstat(link.c_str(), &st) == 0) continue;  // the player's own, or linked before
    if (::symlink((from + "/" + name).c_str(), link.c_str()) != 0) {
      *error = link + ": " + std::strerror(errno);
      ok = false;
    }
  }
  ::closedir(dir);
  return ok;
}

}  // namespace platform
