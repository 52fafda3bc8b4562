// Zeroed buffers: aligned, zero however the memory was used before, and empty when of size 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/zeroed_bytes.h"

namespace {

TEST(ZeroedBytes, AlignedAndZeroAlsoWhenTheMemoryWasUsedBefore) {
  for (size_t size : {size_t{1}, size_t{63}, size_t{4096}, size_t{3} << 20}) {
    for (size_t alignment : {size_t{16}, size_t{64}}) {
      for (int round = 0; round < 3; ++round) {
        ZeroedBytes bytes(size, alignment);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % alignment, 0u) << size;
        EXPECT_TRUE(std::all_of(bytes.data(), bytes.data() + size, [](uint8_t b) { return b == 0; })) << size;
        std::memset(bytes.data(), 0xA5, size);  // the next round may get this memory back
      }
    }
  }
  ZeroedBytes none(0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.data(), nullptr);
  ZeroedBytes some(100);
  some.clear();
  EXPECT_TRUE(some.empty());
  EXPECT_EQ(some.data(), nullptr);
}

}  // namespace
