#pragma once
// The settings that make one title out of the runtime: the keys of its archives and layout files.
//
// The defaults are this game's. A title built on the same runtime with other keys puts a "ferrowind.ini"
// in its data folder:
//
//   [keys]
//   ; index key of msg.arc, gra.arc, snd.arc and dat.arc (empty: not scrambled)
//   archive = brask
//   ; index key of system.arc
//   system = gromp
//   ; the byte that raises every byte of a ".lib" file (decimal or 0x hex, 0..255)
//   lib = 0x51
//   ; the picture of gra.arc whose bytes open every disguised ".bmp" movie (empty: none is disguised)
//   movie = mv_key.bmp
//
// Comments stand on lines of their own: everything after "=" is the value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GameProfile {
  static constexpr const char* kFileName = "ferrowind.ini";
  static constexpr size_t kMaxKey = 255;

  std::string archive_key = "brask";
  std::string system_key = "gromp";
  uint8_t lib_key = 0x51;
  std::string movie_key_picture = "mv_key.bmp";

  // The index key of an archive slot: the system key for slot 4, the common key for the others.
  const std::string& KeyOfSlot(int slot) const { return slot == 4 ? system_key : archive_key; }

  // Takes the values an ini text names; the others keep what they were. False when a value is not valid
  // (it is then ignored too), with one line per problem in `problems` (UTF-8).
  bool Parse(std::string_view text, std::string* problems);
};

// The ".lib" scrambling: every byte, first to last, raised (Scramble) or lowered (Unscramble) by the key
// byte, modulo 256.
void ScrambleData(uint8_t* data, size_t size, uint8_t key);
void UnscrambleData(uint8_t* data, size_t size, uint8_t key);
