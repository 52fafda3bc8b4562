#pragma once
// What the fuzz targets share: a folder of their own for the files the readers open (as the game opens
// them, from disk), and the headless platform those readers report through.

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace fuzzing {

// A folder made once per process (in memory when /dev/shm is there), ending in "/". The headless backend
// is set up with it, so message boxes are recorded instead of shown.
inline const std::string& Folder() {
  // Made at the first use and removed with everything in it when the process ends.
  struct Made {
    Made() {
      platform::InitBackend(platform::Backend::Headless);
      std::string pattern =
          (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) + "/ferro-fuzz-XXXXXX";
      if (!mkdtemp(pattern.data())) std::abort();
      root = pattern;
      path = pattern + "/";
    }
    ~Made() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
    std::string root, path;
  };
  static const Made made;
  return made.path;
}

// Writes the input as the file `name` of the folder and gives its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = Folder() + name;
  if (!platform::WriteFileAtomically(path, data, size)) std::abort();
  return path;
}

// Keeps the record of message boxes from growing over millions of runs.
inline void EndRun() { platform::ClearMessageBoxHistory(); }

inline void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzzing
