#pragma once
// Lines and comma-separated fields of the game's Shift-JIS text lists, and the name comparisons that go
// with them.
//
// Lists know no quoting or escaping; the one rule is that the second byte of a two-byte character is never
// taken for a delimiter or a line break. Every scan is bounded by the buffer's length (buffers need not be
// NUL-terminated), every position handed back stays within that length, and a lead byte whose trail byte
// would lie beyond the end is a broken character: it ends the scan and is dropped. Copies into fixed
// destinations are cut on a character boundary and always NUL-terminated.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sjis.h"

inline constexpr int kNoDelimiter = -1;

// Bytes of the character that starts at `p` (p < end): 2 for a lead byte with its trail byte before `end`,
// 1 for any other byte, 0 for a lead byte that `end` cuts off.
inline size_t SjisCharLength(const char* p, const char* end) {
  if (platform::IsSjisLeadByte(static_cast<unsigned char>(*p))) return end - p >= 2 ? 2 : 0;
  return 1;
}

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a character boundary.
size_t SjisPrefixLength(std::string_view text, size_t max_bytes);

// Copies the longest whole-character prefix of `text` that fits `size` − 1 bytes and terminates it.
// Returns the bytes copied (nothing is written when size is 0).
size_t CopySjis(std::string_view text, char* destination, size_t size);

// Copies the characters from `start` up to the first `delimiter1` or `delimiter2` (kNoDelimiter: none) or
// the end of the buffer; a two-byte character never matches a delimiter. Returns the position after the
// delimiter, or the length when the buffer ended first.
size_t ExtractToken(const char* buffer, size_t length, size_t start, char* destination, size_t destination_size,
                    int delimiter1, int delimiter2 = kNoDelimiter);

// Bytes of the first line including its line feed (the length when there is no line feed).
size_t LineLength(const char* buffer, size_t length);

// The position after `count` lines (the length when the buffer has fewer).
size_t SkipLines(const char* buffer, size_t length, int count);

// Copies the first line (up to the first CR or LF) and returns the bytes to advance to the next line: past
// CR LF, or past a lone CR or LF when the file was saved with other line ends.
size_t ReadLine(const char* buffer, size_t length, char* destination, size_t size);
// The same into a string, cut nowhere.
size_t ReadLine(const char* buffer, size_t length, std::string* line);

// Field n (0 = first) of a line, copied to the destination; 1, or 0 (destination "") when the field is
// empty or the line has fewer fields. The line ends at its first NUL.
int GetField(std::string_view line, char* destination, size_t destination_size, char delimiter, int n);
// The same into a string.
int GetField(std::string_view line, std::string* field, char delimiter, int n);

// The position just after the first delimiter, or the line's length when it has none.
size_t FieldEnd(std::string_view line, char delimiter);

// The name with 'A'..'Z' turned into 'a'..'z' outside two-byte characters (their trail bytes stay); a lead
// byte cut off by the end is dropped. Two names are "equal without regard to ASCII case" when their
// lowered forms are equal.
std::string SjisLowerAscii(std::string_view name);
bool SjisEqualNoCase(std::string_view a, std::string_view b);
