#pragma once
// Story state the game main task keeps beside the subsystems' own, laid out as the save and option files
// store it: the tarot entries, the image movie record, the seen-image bits and the highlight table.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_files.h"

// One card of the tarot reading (saved).
struct TarotEntry {
  int32_t slot = 0;         // as given to TarotAdd (6 uses entry 5)
  int32_t value = 0;        // the card
  char name[32] = {};       // the entry's picture
  char jump_file[32] = {};  // empty: the label is in the current script
  char jump_label[64] = {};
};
inline constexpr int kTarotEntries = 6;

// The image movie record (72 bytes, saved).
struct MovieRecord {
  int32_t loop = 0;
  int32_t paused = 0;
  char path[32] = {};
  char still[32] = {};
};
static_assert(sizeof(MovieRecord) == 72);

// Bit (i mod 8) of byte i / 8: event CG i has been shown (kept in the option file).
using SeenImageBits = std::array<uint8_t, 126>;

// "highlight.csv": image name -> picture of the white glow drawn over it in save thumbnails and movie stills.
class CHighlightTable {
 public:
  static constexpr int kMaxRows = 512;
  static constexpr size_t kFieldSize = 32;

  struct Row {
    std::string name;  // Shift-JIS, at most 31 bytes
    std::string image;
  };

  // Reads the list from the data archive: lines of two fields, no heading, ending at the first empty line or
  // after 512 rows. A missing file gives an empty table.
  void Load(script::ScriptFiles& files);
  void Parse(std::string_view text);
  // The glow picture of `image_name`, or empty.
  std::string_view Find(std::string_view image_name) const;
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};
