#pragma once
// How the script engine reads game files: by name and archive slot (0 scripts "msg.arc", 3 data "dat.arc").
// The game passes its file lookup; tests and tools pass files held in memory.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace script {

inline constexpr int kScriptSlot = 0;
inline constexpr int kDataSlot = 3;

class ScriptFiles {
 public:
  virtual ~ScriptFiles() = default;
  // Reads the whole file `name` (Shift-JIS) of archive `slot` into `out`; false when it cannot be read (the
  // implementation reports that the way the game reports a missing file).
  virtual bool LoadFile(std::string_view name, int slot, std::vector<char>* out) = 0;
};

// Files held in memory, found by slot and name without regard to ASCII case.
class MemoryFiles final : public ScriptFiles {
 public:
  void Add(int slot, std::string_view name, std::string_view content);
  void Remove(int slot, std::string_view name);
  bool Contains(int slot, std::string_view name) const;
  bool LoadFile(std::string_view name, int slot, std::vector<char>* out) override;
  // Names of the files of one slot, as added.
  std::vector<std::string> Names(int slot) const;
  int loads() const { return loads_; }

 private:
  static std::string Key(int slot, std::string_view name);
  struct Entry {
    std::string name;
    std::string content;
  };
  std::map<std::string, Entry> files_;
  int loads_ = 0;
};

}  // namespace script
