#pragma once
// Small helpers for Shift-JIS text held in fixed fields: names compared without regard to ASCII case on a
// bounded length (two-byte characters compared exactly), NUL-padded field copies cut on a character boundary,
// and the text of a field that may fill all of its bytes without a terminator. Cutting and plain copies are
// those of the text-list helpers (SjisPrefixLength, CopySjis).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sjis.h"
#include "resources/text_lines.h"

namespace script {

inline bool IsLead(char c) { return platform::IsSjisLeadByte(static_cast<unsigned char>(c)); }
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when the two names are equal without regard to ASCII case, compared on at most `limit` bytes. A NUL or
// the end of a view ends a name; the second byte of a two-byte character is compared exactly.
bool NamesEqual(std::string_view a, std::string_view b, size_t limit);

// A script switch argument: the word "ON" in any case; anything else, empty included, means off.
inline bool IsOn(std::string_view argument) {
  return argument.size() == 2 && FoldAscii(argument[0]) == 'o' && FoldAscii(argument[1]) == 'n';
}

// Copies `text` into a field of `size` bytes: cut to size - 1 bytes on a character boundary, the rest of the
// field cleared.
void CopyField(char* field, size_t size, std::string_view text);
// The same for a name field, which a name may fill to its last byte (then without a terminator): cut to
// `size` bytes on a character boundary, the rest cleared.
void CopyNameField(char* field, size_t size, std::string_view text);

// The text of a fixed field: up to its first NUL, or all of it.
std::string_view FieldText(const char* field, size_t size);

}  // namespace script
