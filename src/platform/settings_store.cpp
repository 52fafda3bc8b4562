/*
 * Ini text becomes a flat list of values, each carrying its section and line number, and lookups
 * search that list from the back. SettingsStore turns a registry-like key into a file path, parses
 * the file once in Open or OpenFile, and answers its getters from the list kept since. The list
 * holds the file's own bytes; only GetString converts to Shift-JIS, so ReadScaleFilter converts
 * back when it quotes a value in its message.
 */
#include "platform/settings_store.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/sjis.h"

namespace platform {
namespace {

// Dropping '\r' lets files with CRLF line ends parse like the others. The result is a view into
// the caller's bytes.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<IniValue> ParseIni(std::string_view text, std::vector<int>* bad_lines) {
  std::vector<IniValue> values;
  std::string section;
  int number = 0;
  // A UTF-8 byte order mark some editors write.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack its '\n': `end` is then npos, substr took all that was left, and the
    // text is emptied here so that the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before anything is skipped, so blank and comment lines keep the numbers in step with
    // an editor's.
    ++number;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // "[]" gives an empty name and so returns to the top section. A lone "[" fails the test for
    // ']' and is reported as a bad line.
    if (line.front() == '[' && line.back() == ']') {
      section = std::string(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    size_t equals = line.find('=');
    std::string_view name = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(0, equals));
    // True both for a line without '=' and for one with nothing before it, such as "= 5".
    if (name.empty()) {
      if (bad_lines) bad_lines->push_back(number);
      continue;
    }
    // Only the first '=' splits: "a = b=c" has the value "b=c". An empty value is kept, and a ';'
    // after a value is part of it.
    values.push_back(IniValue{section, std::string(name), std::string(Trim(line.substr(equals + 1))), number});
  }
  return values;
}

// The pointer leads into `values` and holds only until that vector changes.
const IniValue* FindIniValue(const std::vector<IniValue>& values, std::string_view section, std::string_view name) {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (AsciiEqualNoCase(it->section, section) && AsciiEqualNoCase(it->name, name)) return &*it;
  return nullptr;
}

// `*value` is written only on success. A bare "0x" is too short for the prefix test and fails as
// decimal at the 'x'.
bool ParseIniNumber(std::string_view text, uint32_t* value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after every digit, so v stays below 2^32 before the next multiplication and cannot
    // wrap in 64 bits. "4294967296" fails at its last digit.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return config;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  return ".";
}

std::string SettingsStore::PathOfKey(std::string_view key) {
  std::string relative;
  if (key.size() >= 9 && AsciiEqualNoCase(key.substr(0, 9), "Software\\")) key.remove_prefix(9);
  for (char c : key) relative.push_back(c == '\\' ? '/' : c);
  return ConfigHome() + "/" + relative + ".ini";
}

bool SettingsStore::Open(std::string_view key) { return OpenFile(PathOfKey(key)); }

bool SettingsStore::OpenFile(const std::string& utf8_path) {
  // Cleared first, so that a failed open leaves no values from an earlier file.
  values_.clear();
  // A settings file is small: a FIFO, a device or a huge file under its name is no settings file.
  std::vector<uint8_t> text;
  if (!ReadWholeDiskFile(utf8_path, &text, &error_, kMaxTextFileSize)) return false;
  values_ = ParseIni(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  return true;
}

bool SettingsStore::GetString(std::string_view name, std::string* value) const {
  // The empty section means that values below a header are not found here.
  const IniValue* v = FindIniValue(values_, "", name);
  if (!v) return false;
  *value = Utf8ToSjis(v->value);
  return true;
}

bool SettingsStore::GetDword(std::string_view name, uint32_t* value) const {
  const IniValue* v = FindIniValue(values_, "", name);
  return v && ParseIniNumber(v->value, value);
}

std::string DisplaySettingsPath() { return ConfigHome() + "/ferrowind/display.ini"; }

bool ParseScaleFilter(std::string_view text, ScaleFilter* filter) {
  static constexpr std::pair<const char*, ScaleFilter> kNames[] = {
      {"linear", ScaleFilter::kLinear}, {"nearest", ScaleFilter::kNearest}, {"integer", ScaleFilter::kInteger}};
  for (const auto& [name, value] : kNames)
    if (AsciiEqualNoCase(text, name)) {
      *filter = value;
      return true;
    }
  return false;
}

ScaleFilter ReadScaleFilter(std::string* problem) {
  ScaleFilter filter = ScaleFilter::kLinear;
  SettingsStore store;
  std::string value;
  if (!store.OpenFile(DisplaySettingsPath()) || !store.GetString("scale_filter", &value)) return filter;
  // A failed parse leaves `filter` at linear. A missing file or value has already returned above
  // without touching `problem`.
  if (!ParseScaleFilter(value, &filter) && problem)
    *problem = DisplaySettingsPath() + ": scale_filter = " + SjisToUtf8(value) + " is none of linear, nearest, integer";
  return filter;
}

}  // namespace platform
