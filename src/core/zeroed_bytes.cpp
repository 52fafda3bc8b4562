/*
 * Allocates alignment - 1 extra bytes and rounds the address up, so raw_ keeps the pointer to free
 * and data_ the aligned start.
 */
#include "core/zeroed_bytes.h"

#include <new>

ZeroedBytes::ZeroedBytes(size_t size, size_t alignment) {
  if (size == 0) return;
  if (size > SIZE_MAX - alignment) throw std::bad_alloc();
  raw_.reset(std::calloc(size + alignment - 1, 1));
  if (!raw_) throw std::bad_alloc();
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw_.get());
  // With alignment 16, 0x1008 becomes 0x1017 and is masked to 0x1010.
  data_ = reinterpret_cast<uint8_t*>((at + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
  size_ = size;
}

void ZeroedBytes::clear() {
  raw_.reset();
  data_ = nullptr;
  size_ = 0;
}
