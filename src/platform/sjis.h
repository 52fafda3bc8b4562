#pragma once
// Shift-JIS (code page 932) at the edge to the operating system.
//
// Game text stays CP932 everywhere inside the program; these conversions are for what leaves it (window
// titles, message boxes, log files, the terminal, file names on disk) and what enters from it. Bytes that
// do not form a character are not dropped silently: they become U+FFFD (towards Unicode) or '?' (towards
// CP932), so the rest of a text still comes through.

#include <string>
#include <string_view>

namespace platform {

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
std::u32string SjisToUtf32(std::string_view sjis);

// Strict forms: false when a byte sequence has no counterpart (out is then unspecified).
bool TrySjisToUtf8(std::string_view sjis, std::string* out);
bool TryUtf8ToSjis(std::string_view utf8, std::string* out);

// True if `c` is a lead byte of a two-byte Shift-JIS character (0x81..0x9F, 0xE0..0xFC).
constexpr bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// True if `a` and `b` are the same bytes but for the case of ASCII letters (ini section and key names, font
// family names); every other byte must match exactly.
constexpr bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform
