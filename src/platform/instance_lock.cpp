#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

int OpenLockFile(std::string_view name) {
  return ::open(InstanceLock::PathOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string InstanceLock::PathOf(std::string_view name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (dir && *dir) {
    path = dir;
    path += "/ferrowind-";
  } else {
    // /tmp is shared by all users: each user has locks of their own.
    path = "/tmp/ferrowind-" + std::to_string(::getuid()) + "-";
  }
  path += name;
  path += ".lock";
  return path;
}

bool InstanceLock::Acquire(std::string_view name) {
  Release();
  int fd = OpenLockFile(name);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool InstanceLock::IsHeldElsewhere(std::string_view name) {
  int fd = OpenLockFile(name);
  if (fd < 0) return false;
  // Shared: it fails only against an exclusive holder, and never makes another probe fail.
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);  // closing drops the lock this probe took
  return held;
}

}  // namespace platform
