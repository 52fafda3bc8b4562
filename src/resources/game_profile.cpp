/*
 * Reads the keys of a title from its profile text and applies the byte shift of ".lib" data. Parse
 * changes the fields in place, so an absent or rejected entry leaves the earlier value standing.
 * It goes on past each problem, so one pass reports them all, appended to what the caller's string
 * already holds.
 */
#include "resources/game_profile.h"

#include <vector>

#include "platform/settings_store.h"

bool GameProfile::Parse(std::string_view text, std::string* problems) {
  std::vector<int> bad_lines;
  std::vector<platform::IniValue> values = platform::ParseIni(text, &bad_lines);
  bool ok = bad_lines.empty();
  for (int line : bad_lines) problems->append("line " + std::to_string(line) + ": not \"name = value\"\n");
  static constexpr struct {
    const char* name;
    std::string GameProfile::*key;
  } kKeys[] = {{"archive", &GameProfile::archive_key},
               {"system", &GameProfile::system_key},
               {"movie", &GameProfile::movie_key_picture}};
  for (const auto& key : kKeys) {
    const platform::IniValue* v = platform::FindIniValue(values, "keys", key.name);
    if (!v) continue;
    if (v->value.size() > kMaxKey) {
      problems->append("line " + std::to_string(v->line) + ": a key has at most 255 bytes\n");
      ok = false;
      continue;
    }
    if (v->value.find('\0') != std::string::npos) {
      // The reader would cut the key at the NUL and read the archives with another key.
      problems->append("line " + std::to_string(v->line) + ": a key holds a NUL byte\n");
      ok = false;
      continue;
    }
    // An empty value passes both checks and replaces the default.
    this->*key.key = v->value;
  }
  if (const platform::IniValue* v = platform::FindIniValue(values, "keys", "lib")) {
    uint32_t byte = 0;
    // The number is checked at 32 bits, before the cast: 256 is refused instead of wrapping to 0.
    if (platform::ParseIniNumber(v->value, &byte) && byte <= 0xFF) {
      lib_key = static_cast<uint8_t>(byte);
    } else {
      problems->append("line " + std::to_string(v->line) + ": lib is a byte, 0..255 or 0x00..0xFF\n");
      ok = false;
    }
  }
  return ok;
}

void ScrambleData(uint8_t* data, size_t size, uint8_t key) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(data[i] + key);
}

void UnscrambleData(uint8_t* data, size_t size, uint8_t key) {
  // Undoes ScrambleData with the same key: 0xF0 + 0x51 wraps to 0x41, and 0x41 - 0x51 wraps back
  // to 0xF0.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(data[i] - key);
}
