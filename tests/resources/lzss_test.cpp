#include "resources/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The decoder exactly as the format describes it: a real 4096-byte ring.
std::vector<uint8_t> RingDecode(const std::vector<uint8_t>& src, size_t size) {
  std::vector<uint8_t> ring(4096, 0), out;
  size_t r = 4078, s = 0;
  unsigned flags = 0;
  int bits = 0;
  while (out.size() < size) {
    if (bits == 0) {
      if (s >= src.size()) break;
      flags = src[s++];
      bits = 8;
    }
    bool literal = flags & 1;
    flags >>= 1;
    --bits;
    if (literal) {
      if (s >= src.size()) break;
      out.push_back(src[s]);
      ring[r] = src[s++];
      r = (r + 1) % 4096;
    } else {
      if (s + 2 > src.size()) break;
      size_t p = src[s] | ((src[s + 1] & 0xF0) << 4), n = (src[s + 1] & 0x0F) + 3;
      s += 2;
      for (size_t i = 0; i < n && out.size() < size; ++i, ++p) {
        uint8_t c = ring[p % 4096];
        out.push_back(c);
        ring[r] = c;
        r = (r + 1) % 4096;
      }
    }
  }
  return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& src, size_t size, size_t* produced = nullptr) {
  std::vector<uint8_t> out(size, 0xEE);
  size_t n = LzssDecode(src.data(), src.size(), out.data(), out.size());
  if (produced) *produced = n;
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(LzssDecode, LiteralsReferencesAndTheUnwrittenRing) {
  // Flags 0b0000'0111: three literals "abc", then a reference to ring 4078 (where "a" went), length 5:
  // an overlapping copy "abcab". Then a reference to ring position 0, never written: zeros.
  std::vector<uint8_t> src = {0x07, 'a', 'b', 'c', 0xEE, 0xF2, 0x00, 0x01};
  std::vector<uint8_t> out = Decode(src, 12);
  EXPECT_EQ(out, (std::vector<uint8_t>{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 0, 0, 0, 0}));
  EXPECT_EQ(out, RingDecode(src, 12));
}

TEST(LzssDecode, StopsExactlyAtTheUnpackedSizeInsideAReference) {
  // One literal, then a reference of 18 bytes of which only 3 are wanted.
  std::vector<uint8_t> src = {0x01, 'x', 0xEE, 0xFF};
  EXPECT_EQ(Decode(src, 4), Bytes("xxxx"));
}

TEST(LzssDecode, AStreamThatRunsOutEarlyReportsItAndZeroesTheRest) {
  struct Case {
    std::vector<uint8_t> src;
    size_t produced;
  } cases[] = {
      {{}, 0},
      {{0xFF, 'a', 'b'}, 2},                                // literals missing
      {{0x01, 'a', 0xEE}, 1},                               // half a reference
      {{0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 8},  // the next flag byte is missing
  };
  for (const Case& c : cases) {
    size_t produced = 0;
    std::vector<uint8_t> out = Decode(c.src, 16, &produced);
    EXPECT_EQ(produced, c.produced);
    for (size_t i = produced; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
  }
}

TEST(LzssDecode, MatchesTheRingDecoderOnRandomStreams) {
  std::mt19937 random(7);
  // Long enough that the decoder's fast groups (past the first 4096 output bytes) take part.
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> src(random() % 20000);
    for (uint8_t& b : src) b = static_cast<uint8_t>(random() % 8 == 0 ? 0xFF : random());
    size_t size = random() % 90000;
    size_t produced = 0;
    std::vector<uint8_t> fast = Decode(src, size, &produced);
    std::vector<uint8_t> ring = RingDecode(src, size);
    ASSERT_EQ(produced, ring.size()) << round;
    ring.resize(size, 0);
    ASSERT_EQ(fast, ring) << round;
  }
}

// Streams of references from 1..24 bytes back (runs of equal pixels, repeated characters): runs of one
// distance with whole and partial periods, lengths 3..18, now and then literals, and the start of a stream
// before the fast groups. Each must give what the ring gives.
TEST(LzssDecode, ShortOverlappingCopiesMatchTheRingDecoder) {
  std::mt19937 random(13);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> src;
    size_t produced = 0, flag_at = 0;
    int bit = 8;
    auto slot = [&](bool literal) {
      if (bit == 8) {
        flag_at = src.size();
        src.push_back(0);
        bit = 0;
      }
      if (literal) src[flag_at] = static_cast<uint8_t>(src[flag_at] | (1u << bit));
      ++bit;
    };
    auto literal = [&](uint8_t b) {
      slot(true);
      src.push_back(b);
      ++produced;
    };
    auto reference = [&](size_t distance, size_t length) {
      slot(false);
      const size_t p = (4078 + produced - distance) & 4095;
      src.push_back(static_cast<uint8_t>(p & 0xFF));
      src.push_back(static_cast<uint8_t>(((p >> 4) & 0xF0) | (length - 3)));
      produced += length;
    };
    const size_t lead = round % 3 == 0 ? 20 : 4200;  // a stream whose patterns start in the careful part
    for (size_t i = 0; i < lead; ++i) literal(static_cast<uint8_t>(random()));
    while (produced < 60000) {
      const size_t distance = 1 + random() % 24;
      const int run = 1 + static_cast<int>(random() % 12);
      const bool whole = random() % 2 == 0;
      for (int k = 0; k < run; ++k) reference(distance, whole ? 18 : 3 + random() % 16);
      const int literals = static_cast<int>(random() % 4 == 0 ? random() % 10 : 0);
      for (int k = 0; k < literals; ++k) literal(static_cast<uint8_t>(random()));
    }
    for (size_t size : {produced, produced - 7, size_t{5000}}) {
      ASSERT_EQ(Decode(src, size), RingDecode(src, size)) << round << " " << size;
    }
  }
}

TEST(LzssEncode, RoundTripsEveryKindOfInput) {
  std::mt19937 random(11);
  std::vector<std::vector<uint8_t>> inputs = {
      {}, {0}, {1, 2}, Bytes("abc"), std::vector<uint8_t>(100000, 0), std::vector<uint8_t>(5000, 'z')};
  std::vector<uint8_t> noise(70000), text, mixed;
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  for (int i = 0; i < 4000; ++i) {
    std::string line = "line " + std::to_string(i % 97) + ",決定,スキップ\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  for (int i = 0; i < 20000; ++i) mixed.push_back(static_cast<uint8_t>(random() % 4 == 0 ? random() : i % 13));
  inputs.push_back(noise);
  inputs.push_back(text);
  inputs.push_back(mixed);
  for (const auto& input : inputs) {
    std::vector<uint8_t> packed = LzssEncode(input.data(), input.size());
    EXPECT_EQ(Decode(packed, input.size()), input) << input.size();
    EXPECT_EQ(RingDecode(packed, input.size()), input) << input.size();
  }
  // It really compresses: the zeros (which the ring starts with) and the repeated lines.
  EXPECT_LT(LzssEncode(inputs[4].data(), inputs[4].size()).size(), 100000u / 8);
  EXPECT_LT(LzssEncode(text.data(), text.size()).size(), text.size() / 4);
}

TEST(LzssEncode, ReportsProgressUpToTheWholeSize) {
  std::vector<uint8_t> input(3 << 20, 'q');
  std::vector<size_t> seen;
  LzssEncode(input.data(), input.size(), [&](size_t done) { seen.push_back(done); });
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), input.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
