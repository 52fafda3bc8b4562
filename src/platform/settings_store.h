#pragma once
// Small ini files: the per-user settings store that stands in for the registry, and the parser that other
// settings files (such as a game's profile) share.
//
// Format: "[section]" headers, "name = value" lines, blank lines, and comment lines starting with ';' or
// '#'. Blanks around names and values are dropped; names compare without regard to ASCII case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/presenter_fit.h"

namespace platform {

struct IniValue {
  std::string section;  // "" before the first header
  std::string name;
  std::string value;  // bytes as written in the file
  int line = 0;       // 1-based
};

// The values of an ini text in file order. Lines that are neither a header, a value nor a comment are
// skipped and their numbers appended to `bad_lines` when given.
std::vector<IniValue> ParseIni(std::string_view text, std::vector<int>* bad_lines = nullptr);

// The last value `name` of `section` (a later line overrides an earlier one), or null.
const IniValue* FindIniValue(const std::vector<IniValue>& values, std::string_view section, std::string_view name);

// A number written in decimal or as 0x followed by hex digits, fitting 32 bits; false otherwise.
bool ParseIniNumber(std::string_view text, uint32_t* value);

// $XDG_CONFIG_HOME, else $HOME/.config, else "." (UTF-8, no trailing slash).
std::string ConfigHome();

// One registry-like key of the current user, kept as an ini file whose values stand at the top (no
// section): the key "Software\maker\product" is the file $XDG_CONFIG_HOME/maker/product.ini. String values
// are UTF-8 in the file and handed out as Shift-JIS, like every text inside the game.
class SettingsStore {
 public:
  // The file of a key (UTF-8 disk path). A leading "Software\" is dropped; "\" and "/" separate folders.
  static std::string PathOfKey(std::string_view key);

  // Reads the key's file; false (and no values) when it does not exist, cannot be read, is no regular
  // file or is larger than kMaxTextFileSize (the reason is then Error()).
  bool Open(std::string_view key);
  bool OpenFile(const std::string& utf8_path);
  const std::string& Error() const { return error_; }

  // False when the value is missing.
  bool GetString(std::string_view name, std::string* value) const;
  // A 32-bit value written in decimal or 0x hex; false when missing or not such a number.
  bool GetDword(std::string_view name, uint32_t* value) const;

 private:
  std::vector<IniValue> values_;
  std::string error_;
};

// The player's display settings, $XDG_CONFIG_HOME/ferrowind/display.ini, values at the top:
//   scale_filter = linear | nearest | integer
// how the picture is scaled in a window or screen of another size (presenter_fit.h). A missing file or
// value means linear; an unknown value also, with the reason in `problem` when given.
std::string DisplaySettingsPath();
ScaleFilter ReadScaleFilter(std::string* problem = nullptr);
// The filter a value names ("linear", "nearest", "integer", any case); false for any other text.
bool ParseScaleFilter(std::string_view text, ScaleFilter* filter);

}  // namespace platform
