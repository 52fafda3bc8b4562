#pragma once
// Row kernels of the full-screen effects (cross-fades, mask transitions, tint), in plain code and, where the
// processor has them, with SSE2/AVX2 (graphics/cpu_features.h SimdLevel(); every level gives the same
// bytes). Pointers are the first pixel of a row span; counts are in pixels unless named bytes.
//
// T1(x, a) = floor(x * a / 255) is computed exactly as (n * 0x8081) >> 23 with n = x * a (true for every
// n below 2^16).

#include <cstdint>

namespace graphics::effects::kernels {

inline int T1(int x, int a) { return static_cast<int>((static_cast<uint32_t>(x * a) * 0x8081u) >> 23); }

// Byte formats: dst[k] = T2[p[k]][g] + T1[q[k]][g] for a constant weight g.
void CrossBytes(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g);
// Byte formats: every byte of pixel i is T2[p][mask[i]] + T1[q][mask[i]] (bytes_per_pixel 3 or 4).
void MaskBytes(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int bytes_per_pixel);
// 16-bit formats: every colour field (p * wp + q * wq) >> 8 for constant weights (wp + wq <= 256); the
// unused top bit of 555 becomes 0.
void Mix16(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, int count, int wp, int wq);
// 16-bit formats: fields (p * (256 - m) + q * m) >> 8 with m = mask + 1 for mask > 0, else 0.
void Mask16(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count);
// Byte formats in place: byte k of every pixel becomes add[k] + T2[byte][f] (bytes_per_pixel 3 or 4).
void TintBytes(uint8_t* row, int count, int bytes_per_pixel, const uint8_t add[4], int f);
// 16-bit formats in place: fields (target * f + c * (256 - f)) >> 8.
void Tint16(int format, uint8_t* row, int count, uint32_t target, int f);

}  // namespace graphics::effects::kernels
