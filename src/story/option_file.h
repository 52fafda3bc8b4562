#pragma once
// "option.dat" in the folder "sys/": the whole variable table (only the global "G_" variables are taken
// back when it is read), the 264-byte settings block and the 126 bytes of event-CG-seen bits. There is no
// header or checksum; the size is 8 + 48 N + 292 M + 390.
//
// The file holds everything the player keeps across games, so it is written atomically, and a file that
// cannot be what the game wrote (negative counts, records that run past its end) is set aside as
// "option.dat.bad" with a line in the engine log; the defaults then stay in place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/variables.h"
#include "story/settings_block.h"
#include "story/story_records.h"

// What follows the variable section.
inline constexpr size_t kOptionTailSize = CSettingsBlock::kSize + sizeof(SeenImageBits);

// The bytes of the file for the current state.
std::vector<uint8_t> EncodeOptionFile(const script::VariableTable& variables, const CSettingsBlock& settings,
                                      const SeenImageBits& seen);
// Applies a file's bytes: the global variables, then the settings block and the seen bits. False, with
// nothing applied, when the bytes do not hold a complete file.
bool DecodeOptionFile(const uint8_t* data, size_t size, script::VariableTable& variables, CSettingsBlock& settings,
                      SeenImageBits& seen);

class COptionFile {
 public:
  enum class ReadResult { kRead, kMissing, kDamaged };

  // `path` is the game path of the file (Shift-JIS, "/"); empty: nothing is read or written.
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }

  // Reads the file and applies it. A damaged one is renamed to PATH + ".bad" (replacing an older one) and
  // logged; a missing one changes nothing.
  ReadResult Read(script::VariableTable& variables, CSettingsBlock& settings, SeenImageBits& seen) const;
  // Writes the file atomically, creating its folder; a failure is logged and the old file stays.
  bool Write(const script::VariableTable& variables, const CSettingsBlock& settings, const SeenImageBits& seen) const;

 private:
  std::string path_;
};
