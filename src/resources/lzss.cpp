#include "resources/lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The decoder writes straight into the output instead of a ring: ring[(4078 + k) mod 4096] always holds
// output byte k (the newest such k), so a reference to ring position p made when k bytes exist reads the
// output from distance d = (4078 + k − p) mod 4096 back (4096 when d is 0), and zeros where that reaches
// before the first output byte.
namespace {

// Copies one reference of `length` bytes from `distance` back, for a fast group: up to 18 bytes are
// written whatever the length (the group's margin leaves room), and the ones beyond `length` are written
// again by the items that follow. Overlapping copies (distance below the length) go byte by byte.
inline void CopyBack(uint8_t* to, size_t distance, size_t length) {
  const uint8_t* from = to - distance;
  if (distance >= kLzssMaxMatch) {
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 2);
  } else if (distance >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + 8, from + 8, 8);
    for (size_t i = 16; i < length; ++i) to[i] = from[i];
  } else {
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

}  // namespace

size_t LzssDecode(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  const uint8_t* s = src;
  const uint8_t* const s_end = src + src_size;
  size_t o = 0;
  // A fast group is a flag byte and its eight items when all of them, with 8 bytes of slack, fit in what
  // is left of the input (16 bytes at most after the flag byte) and of the output (8 × 18 bytes at most),
  // and no reference can reach before the first output byte. Every other group goes item by item with
  // every bound checked.
  constexpr size_t kGroupIn = 8 * 2 + 8;
  constexpr size_t kGroupOut = 8 * kLzssMaxMatch + 8;
  while (o < dst_size && s < s_end) {
    unsigned flags = *s++;
    if (o >= kLzssRingSize && static_cast<size_t>(s_end - s) >= kGroupIn && dst_size - o >= kGroupOut) {
      // Runs of literals are copied eight bytes at a time (the slack is within the group's margins). The
      // flag bits above the ones left are 0, so a run never counts past them.
      for (unsigned left = 8; left > 0;) {
        unsigned run = static_cast<unsigned>(std::countr_one(flags));
        std::memcpy(dst + o, s, 8);
        o += run;
        s += run;
        flags >>= run;
        left -= run;
        if (left == 0) break;
        size_t p = s[0] | ((s[1] & 0xF0u) << 4);
        size_t length = (s[1] & 0x0Fu) + kLzssMinMatch;
        s += 2;
        size_t distance = (kLzssRingStart + o - p) & (kLzssRingSize - 1);
        CopyBack(dst + o, distance == 0 ? kLzssRingSize : distance, length);
        o += length;
        flags >>= 1;
        --left;
      }
      continue;
    }
    for (int bit = 0; bit < 8 && o < dst_size; ++bit, flags >>= 1) {
      if (flags & 1) {
        if (s == s_end) goto out_of_input;
        dst[o++] = *s++;
        continue;
      }
      if (s_end - s < 2) goto out_of_input;
      size_t p = s[0] | ((s[1] & 0xF0u) << 4);
      size_t length = std::min<size_t>((s[1] & 0x0Fu) + kLzssMinMatch, dst_size - o);
      s += 2;
      size_t distance = (kLzssRingStart + o - p) & (kLzssRingSize - 1);
      if (distance == 0) distance = kLzssRingSize;
      uint8_t* to = dst + o;
      if (distance <= o) {
        const uint8_t* from = to - distance;
        for (size_t i = 0; i < length; ++i) to[i] = from[i];
      } else {
        for (size_t i = 0; i < length; ++i) to[i] = o + i >= distance ? dst[o + i - distance] : 0;
      }
      o += length;
    }
  }
out_of_input:
  if (o < dst_size) std::memset(dst + o, 0, dst_size - o);
  return o;
}

namespace {

constexpr int kHashBits = 15;
constexpr int kMaxChain = 128;

class MatchFinder {
 public:
  // `buffer` holds kLzssRingSize zeros (the ring before the first byte) and then the input.
  explicit MatchFinder(const std::vector<uint8_t>& buffer)
      : buffer_(buffer), head_(size_t{1} << kHashBits, -1), prev_(kLzssRingSize, -1) {}

  void Insert(size_t pos) {
    if (pos + 2 >= buffer_.size()) return;
    uint32_t h = Hash(pos);
    prev_[pos & (kLzssRingSize - 1)] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
  }

  // The longest match for `pos` among the 4096 positions before it, at most `limit` bytes long.
  size_t Longest(size_t pos, size_t limit, size_t* match) const {
    if (limit < kLzssMinMatch || pos + 2 >= buffer_.size()) return 0;
    size_t best = 0;
    const uint8_t* here = buffer_.data() + pos;
    int64_t candidate = head_[Hash(pos)];
    for (int chain = 0; chain < kMaxChain && candidate >= 0; ++chain) {
      size_t c = static_cast<size_t>(candidate);
      if (c + kLzssRingSize < pos) break;
      const uint8_t* there = buffer_.data() + c;
      if (there[best] == here[best]) {
        size_t n = 0;
        while (n < limit && there[n] == here[n]) ++n;
        if (n > best) {
          best = n;
          *match = c;
          if (n == limit) break;
        }
      }
      int64_t next = prev_[c & (kLzssRingSize - 1)];
      if (next >= candidate) break;
      candidate = next;
    }
    return best >= kLzssMinMatch ? best : 0;
  }

 private:
  uint32_t Hash(size_t pos) const {
    const uint8_t* p = buffer_.data() + pos;
    return ((uint32_t{p[0]} << 10) ^ (uint32_t{p[1]} << 5) ^ p[2]) & ((1u << kHashBits) - 1);
  }

  const std::vector<uint8_t>& buffer_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
};

class Emitter {
 public:
  explicit Emitter(std::vector<uint8_t>* out) : out_(out) {}
  void Literal(uint8_t byte) {
    Slot(true);
    out_->push_back(byte);
  }
  // A reference made when `produced` bytes exist, reading from `distance` back.
  void Reference(size_t produced, size_t distance, size_t length) {
    Slot(false);
    size_t p = (kLzssRingStart + produced - distance) & (kLzssRingSize - 1);
    out_->push_back(static_cast<uint8_t>(p & 0xFF));
    out_->push_back(static_cast<uint8_t>(((p >> 4) & 0xF0) | (length - kLzssMinMatch)));
  }

 private:
  void Slot(bool literal) {
    if (bit_ == 8) {
      flag_at_ = out_->size();
      out_->push_back(0);
      bit_ = 0;
    }
    if (literal) (*out_)[flag_at_] = static_cast<uint8_t>((*out_)[flag_at_] | (1u << bit_));
    ++bit_;
  }

  std::vector<uint8_t>* out_;
  size_t flag_at_ = 0;
  int bit_ = 8;
};

}  // namespace

std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size, const std::function<void(size_t)>& progress) {
  std::vector<uint8_t> out;
  out.reserve(size + size / 8 + 16);
  std::vector<uint8_t> buffer(kLzssRingSize + size, 0);
  if (size) std::memcpy(buffer.data() + kLzssRingSize, data, size);
  MatchFinder finder(buffer);
  for (size_t pos = 0; pos < kLzssRingSize; ++pos) finder.Insert(pos);
  Emitter emit(&out);

  constexpr size_t kProgressStep = size_t{1} << 20;
  size_t next_progress = kProgressStep;
  size_t pos = kLzssRingSize;
  const size_t end = buffer.size();
  while (pos < end) {
    size_t produced = pos - kLzssRingSize;
    size_t limit = std::min(kLzssMaxMatch, end - pos);
    size_t match = 0;
    size_t length = finder.Longest(pos, limit, &match);
    finder.Insert(pos);
    if (length > 0 && length < limit) {
      // Lazy step: a longer match one byte later is worth a literal now.
      size_t later_match = 0;
      if (finder.Longest(pos + 1, std::min(kLzssMaxMatch, end - pos - 1), &later_match) > length) length = 0;
    }
    if (length == 0) {
      emit.Literal(buffer[pos]);
      ++pos;
    } else {
      emit.Reference(produced, pos - match, length);
      for (size_t i = 1; i < length; ++i) finder.Insert(pos + i);
      pos += length;
    }
    if (progress && produced >= next_progress) {
      progress(produced);
      next_progress += kProgressStep;
    }
  }
  if (progress) progress(size);
  return out;
}
