#pragma once
// ZeroedBytes: a zero-filled byte buffer from calloc. A large buffer comes straight from fresh pages the
// system hands out zeroed, so it costs neither the time to clear it nor memory until it is first written:
// the screen-sized surfaces and alpha planes made at start that a game never draws on stay free.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  // size zero bytes whose first byte is aligned to alignment (a power of two); throws std::bad_alloc.
  explicit ZeroedBytes(size_t size, size_t alignment = alignof(std::max_align_t));

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Gives the memory back.
  void clear();

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, Free> raw_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
