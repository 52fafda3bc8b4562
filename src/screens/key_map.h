#pragma once
// The key map: which command each of the 36 input slots carries, read from the layout file "system2.lib".
//
// Layout text: line 1 is a heading; line 2 + s binds input slot s. On a line, field 0 is a free label and
// everything after the first "," is the command name, compared as a whole (a trailing blank makes it an
// unknown name). Unknown names and slots without a line carry command 0, which does nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "story/command_codes.h"

// Code of a command name (whole-string comparison), 0 for any other name.
int LookupCommand(std::string_view name);

class CKeyMap {
 public:
  static constexpr int kSlots = 36;

  // Parses a key map file (already unscrambled); every slot without a line carries 0. False when a line
  // names a command that does not exist (it carries 0) or holds a NUL byte, with the lines of the file
  // ("3行目: ...", Shift-JIS, separated by "; ") in `problems` when given.
  bool LoadKeyMap(const char* data, size_t size, std::string* problems = nullptr);
  void Clear() { codes_.fill(kCmdNone); }
  int CodeOf(int slot) const { return slot >= 0 && slot < kSlots ? codes_[static_cast<size_t>(slot)] : kCmdNone; }

 private:
  std::array<int, kSlots> codes_{};
};
