#include "resources/lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The decoder writes straight into the output instead of a ring: ring[(4078 + k) mod 4096] always holds
// output byte k (the newest such k), so a reference to ring position p made when k bytes exist reads the
// output from distance d = (4078 + k − p) mod 4096 back (4096 when d is 0), and zeros where that reaches
// before the first output byte.
namespace {

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Bytes off..off+7 of the 16 bytes x (first) and y (off 0..8).
inline uint64_t Window(uint64_t x, uint64_t y, unsigned off) {
  return off == 0 ? x : off == 8 ? y : (x >> (8 * off)) | (y << (64 - 8 * off));
}

// The fast groups write each reference as three 8-byte words w0, w1, w2 (output bytes 0..23 from the
// reference's start, the first `length` of them right; the group's margin leaves room for the rest, which
// the items that follow write again). `tail` holds the 8 output bytes just before the item in a register:
// short overlapping copies (pixel runs of 24- and 32-bit pictures, repeated characters) read their pattern
// from it instead of from bytes just stored in pieces, which would stall the loads behind them.
struct Words {
  uint64_t w0, w1, w2;
};

// The last kPeriod (1..8) bytes of the tail, repeated.
template <unsigned kPeriod>
inline Words Pattern(uint64_t tail) {
  constexpr uint64_t kMask = kPeriod == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * kPeriod)) - 1;
  const uint64_t p = tail >> (8 * (8 - kPeriod)) % 64;
  auto eight = [p](unsigned r) {  // the pattern from its byte r on, over 8 bytes
    uint64_t y = r == 0 ? p : ((p >> (8 * r)) | (p << (8 * (kPeriod - r)))) & kMask;
    for (unsigned s = kPeriod; s < 8; s += kPeriod) y |= y << (8 * s);
    return y;
  };
  return {eight(0), eight(8 % kPeriod), eight(16 % kPeriod)};
}

// A reference from fewer than 16 bytes back, from the tail (the 8 bytes before `to`).
inline Words NearReference(const uint8_t* to, size_t distance, uint64_t tail) {
  switch (distance) {
    case 1: return Pattern<1>(tail);
    case 2: return Pattern<2>(tail);
    case 3: return Pattern<3>(tail);
    case 4: return Pattern<4>(tail);
    case 5: return Pattern<5>(tail);
    case 6: return Pattern<6>(tail);
    case 7: return Pattern<7>(tail);
    case 8: return Pattern<8>(tail);
    default: break;
  }
  // 9..15 back: bytes 0..7 lie before the tail, bytes 8.. repeat bytes 8 - distance.. .
  const uint64_t w0 = Load8(to - distance);
  const unsigned off = 16 - static_cast<unsigned>(distance);
  const uint64_t w1 = Window(tail, w0, off);
  return {w0, w1, Window(w0, w1, off)};
}

}  // namespace

size_t LzssDecode(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  const uint8_t* s = src;
  const uint8_t* const s_end = src + src_size;
  size_t o = 0;
  // A fast group is a flag byte and its eight items when all of them, with 8 bytes of slack, fit in what
  // is left of the input (16 bytes at most after the flag byte) and of the output (8 × 18 bytes at most;
  // the last item writes at most 24 bytes from its start at 7 × 18), and no reference can reach before the
  // first output byte. Every other group goes item by item with every bound checked.
  constexpr size_t kGroupIn = 8 * 2 + 8;
  constexpr size_t kGroupOut = 8 * kLzssMaxMatch + 8;
  bool tail_known = false;
  uint64_t tail = 0;  // output bytes o - 8 .. o - 1 while tail_known
  // While not 0: the tail repeats every `period` bytes (1..8) and ends where a pattern of that period
  // ends, whose words period_words were: a run of such references (a run of equal pixels) repeats them.
  unsigned period = 0;
  Words period_words{};
  while (o < dst_size && s < s_end) {
    unsigned flags = *s++;
    if (o >= kLzssRingSize && static_cast<size_t>(s_end - s) >= kGroupIn && dst_size - o >= kGroupOut) {
      // Runs of literals are copied eight bytes at a time (the slack is within the group's margins). The
      // flag bits above the ones left are 0, so a run never counts past them.
      for (unsigned left = 8; left > 0;) {
        const unsigned run = static_cast<unsigned>(std::countr_one(flags));
        const uint64_t literals = Load8(s);
        Store8(dst + o, literals);
        if (run == 8) {
          tail = literals;
          tail_known = true;
        } else if (run > 0) {
          tail_known = false;  // (keeping it across literals would chain every item to the one before)
        }
        if (run > 0) period = 0;
        o += run;
        s += run;
        flags >>= run;
        left -= run;
        if (left == 0) break;
        const size_t p = s[0] | ((s[1] & 0xF0u) << 4);
        const unsigned length = (s[1] & 0x0Fu) + kLzssMinMatch;
        s += 2;
        size_t distance = (kLzssRingStart + o - p) & (kLzssRingSize - 1);
        if (distance == 0) distance = kLzssRingSize;
        uint8_t* to = dst + o;
        if (distance >= 16) {
          // A far copy does not overlap its 18 bytes. Its last 8 bytes (its first 8 when shorter) are one
          // load and one store, so that they are the tail and a later load of them is served from that
          // store; after a copy shorter than 8 bytes the tail is unknown (read again when needed).
          const uint8_t* from = to - distance;
          std::memcpy(to, from, 16);
          const unsigned last = std::max(length, 8u) - 8;
          tail = Load8(from + last);
          Store8(to + last, tail);
          tail_known = length >= 8;
          period = 0;
        } else {
          if (distance == period && (distance & (distance - 1)) == 0) {
            // Periods 1, 2, 4, 8 fill whole words: each is the tail itself, which turns by the length.
            Store8(to, tail);
            Store8(to + 8, tail);
            Store8(to + 16, tail);
            tail = std::rotr(tail, static_cast<int>(8 * length));
          } else if (distance == 3 && period == 3 && length % 3 == 0) {
            // Period 3 (24-bit pixels): a whole number of periods ends where the last one did.
            Store8(to, period_words.w0);
            Store8(to + 8, period_words.w1);
            Store8(to + 16, period_words.w2);
          } else {
            if (!tail_known) tail = Load8(to - 8);
            const Words w = NearReference(to, distance, tail);
            Store8(to, w.w0);
            Store8(to + 8, w.w1);
            Store8(to + 16, w.w2);
            // Bytes length - 8 .. length - 1 of tail, w0, w1, w2, chosen without branches (lengths vary).
            const unsigned word = length >> 3, shift = (length & 7) * 8;
            const uint64_t a = word == 0 ? tail : word == 1 ? w.w0 : w.w1;
            const uint64_t b = word == 0 ? w.w0 : word == 1 ? w.w1 : w.w2;
            tail = (a >> shift) | ((b << ((64 - shift) & 63)) & (shift == 0 ? 0 : ~uint64_t{0}));
            // A tail wholly inside a pattern repeats it; the 3-byte pattern also keeps its words when the
            // length is a whole number of periods.
            period = length >= 8 && distance <= 8 && (distance != 3 || length % 3 == 0) ? distance : 0;
            period_words = w;
          }
          tail_known = true;
        }
        o += length;
        flags >>= 1;
        --left;
      }
      continue;
    }
    tail_known = false;
    period = 0;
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
