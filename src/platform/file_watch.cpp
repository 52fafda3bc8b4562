#include "platform/file_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/sjis.h"

namespace platform {

namespace {

void AddOnce(std::vector<std::string>* changes, std::string name) {
  if (std::find(changes->begin(), changes->end(), name) == changes->end()) changes->push_back(std::move(name));
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class InotifyWatch final : public FileWatch {
 public:
  ~InotifyWatch() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Watch(const std::string& utf8_root, std::string* error) override {
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      *error = std::string("inotify: ") + std::strerror(errno);
      return false;
    }
    std::string root = utf8_root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!AddTree(root, 0)) {
      *error = root + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  std::vector<std::string> TakeChanges() override {
    std::vector<std::string> changes;
    if (fd_ < 0) return changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;  // EAGAIN: nothing more for now
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        const std::string name(event->name);
        if (event->mask & IN_ISDIR) {
          // A folder made or moved in below the root: watched from now on, like the rest of the tree. What
          // was written into it before its watch began counts as changed.
          if (auto it = folders_.find(event->wd); it != folders_.end()) AddTree(it->second + "/" + name, 1, &changes);
          continue;
        }
        if (!(event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) continue;
        std::string sjis;
        if (TryUtf8ToSjis(name, &sjis)) AddOnce(&changes, std::move(sjis));  // else no game can name it
      }
    }
    return changes;
  }

 private:
  // The folders below a root never end, or end in a loop of links; the game's own lookup stops as deep.
  static constexpr int kMaxDepth = 64;

  bool AddTree(const std::string& folder, int depth, std::vector<std::string>* found = nullptr) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR);
    if (wd < 0) return false;
    folders_[wd] = folder;
    if (depth >= kMaxDepth) return true;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return true;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      struct stat st {};
      // Links are not followed, as the folder lookup does not follow them.
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        AddTree(path, depth + 1, found);
      } else if (found && S_ISREG(st.st_mode)) {
        if (std::string sjis; TryUtf8ToSjis(name, &sjis)) AddOnce(found, std::move(sjis));
      }
    }
    ::closedir(dir);
    return true;
  }

  int fd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor -> folder (UTF-8)
};

}  // namespace

std::unique_ptr<FileWatch> MakeFileWatch() { return std::make_unique<InotifyWatch>(); }

std::vector<std::string> ManualFileWatch::TakeChanges() {
  std::vector<std::string> changes;
  changes.swap(changes_);
  return changes;
}

void ManualFileWatch::Report(const std::string& sjis_name) { AddOnce(&changes_, BaseNameOf(sjis_name)); }

}  // namespace platform
