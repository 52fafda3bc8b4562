#pragma once
// Little-endian fields of the saved records (the game runs on little-endian machines only, as its files
// are written on them).

#include <cstdint>
#include <cstring>

namespace presentation::bytes {

inline void PutI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline int32_t GetI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void PutF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
inline double GetF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace presentation::bytes
