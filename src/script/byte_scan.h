#pragma once
// Fast searches of script text for the few bytes a scanner acts on. Every byte a scanner tests for is
// ASCII; all of them except "[" ("]", "\" and letters) lie below 0x40 and so can never be the second byte
// of a two-byte character. A byte found by a plain search is therefore a character of its own unless the
// byte before it is a lead byte that takes it as its second half: StartsCharacter tells.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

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

// Whether the n bytes at a equal those at b, where 16 bytes from every 16-byte step may be read at both
// (bytes up to a_readable at a, and b holds at least n rounded up to 16).
inline bool SameBytes(const char* a, size_t a_readable, const char* b, size_t n) {
  size_t k = 0;
#if defined(__x86_64__)
  for (; k < n && k + 16 <= a_readable; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    unsigned differ = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF;
    if (n - k < 16) differ &= (1u << (n - k)) - 1;
    if (differ != 0) return false;
  }
#endif
  return k >= n || std::memcmp(a + k, b + k, n - k) == 0;
}

// Copies n bytes from `from` (readable up to from_readable) to `to`, which holds n rounded up to 16: whole
// 16-byte steps where they may be read (short copies of varying length go faster so than through memcpy).
inline void CopyBytes(char* to, const char* from, size_t from_readable, size_t n) {
  size_t k = 0;
#if defined(__x86_64__)
  for (; k < n && k + 16 <= from_readable; k += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
  }
#endif
  if (k < n) std::memcpy(to + k, from + k, n - k);
}

// Copies n bytes from `from` (readable up to from_readable) into `to`, which holds `capacity` bytes.
inline void CopyWithin(char* to, size_t capacity, const char* from, size_t from_readable, size_t n) {
  if (((n + 15) & ~size_t{15}) <= capacity) {
    CopyBytes(to, from, from_readable, n);
  } else {
    std::memcpy(to, from, n);
  }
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
