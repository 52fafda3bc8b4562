#pragma once
// Noticing files that change below a folder while the game runs (live reload for authors in folder mode).
//
// A watch reports the file names (Shift-JIS, without their folders, the way the game looks files up in
// folder mode) of files that were written and closed, or moved into a watched folder (an editor saving
// through a new file and a rename). It never blocks: TakeChanges gives what happened since the last call.

#include <memory>
#include <string>
#include <vector>

namespace platform {

class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Watches the folder (UTF-8 path) and every folder below it, folders made later included. False with
  // the reason in *error.
  virtual bool Watch(const std::string& utf8_root, std::string* error) = 0;
  // The names of the files changed since the last call, each once, in the order first seen.
  virtual std::vector<std::string> TakeChanges() = 0;
};

// The watch of the operating system (inotify).
std::unique_ptr<FileWatch> MakeFileWatch();

// A watch that sees only the changes reported to it: tests, and runs where nothing is watched.
class ManualFileWatch : public FileWatch {
 public:
  bool Watch(const std::string&, std::string*) override { return true; }
  std::vector<std::string> TakeChanges() override;
  // `sjis_name` changed (a path is cut to its file name).
  void Report(const std::string& sjis_name);

 private:
  std::vector<std::string> changes_;
};

}  // namespace platform
