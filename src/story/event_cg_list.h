#pragma once
// The event-CG list ("イベントＣＧリスト.csv"): the pictures whose first display the game records in the
// seen bits of "option.dat". The index of a name is its bit number; the CG gallery unlocks its picture
// entries from those bits.
//
// File: three header lines, then field 0 of each line is one name, in order, until an empty line, the end
// of the data or 1000 names. Names are kept to 31 bytes (cut on a character boundary).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "story/story_records.h"

class CGameFiles;

class CEventCgList {
 public:
  static constexpr const char* kFileName = "イベントＣＧリスト.csv";
  static constexpr int kMaxNames = 1000;
  static constexpr size_t kMaxNameBytes = 31;

  // Reads the list from the data archive; a missing file leaves the list empty (every lookup -1), logged.
  bool Load(CGameFiles& files);
  void Parse(std::string_view text);

  // The first index whose name equals `name` without regard to ASCII case, or -1.
  int Find(std::string_view name) const;
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& Name(int index) const { return names_[static_cast<size_t>(index)]; }

 private:
  std::vector<std::string> names_;  // lowered for the lookup
};

// Bit `index` of the seen field (false for an index outside it, such as -1 for a name not in the list).
bool IsSeen(const SeenImageBits& seen, int index);
void MarkSeen(SeenImageBits& seen, int index);
