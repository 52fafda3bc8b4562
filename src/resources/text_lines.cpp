/*
 * Splits Shift-JIS text into lines, tokens and fields. ScanField walks whole characters to find
 * delimiters and serves both ExtractToken and the field functions, while SjisPrefixLength decides
 * where copies are cut. The functions keep no state: those that read piece by piece return the
 * position from which the caller continues.
 */
#include "resources/text_lines.h"

#include <cstring>

namespace {

// The end of the field that starts at `begin`: the first delimiter, the end, or a cut-off lead byte.
// `*after` is the position after the delimiter (`end` when there is none).
const char* ScanField(const char* begin, const char* end, int delimiter1, int delimiter2, const char** after) {
  const char* p = begin;
  while (p < end) {
    size_t n = SjisCharLength(p, end);
    // The walk stops on the broken byte, so the field ends before it, yet `*after` still becomes
    // `end` and the caller does not meet that byte again.
    if (n == 0) break;
    // The cast gives bytes the range 0..255, so kNoDelimiter (-1) can match none of them; a signed
    // 0xFF would equal it.
    if (n == 1 && (static_cast<unsigned char>(*p) == delimiter1 || static_cast<unsigned char>(*p) == delimiter2)) {
      *after = p + 1;
      return p;
    }
    p += n;
  }
  *after = end;
  return p;
}

std::string_view UpToNul(std::string_view line) { return line.substr(0, line.find('\0')); }

// A plain byte search is enough here, because Shift-JIS trail bytes start at 0x40 and so cannot be
// CR or LF.
size_t LineEnd(const char* buffer, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (buffer[i] == '\r' || buffer[i] == '\n') return i;
  return length;
}

// For "ab\r\ncd" with `end` 2 the result is 4, the index of 'c'. A CR as the very last byte counts
// as a lone one.
size_t LineAdvance(const char* buffer, size_t length, size_t end) {
  if (end >= length) return length;
  if (buffer[end] == '\r' && end + 1 < length && buffer[end + 1] == '\n') return end + 2;
  return end + 1;
}

}  // namespace

size_t SjisPrefixLength(std::string_view text, size_t max_bytes) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = begin;
  while (p < end) {
    size_t n = SjisCharLength(p, end);
    // With two two-byte characters and max_bytes 3, the second would end at 4, so the result is 2.
    if (n == 0 || static_cast<size_t>(p - begin) + n > max_bytes) break;
    p += n;
  }
  return static_cast<size_t>(p - begin);
}

size_t CopySjis(std::string_view text, char* destination, size_t size) {
  // Must come first: size - 1 would wrap around for 0.
  if (size == 0) return 0;
  size_t n = SjisPrefixLength(text, size - 1);
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
  return n;
}

size_t ExtractToken(const char* buffer, size_t length, size_t start, char* destination, size_t destination_size,
                    int delimiter1, int delimiter2) {
  // A start beyond the buffer gives an empty token and returns the length.
  if (start > length) start = length;
  const char* end = buffer + length;
  const char* after;
  const char* token_end = ScanField(buffer + start, end, delimiter1, delimiter2, &after);
  CopySjis(std::string_view(buffer + start, static_cast<size_t>(token_end - buffer) - start), destination,
           destination_size);
  return static_cast<size_t>(after - buffer);
}

// Only a line feed ends a line here, whereas ReadLine also stops at a lone CR.
size_t LineLength(const char* buffer, size_t length) {
  const void* lf = std::memchr(buffer, '\n', length);
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1 : length;
}

size_t SkipLines(const char* buffer, size_t length, int count) {
  size_t position = 0;
  for (int i = 0; i < count && position < length; ++i) position += LineLength(buffer + position, length - position);
  return position;
}

size_t ReadLine(const char* buffer, size_t length, char* destination, size_t size) {
  size_t end = LineEnd(buffer, length);
  CopySjis(std::string_view(buffer, end), destination, size);
  // The advance depends on the full line, so text that did not fit the destination is skipped, not
  // returned by the next call.
  return LineAdvance(buffer, length, end);
}

size_t ReadLine(const char* buffer, size_t length, std::string* line) {
  size_t end = LineEnd(buffer, length);
  line->assign(buffer, SjisPrefixLength(std::string_view(buffer, end), end));
  return LineAdvance(buffer, length, end);
}

size_t FieldEnd(std::string_view line, char delimiter) {
  line = UpToNul(line);
  const char* after;
  ScanField(line.data(), line.data() + line.size(), static_cast<unsigned char>(delimiter), kNoDelimiter, &after);
  return static_cast<size_t>(after - line.data());
}

namespace {

// Field n of a line, empty when missing.
std::string_view FieldOf(std::string_view line, char delimiter, int n) {
  // Each pass drops one field with its delimiter: for "a,b,c" and n = 1, "b,c" remains and the
  // field is "b". With too few fields the line runs empty, which ends the loop and yields an empty
  // field.
  line = UpToNul(line);
  for (int i = 0; i < n && !line.empty(); ++i) line.remove_prefix(FieldEnd(line, delimiter));
  const char* after;
  const char* end =
      ScanField(line.data(), line.data() + line.size(), static_cast<unsigned char>(delimiter), kNoDelimiter, &after);
  return line.substr(0, static_cast<size_t>(end - line.data()));
}

}  // namespace

int GetField(std::string_view line, char* destination, size_t destination_size, char delimiter, int n) {
  std::string_view field = FieldOf(line, delimiter, n);
  CopySjis(field, destination, destination_size);
  return field.empty() ? 0 : 1;
}

int GetField(std::string_view line, std::string* field, char delimiter, int n) {
  field->assign(FieldOf(line, delimiter, n));
  return field->empty() ? 0 : 1;
}

std::string SjisLowerAscii(std::string_view name) {
  std::string lowered;
  lowered.reserve(name.size());
  const char* end = name.data() + name.size();
  for (const char* p = name.data(); p < end;) {
    size_t n = SjisCharLength(p, end);
    if (n == 0) break;
    if (n == 1 && *p >= 'A' && *p <= 'Z')
      lowered.push_back(static_cast<char>(*p + ('a' - 'A')));
    else
      lowered.append(p, n);
    p += n;
  }
  return lowered;
}

// Because a cut-off final lead byte is dropped from both, names that differ only in it compare
// equal.
bool SjisEqualNoCase(std::string_view a, std::string_view b) { return SjisLowerAscii(a) == SjisLowerAscii(b); }
