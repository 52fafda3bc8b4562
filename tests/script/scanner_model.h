/*
 * Computes the result expected from one scanner call at a given offset. NextSegment has
 * FindDelimited locate the next tag, then collects the text before it into a run, leaving out
 * labels and comments, or returns the tag itself when nothing was collected. No state survives a
 * call, so the caller passes next back as start.
 */
#pragma once
// A plain model of the segment scanner for the scanner tests: every byte walked one at a time, exactly as
// the rules read (comments, labels, two-byte characters, the run limits), with no shortcut of any kind.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "script/script_text.h"
#include "script/text_util.h"

namespace script::model {

struct Result {
  uint32_t next = 0;
  std::string out;
  SegmentInfo info;
};

inline size_t BehindBlockComment(std::string_view text, size_t from, size_t end) {
  for (size_t i = from; i + 1 < end; ++i) {
    if (text[i] == '*' && text[i + 1] == '/') return i + 2;
  }
  return end;
}

inline Delimited FindDelimited(std::string_view text, size_t start, char open, char close) {
  Delimited result;
  const size_t size = text.size();
  size_t i = start;
  for (;;) {
    if (i >= size || text[i] == '\0') {
      // Stepping over a lead byte in the last position leaves i at size + 1, hence the min.
      result.stop = static_cast<uint32_t>(std::min(i, size));
      return result;
    }
    const char c = text[i];
    if (c == open) break;
    if (c == '/' && i + 1 < size && text[i + 1] == '*') {
      i = BehindBlockComment(text, i + 2, size);
    } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
      i += 2;
      while (i < size && text[i] != '\n') ++i;
      i = i < size ? i + 1 : size;
    } else {
      i += IsLead(c) ? 2 : 1;
    }
  }
  result.open = static_cast<uint32_t>(i);
  bool paren = false;
  while (i < size) {
    const char c = text[i];
    if (c == '\0') break;
    if (IsLead(c)) {
      if (i + 1 >= size) break;
      i += 2;
      continue;
    }
    // A closing delimiter inside parentheses is passed over, as in "<If lbl,(a>3)>". paren is a
    // flag and not a depth, so the first ")" ends the protection.
    if (c == close && !paren && i != result.open) {
      result.found = true;
      result.close = result.stop = static_cast<uint32_t>(i);
      result.length = i + 1 - result.open;
      return result;
    }
    if (c == '(') paren = true;
    if (c == ')') paren = false;
    ++i;
  }
  result.stop = static_cast<uint32_t>(std::min(i, size));
  return result;
}

// NextSegment with an output buffer of kRunSize bytes.
inline Result NextSegment(std::string_view text, uint32_t start, bool window_has_text) {
  Result r;
  const uint32_t size = static_cast<uint32_t>(text.size());
  if (start >= size) {
    r.next = size;
    return r;
  }
  const Delimited d = FindDelimited(text, start, '<', '>');
  if (!d.found) {
    // Steps over the byte that stopped the search, such as a NUL, so next moves past start; the
    // text before it is lost.
    r.next = std::min<uint32_t>(d.stop + 1, size);
    return r;
  }
  r.info.found_tag = true;
  r.info.tag_open = d.open;
  r.info.tag_length = d.length;
  const uint32_t end = d.open;
  std::string run;
  uint32_t i = start;
  while (i < end) {
    const char c = text[i];
    if (c == '[') {
      ++i;
      while (i < end && text[i] != ']') i += IsLead(text[i]) ? 2 : 1;
      i = std::min(i + 1, end);
    } else if (c == '/' && i + 1 < end && text[i + 1] == '/') {
      while (i < end && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < end && text[i + 1] == '*') {
      i = static_cast<uint32_t>(BehindBlockComment(text, i + 2, end));
    } else if ((c == '\r' || c == '\n') && run.empty() && !window_has_text) {
      ++i;
    } else if (IsLead(c)) {
      if (i + 1 >= end) break;
      // Two more bytes must still leave one for the terminator, so a pair is refused from kRunSize
      // - 2 on.
      if (run.size() >= kRunSize - 2) {
        r.info.overflow = true;
        break;
      }
      run.append(text.data() + i, 2);
      i += 2;
    } else {
      if (run.size() >= kRunSize - 1) {
        r.info.overflow = true;
        break;
      }
      run += c;
      ++i;
    }
  }
  if (run.empty()) {
    r.info.is_tag = true;
    const std::string_view tag = text.substr(d.open, d.length);
    r.out =
        std::string(tag.substr(0, tag.size() < kArgumentSize ? tag.size() : SjisPrefixLength(tag, kArgumentSize - 1)));
    r.next = d.close + 1;
    return r;
  }
  r.out = run;
  // Points at "<", so the next call returns the tag; after an overflow the uncollected text is
  // skipped.
  r.next = end;
  return r;
}

}  // namespace script::model
