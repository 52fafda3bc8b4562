/*
 * Keeps named files in one map whose key joins the slot number and the case-folded name, so
 * adding, removing and loading meet on the same entry.
 */
#include "script/script_files.h"

#include "script/text_util.h"

namespace script {

std::string MemoryFiles::Key(int slot, std::string_view name) {
  // With slot 0, "Start.TXT" becomes "0:start.txt". The second byte of a two-byte character can
  // have the value of an ASCII letter, so it is copied unfolded.
  std::string key = std::to_string(slot) + ":";
  bool trail = false;
  for (char c : name) {
    key.push_back(trail ? c : FoldAscii(c));
    trail = !trail && IsLead(c);
  }
  return key;
}

void MemoryFiles::Add(int slot, std::string_view name, std::string_view content) {
  files_[Key(slot, name)] = Entry{std::string(name), std::string(content)};
}

void MemoryFiles::Remove(int slot, std::string_view name) { files_.erase(Key(slot, name)); }

bool MemoryFiles::Contains(int slot, std::string_view name) const { return files_.count(Key(slot, name)) != 0; }

bool MemoryFiles::LoadFile(std::string_view name, int slot, std::vector<char>* out) {
  auto it = files_.find(Key(slot, name));
  if (it == files_.end()) return false;
  ++loads_;
  out->assign(it->second.content.begin(), it->second.content.end());
  return true;
}

std::vector<std::string> MemoryFiles::Names(int slot) const {
  std::vector<std::string> names;
  // The colon keeps slot 1 from matching keys of slot 10.
  std::string prefix = std::to_string(slot) + ":";
  for (const auto& [key, entry] : files_) {
    if (key.compare(0, prefix.size(), prefix) == 0) names.push_back(entry.name);
  }
  return names;
}

}  // namespace script
