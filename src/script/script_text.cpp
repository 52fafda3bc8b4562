#include "script/script_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "script/byte_scan.h"
#include "script/text_util.h"

namespace script {
namespace {

// Appends to a fixed buffer; once a character does not fit, nothing more is taken (so the kept text is a
// start of the unit that never splits a character).
class BoundedAppender {
 public:
  BoundedAppender(char* out, size_t size) : out_(out), size_(size) {
    if (size_) out_[0] = '\0';
  }
  void Put(const char* bytes, size_t n) {
    full_length_ += n;
    if (full_ || used_ + n >= size_) {
      full_ = true;
      return;
    }
    std::memcpy(out_ + used_, bytes, n);
    used_ += n;
    out_[used_] = '\0';
  }
  void Put(char c) { Put(&c, 1); }
  size_t used() const { return used_; }
  size_t full_length() const { return full_length_; }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
  size_t full_length_ = 0;
  bool full_ = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsFullWidthBlank(std::string_view s, size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x81 && s[i + 1] == 0x40;
}

// Offset behind the next "*/" at or after `from` (bounded by `end`), or `end`.
size_t BehindBlockComment(std::string_view text, size_t from, size_t end) {
  size_t e = text.substr(0, end).find("*/", from);
  return e == std::string_view::npos ? end : e + 2;
}

// The argument walk shared by ArgumentCount, GetArgument and ParseTag: from `offset`, splits at every comma,
// skips comments, keeps two-byte characters whole, and ends at the first ">" outside parentheses. `emit`
// gets each argument (raw, untrimmed, cut to 259 bytes) with its full length. Returns the argument count:
// commas + 1 when the ">" was found, else the number of commas (the unfinished last argument is not one).
template <class Emit>
int WalkArguments(std::string_view tag, size_t offset, Emit&& emit) {
  size_t n = tag.size();
  if (offset >= n) return 0;
  char buffer[kArgumentSize];
  BoundedAppender arg(buffer, sizeof buffer);
  int index = 0;
  bool paren = false;
  size_t i = offset;
  while (i < n) {
    char c = tag[i];
    if (c == '/' && i + 1 < n && tag[i + 1] == '*') {
      i = BehindBlockComment(tag, i + 2, n);
      continue;
    }
    if (c == '/' && i + 1 < n && tag[i + 1] == '/') {
      while (i < n && tag[i] != '\r' && tag[i] != '\n') ++i;
      continue;
    }
    if (IsLead(c)) {
      if (i + 1 >= n) break;
      arg.Put(tag.data() + i, 2);
      i += 2;
      continue;
    }
    if (c == '>' && !paren) {
      emit(index, std::string_view(buffer, arg.used()), arg.full_length());
      return index + 1;
    }
    if (c == ',') {
      emit(index, std::string_view(buffer, arg.used()), arg.full_length());
      ++index;
      arg = BoundedAppender(buffer, sizeof buffer);
      ++i;
      continue;
    }
    if (c == '(') paren = true;
    if (c == ')') paren = false;
    arg.Put(c);
    ++i;
  }
  return index;
}

// The unit from the open character at result->open up to the first close character outside parentheses;
// copied into out once its end is known.
void UnitFrom(const char* text, uint32_t size, char* out, size_t out_size, char close, Delimited* result_out) {
  Delimited& result = *result_out;
  std::string_view all(text, size);
  size_t i = result.open;
  bool paren = false;
  for (;;) {
    // The open character itself may be a parenthesis; behind it only these bytes matter.
    const size_t at =
        i == result.open ? i : scan::FindAnyCharacter(text, i, size, size, std::array<char, 4>{close, '(', ')', '\0'});
    if (at >= size) {
      result.stop = static_cast<uint32_t>(scan::WalkEnd(text, i, size));
      return;
    }
    i = at;
    const char c = text[i];
    if (c == '\0') break;
    if (IsLead(c)) {  // only the open character can be one here
      if (i + 1 >= size) break;
      i += 2;
      continue;
    }
    if (c == close && !paren && i != result.open) {
      result.found = true;
      result.close = static_cast<uint32_t>(i);
      result.stop = result.close;
      result.length = i + 1 - result.open;
      // The unit holds whole characters only, so a cut needs a character walk only when it does not fit.
      if (out_size) {
        size_t n = result.length < out_size ? result.length
                                            : SjisPrefixLength(all.substr(result.open, result.length), out_size - 1);
        std::memcpy(out, text + result.open, n);
        out[n] = '\0';
      }
      return;
    }
    if (c == '(') paren = true;
    if (c == ')') paren = false;
    ++i;
  }
  result.stop = static_cast<uint32_t>(std::min<size_t>(i, size));
}

// The search for the open character of FindDelimited, outside comments: only the open character, "/" and
// NUL matter. True with result->open set when it was found, else false with result->stop. With `plain`, it
// also tells whether a "[" or a "/" stands before the open character.
template <bool kTrack>
bool FindOpen(const char* text, uint32_t size, uint32_t start, char open, Delimited* result, bool* plain) {
  std::string_view all(text, size);
  size_t i = start;
  if constexpr (kTrack) *plain = true;
  for (;;) {
    i = std::min<size_t>(kTrack ? scan::FindAnyCharacter(text, i, size, size, std::array<char, 4>{open, '/', '\0', '['})
                                : scan::FindAnyCharacter(text, i, size, size, std::array<char, 3>{open, '/', '\0'}),
                         size);
    if (i >= size || text[i] == '\0') {
      result->stop = static_cast<uint32_t>(i);
      return false;
    }
    if (text[i] == open) break;
    if constexpr (kTrack) {
      *plain = false;
      if (text[i] == '[') {
        ++i;
        continue;
      }
    }
    if (i + 1 < size && text[i + 1] == '*') {
      i = BehindBlockComment(all, i + 2, size);
    } else if (i + 1 < size && text[i + 1] == '/') {
      const void* lf = std::memchr(text + i + 2, '\n', size - i - 2);
      i = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) + 1 : size;
    } else {
      ++i;  // a "/" of its own
    }
  }
  result->open = static_cast<uint32_t>(i);
  return true;
}

}  // namespace

Delimited FindDelimited(const char* text, uint32_t size, uint32_t start, char* out, size_t out_size, char open,
                        char close) {
  Delimited result;
  if (out_size) out[0] = '\0';
  if (FindOpen<false>(text, size, start, open, &result, nullptr)) UnitFrom(text, size, out, out_size, close, &result);
  return result;
}

uint32_t NextSegment(const char* text, uint32_t size, uint32_t start, char* out, size_t out_size, bool window_has_text,
                     SegmentInfo* info) {
  SegmentInfo local;
  SegmentInfo& seg = info ? *info : local;
  seg = SegmentInfo();
  if (out_size) out[0] = '\0';
  if (start >= size) return size;

  // The run is collected in place when the output can hold any run.
  char local_run[kRunSize];
  char* run = out_size >= kRunSize ? out : local_run;
  const size_t run_capacity = out_size >= kRunSize ? out_size : kRunSize;
  std::string_view all(text, size);
  size_t used = 0;

  // A run ends where a tag begins, and the next call returns that tag: the tag found behind a run is kept
  // (its bytes, which alone decide where it ends) so that the call returning it need not search it again.
  thread_local struct {
    uint32_t length = 0;
    char bytes[kArgumentSize + 16];  // room for whole 16-byte compares
  } last_tag;
  Delimited d;
  bool plain = true;
  if (last_tag.length != 0 && text[start] == '<' && last_tag.length <= size - start &&
      scan::SameBytes(text + start, size - start, last_tag.bytes, last_tag.length)) {
    d.found = true;
    d.open = start;
    d.close = d.stop = start + last_tag.length - 1;
    d.length = last_tag.length;
  } else if (FindOpen<true>(text, size, start, '<', &d, &plain)) {
    UnitFrom(text, size, nullptr, 0, '>', &d);
  }
  last_tag.length = 0;
  if (!d.found) return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{d.stop} + 1, size));
  seg.found_tag = true;
  seg.tag_open = d.open;
  seg.tag_length = d.length;

  // The text run from start to the tag.
  const uint32_t end = d.open;
  uint32_t i = start;
  // A run longer than its buffer: the characters from i towards stop, one by one as long as they fit.
  auto cut_copy = [&](uint32_t stop) {
    while (i < stop) {
      const uint32_t n = IsLead(text[i]) ? 2 : 1;
      if (used + n > kRunSize - 1) break;
      std::memcpy(run + used, text + i, n);
      used += n;
      i += n;
    }
    seg.overflow = true;
  };
  if (plain) {
    // Without labels and comments the run is the text as it stands: line breaks at its start dropped
    // unless the window holds text, a lead byte without its second half before the tag dropped.
    if (!window_has_text) {
      while (i < end && (text[i] == '\r' || text[i] == '\n')) ++i;
    }
    const uint32_t stop = static_cast<uint32_t>(scan::WalkEnd(text, i, end));
    if (stop - i <= kRunSize - 1) {
      scan::CopyWithin(run, run_capacity, text + i, size - i, stop - i);
      used = stop - i;
    } else {
      cut_copy(stop);
    }
    i = end;
  }
  while (i < end) {
    // The characters up to the next byte that matters ("[", "/", and CR and LF while they would be
    // dropped) are taken as they stand, in one copy when they all fit.
    const uint32_t at = static_cast<uint32_t>(
        used == 0 && !window_has_text
            ? scan::FindAnyCharacter(text, i, end, size, std::array<char, 4>{'[', '/', '\r', '\n'})
            : scan::FindAnyCharacter(text, i, end, size, std::array<char, 2>{'[', '/'}));
    if (at > i) {
      // A lead byte just before the tag has no second half: the walk drops it and stops there.
      const uint32_t stop = at == end ? static_cast<uint32_t>(scan::WalkEnd(text, i, end)) : at;
      if (used + (stop - i) <= kRunSize - 1) {
        scan::CopyWithin(run + used, run_capacity - used, text + i, size - i, stop - i);
        used += stop - i;
        i = stop;
        if (i < at) break;
        continue;
      }
      // Too long for the rest of the buffer: character by character up to the cut.
      cut_copy(stop);
      break;
    }
    char c = text[i];
    if (c == '[') {
      i = static_cast<uint32_t>(scan::FindAnyCharacter(text, i + 1, end, size, std::array<char, 1>{']'}));
      i = std::min(i + 1, end);
      continue;
    }
    if (c == '/' && i + 1 < end && text[i + 1] == '/') {
      i = static_cast<uint32_t>(scan::FindAny(text, i, end, size, std::array<char, 2>{'\r', '\n'}));
      continue;
    }
    if (c == '/' && i + 1 < end && text[i + 1] == '*') {
      i = static_cast<uint32_t>(BehindBlockComment(all, i + 2, end));
      continue;
    }
    if ((c == '\r' || c == '\n') && used == 0 && !window_has_text) {
      ++i;
      continue;
    }
    if (IsLead(c)) {
      if (i + 1 >= end) break;  // a lead byte without its trail byte is dropped
      if (used >= kRunSize - 2) {
        seg.overflow = true;
        break;
      }
      run[used++] = c;
      run[used++] = text[i + 1];
      i += 2;
      continue;
    }
    if (used >= kRunSize - 1) {
      seg.overflow = true;
      break;
    }
    run[used++] = c;
    ++i;
  }

  if (used == 0) {
    seg.is_tag = true;
    // A tag is at most 259 bytes; a longer one is cut on a character boundary.
    std::string_view tag = all.substr(d.open, d.length);
    size_t limit = std::min(kArgumentSize, out_size);
    if (limit) {
      size_t n = tag.size() < limit ? tag.size() : SjisPrefixLength(tag, limit - 1);
      scan::CopyWithin(out, out_size, tag.data(), size - d.open, n);
      out[n] = '\0';
    }
    return d.close + 1;
  }
  if (d.length < kArgumentSize) {
    last_tag.length = static_cast<uint32_t>(d.length);
    scan::CopyBytes(last_tag.bytes, text + d.open, size - d.open, d.length);
  }
  // The run holds whole characters only.
  if (run == out) {
    out[used] = '\0';
  } else if (out_size) {
    size_t n = used < out_size ? used : SjisPrefixLength(std::string_view(run, used), out_size - 1);
    std::memcpy(out, run, n);
    out[n] = '\0';
  }
  return end;
}

size_t CommandName(std::string_view tag, char* out, size_t size) {
  BoundedAppender name(out, size);
  size_t n = tag.size();
  if (n == 0) return 0;
  size_t i = 1;
  // Blanks, line breaks and two-byte characters before the name.
  while (i < n) {
    char c = tag[i];
    if (IsBlank(c) || c == '\r' || c == '\n') {
      ++i;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      i += IsLead(c) ? 2 : 1;
    } else {
      break;
    }
  }
  while (i < n) {
    char c = tag[i];
    if (IsBlank(c) || c == '\n' || c == '>') return i + 1;
    if (c == '\r') return (i + 1 < n && tag[i + 1] == '\n') ? i + 2 : i + 1;
    if (IsFullWidthBlank(tag, i)) return i + 2;
    if (static_cast<unsigned char>(c) >= 0x80) {
      i += IsLead(c) ? 2 : 1;  // two-byte characters inside the name are skipped
      continue;
    }
    name.Put(c);
    ++i;
  }
  return n;
}

int ArgumentCount(std::string_view tag, size_t offset) {
  return WalkArguments(tag, offset, [](int, std::string_view, size_t) {});
}

int GetArgument(std::string_view tag, int index, char* out, size_t size) {
  char name[kArgumentSize];
  size_t offset = CommandName(tag, name, sizeof name);
  if (size) out[0] = '\0';
  int count = WalkArguments(tag, offset, [&](int i, std::string_view arg, size_t) {
    if (i == index) CopySjis(TrimmedView(arg), out, size);
  });
  if (index < 0 || index >= count) {
    if (size) out[0] = '\0';
    return 0;
  }
  return 1;
}

std::string_view TrimmedView(std::string_view text) {
  size_t begin = 0;
  size_t n = text.size();
  for (;;) {
    if (begin < n && (IsBlank(text[begin]) || text[begin] == '\r' || text[begin] == '\n')) {
      ++begin;
    } else if (IsFullWidthBlank(text, begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  // The end of the last character that is not a blank, found walking forward on character boundaries.
  size_t end = begin;
  size_t i = begin;
  while (i < n) {
    if (IsFullWidthBlank(text, i)) {
      i += 2;
      continue;
    }
    char c = text[i];
    size_t step = IsLead(c) ? 2 : 1;
    if (i + step > n) break;
    i += step;
    if (!(IsBlank(c) || c == '\r' || c == '\n')) end = i;
  }
  return text.substr(begin, end - begin);
}

void TrimArgument(char* buffer) {
  std::string_view trimmed = TrimmedView(buffer);
  std::memmove(buffer, trimmed.data(), trimmed.size());
  buffer[trimmed.size()] = '\0';
}

void ParseTag(std::string_view tag, TagArguments* out) {
  size_t offset = CommandName(tag, out->name, sizeof out->name);
  out->count = 0;
  out->total = WalkArguments(tag, offset, [&](int i, std::string_view arg, size_t) {
    if (i < kMaxArguments) CopySjis(TrimmedView(arg), out->slots[i], kArgumentSize);
  });
  out->count = std::min(out->total, kMaxArguments);
}

TagLimits MeasureTag(std::string_view tag) {
  TagLimits limits;
  char name[kArgumentSize];
  size_t offset = CommandName(tag, name, sizeof name);
  limits.name_length = std::strlen(name);
  limits.arguments = WalkArguments(tag, offset, [&](int, std::string_view arg, size_t full) {
    // Blanks at both ends do not count against the limit: trimmed length of the kept part plus what was cut.
    size_t trimmed = TrimmedView(arg).size() + (full - arg.size());
    limits.longest_argument = std::max(limits.longest_argument, trimmed);
  });
  return limits;
}

int32_t ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void ParseCondition(std::string_view text, Condition* out) {
  auto is_op = [](char c) { return c == '=' || c == '!' || c == '<' || c == '>'; };
  BoundedAppender left(out->left, sizeof out->left);
  BoundedAppender right(out->right, sizeof out->right);
  size_t n = text.size();
  size_t i = 0;
  while (i < n && !is_op(text[i])) {
    char c = text[i];
    if (IsLead(c)) {
      if (i + 1 >= n) {
        i = n;
        break;
      }
      left.Put(text.data() + i, 2);
      i += 2;
      continue;
    }
    if (!(IsBlank(c) || c == '\r' || c == '\n' || c == '(')) left.Put(c);
    ++i;
  }
  size_t op = 0;
  while (i < n && op < 2 && is_op(text[i])) out->op[op++] = text[i++];
  out->op[op] = '\0';
  while (i < n) {
    char c = text[i];
    if (IsLead(c)) {
      if (i + 1 >= n) break;
      right.Put(text.data() + i, 2);
      i += 2;
      continue;
    }
    if (!(IsBlank(c) || c == ')')) right.Put(c);
    ++i;
  }
}

bool IsComparison(std::string_view op) {
  return (!op.empty() && op[0] == '=') || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

bool Compare(std::string_view op, int32_t left, int32_t right) {
  if (!op.empty() && op[0] == '=') return left == right;
  if (op == "!=") return left != right;
  if (op == "<=") return left <= right;
  if (op == ">=") return left >= right;
  if (op == "<") return left < right;
  if (op == ">") return left > right;
  return false;
}

bool IsWaitTag(std::string_view tag) {
  return NamesEqual(tag, "<KW>", 5) || (tag.size() >= 3 && NamesEqual(tag.substr(0, 3), "<TW", 3));
}

}  // namespace script
