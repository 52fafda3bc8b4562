#pragma once
// Named locks that live as long as the process holding them, standing in for named mutexes: a lock is an
// exclusive flock on a file named after it under $XDG_RUNTIME_DIR (or /tmp when that is unset). The
// operating system drops the lock when the process ends, however it ends. A probe takes the lock shared
// for a moment, so probes never see one another: only a holder is seen.

#include <string>
#include <string_view>

namespace platform {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock; false if another holder has it or the lock file cannot be made.
  bool Acquire(std::string_view name);
  void Release();
  bool IsHeld() const { return fd_ >= 0; }

  // True if some process (this one included, through another InstanceLock) holds the named lock. Two
  // probes at the same time both see it free.
  static bool IsHeldElsewhere(std::string_view name);
  // The lock file of a name.
  static std::string PathOf(std::string_view name);

 private:
  int fd_ = -1;
};

}  // namespace platform
