#pragma once
// Fast searches of script text for the few bytes a scanner acts on. Every byte a scanner tests for is
// ASCII; all of them except "[" ("]", "\" and letters) lie below 0x40 and so can never be the second byte
// of a two-byte character. A byte found by a plain search is therefore a character of its own unless the
// byte before it is a lead byte that takes it as its second half: StartsCharacter tells.

#include <algorithm>
#include <array>
#include <cstddef>

#include "script/text_util.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace script::scan {

// Offset of the first byte in [from, end) equal to one of the N bytes of `set`, or end. Bytes up to
// `readable` (>= end) may be read: a search that ends short of it needs no byte-wise tail.
template <size_t N>
inline size_t FindAny(const char* text, size_t from, size_t end, size_t readable, const std::array<char, N>& set) {
  size_t i = from;
#if defined(__x86_64__)
  __m128i wanted[N];
  for (size_t k = 0; k < N; ++k) wanted[k] = _mm_set1_epi8(set[k]);
  for (; i < end && i + 16 <= readable; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
    for (size_t k = 1; k < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return std::min(end, i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))));
  }
  if (i >= end) return end;
#endif
  for (; i < end; ++i) {
    for (const char x : set) {
      if (text[i] == x) return i;
    }
  }
  return end;
}

// Whether offset p starts a character of a walk that took `known` (<= p) as the start of one. The bytes
// just before p that could be lead bytes pair up from the nearest byte that cannot be one (which, a
// character of its own or a second half, is followed by a character start) or from `known`.
inline bool StartsCharacter(const char* text, size_t known, size_t p) {
  size_t k = p;
  while (k > known && IsLead(text[k - 1])) --k;
  return ((p - k) & 1) == 0;
}

// The first byte of `set` in [from, end) that starts a character of a walk from `from` (a character start),
// or end; bytes up to `readable` may be read.
template <size_t N>
inline size_t FindAnyCharacter(const char* text, size_t from, size_t end, size_t readable,
                               const std::array<char, N>& set) {
  for (;;) {
    const size_t q = FindAny(text, from, end, readable, set);
    if (q >= end || StartsCharacter(text, from, q)) return q;
    from = q + 1;  // q is the second half of a pair: the next character starts behind it
  }
}

// Where a character walk from `from` (a character start) stops at `end`: end - 1 when a lead byte starts a
// character there (its second half lies beyond), else end.
inline size_t WalkEnd(const char* text, size_t from, size_t end) {
  if (end > from && IsLead(text[end - 1]) && StartsCharacter(text, from, end - 1)) return end - 1;
  return end;
}

}  // namespace script::scan
