#pragma once
// The script scanner: cutting script text into segments (text runs and tags), finding labels, and parsing a
// tag into its command name and arguments.
//
// Every scan walks Shift-JIS bytes and takes a lead byte together with its trail byte, so a trail byte is
// never taken for a delimiter; a lead byte without its trail byte inside the bounds ends the scan. Every scan
// is bounded by the size it is given: script text carries no terminator of its own.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace script {

// Buffer sizes, terminator included.
inline constexpr size_t kNameSize = 32;       // file and variable names
inline constexpr size_t kLabelSize = 64;      // label names (a full label has no terminator)
inline constexpr size_t kArgumentSize = 260;  // one tag, command name or argument
inline constexpr size_t kRunSize = 1024;      // one text run
inline constexpr int kMaxArguments = 50;      // arguments read per tag
inline constexpr int kCallStackSize = 100;

// The result of FindDelimited.
struct Delimited {
  bool found = false;  // an open character and its close character were found
  uint32_t open = 0;   // offset of the open character (when found)
  uint32_t close = 0;  // offset of the close character (when found)
  uint32_t stop = 0;   // offset where the scan stopped: the close character, or where the text ended
  size_t length = 0;   // length of the whole unit, open to close character (the output may hold less)
};

// From `start`, skips comments ("/* */", "//" to the end of the line) and two-byte characters up to the next
// `open` character, then copies the unit up to the first `close` character that is not inside parentheses
// into `out` (cut on a character boundary to out_size - 1 bytes, NUL-terminated). A NUL byte or the end of
// the text ends the scan without a result.
Delimited FindDelimited(const char* text, uint32_t size, uint32_t start, char* out, size_t out_size, char open,
                        char close);

struct SegmentInfo {
  bool is_tag = false;     // the output is a tag from "<" to ">"; otherwise a text run (possibly empty)
  bool overflow = false;   // the text run did not fit in its buffer and was cut
  bool found_tag = false;  // there was a next tag (otherwise the rest of the text is never shown)
  uint32_t tag_open = 0;   // offset of the "<" of the next tag
  size_t tag_length = 0;   // its length from "<" to ">" (the output holds at most 259 bytes of it)
};

// Returns the next segment from `start`: the text run before the next tag (comments and labels removed) or,
// when there is no text before it, the tag itself. The result is the offset at which to continue: the tag's
// offset after a run, the offset behind the tag after a tag, never more than `size`. A CR or LF at the start
// of a run is dropped unless the window already holds text.
uint32_t NextSegment(const char* text, uint32_t size, uint32_t start, char* out, size_t out_size, bool window_has_text,
                     SegmentInfo* info = nullptr);

// The command name of a tag (the ASCII run after "<"; leading blanks and two-byte characters skipped) into
// `out` (cut to size - 1); returns the offset just behind the character that ended the name.
size_t CommandName(std::string_view tag, char* out, size_t size);

// The number of arguments behind the name that ends at `offset`.
int ArgumentCount(std::string_view tag, size_t offset);

// Argument `index` of the tag, trimmed, into `out` (cut to size - 1): 1, or 0 when there is no such argument.
int GetArgument(std::string_view tag, int index, char* out, size_t size);

// Removes blanks, tabs, full-width blanks and CR LF from both ends of a NUL-terminated buffer, in place.
void TrimArgument(char* buffer);
std::string_view TrimmedView(std::string_view text);

// A tag taken apart: command name and arguments 0 .. count - 1 (at most 50; later ones are ignored), each
// trimmed and cut to 259 bytes. Arguments at or beyond the count read as empty strings.
struct TagArguments {
  char name[kArgumentSize];
  int count = 0;  // arguments kept
  int total = 0;  // arguments in the tag
  char slots[kMaxArguments][kArgumentSize];
  std::string_view Name() const { return name; }
  std::string_view operator[](int index) const {
    return index >= 0 && index < count ? std::string_view(slots[index]) : std::string_view();
  }
};
void ParseTag(std::string_view tag, TagArguments* out);

// For the script checker: the argument count and the length of the longest argument before cutting.
struct TagLimits {
  size_t name_length = 0;
  int arguments = 0;
  size_t longest_argument = 0;
};
TagLimits MeasureTag(std::string_view tag);

// A decimal integer with an optional sign (leading blanks skipped, conversion stops at the first non-digit,
// no digits give 0), saturated to the 32-bit range.
int32_t ParseDecimal(std::string_view text);

// One condition of If: left operand, operator (at most two of "=!<>"), right operand.
struct Condition {
  char left[kArgumentSize];
  char op[3];
  char right[kArgumentSize];
};
void ParseCondition(std::string_view text, Condition* out);
// 1 when the operator is one that can hold ("=", "==", "!=", "<", "<=", ">", ">=" and others beginning with "=").
bool IsComparison(std::string_view op);
// The comparison of two values by the operator.
bool Compare(std::string_view op, int32_t left, int32_t right);

// True for "<KW>" and for tags beginning with "<TW" (without regard to case): the tags that end a page.
bool IsWaitTag(std::string_view tag);

}  // namespace script
