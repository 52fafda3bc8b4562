/*
 * Mixes rows of pixels from two sources, by one constant weight or by a mask, and tints rows in
 * place. Where SIMD is built in and the processor has it, a vector routine first handles a prefix
 * and returns its length; the plain loop then continues from there with the same arithmetic, so
 * the seam does not show. All 16-bit work, Tint16 included, ends in Mix16Any, while the byte
 * formats have loops of their own.
 */
#include "graphics/effects_kernels.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_kernels.h"
#include "graphics/cpu_features.h"
#include "graphics/effects_kernels_simd.h"
#include "graphics/pixel_format.h"

namespace graphics::effects::kernels {

namespace {

// Blue is the low five bits and green starts at bit 5 in both 16-bit layouts, so only these two
// values differ.
struct Fields {
  int red_shift;
  uint32_t green_mask;
};
Fields FieldsOf(int format) { return format == kFormat565 ? Fields{11, 63} : Fields{10, 31}; }

// The weights must not add up to more than 256, or a field could spill into its neighbour. Fields
// 31 and 0 at 128 each give 3968 >> 8 = 15; two fields of 31 give 7936 >> 8 = 31.
uint32_t Mix16Pixel(Fields f, uint32_t p, uint32_t q, uint32_t wp, uint32_t wq) {
  const uint32_t r = (((p >> f.red_shift) & 31) * wp + ((q >> f.red_shift) & 31) * wq) >> 8;
  const uint32_t g = (((p >> 5) & f.green_mask) * wp + ((q >> 5) & f.green_mask) * wq) >> 8;
  const uint32_t b = ((p & 31) * wp + (q & 31) * wq) >> 8;
  return r << f.red_shift | g << 5 | b;
}

// The plain 16-bit loop: constant weights, or weights from the mask when there is one.
void Mix16Plain(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int wp,
                int wq) {
  const Fields f = FieldsOf(format);
  for (int i = 0; i < count; ++i) {
    if (mask != nullptr) {
      // The mask replaces the weights passed in. Mask 255 becomes weight 256 and leaves p with 0,
      // so q comes through exactly.
      wq = blend::FieldWeight(mask[i]);
      wp = 256 - wq;
    }
    const uint32_t v = Mix16Pixel(f, LoadPixel(p + i * 2, 2), LoadPixel(q + i * 2, 2), static_cast<uint32_t>(wp),
                                  static_cast<uint32_t>(wq));
    StorePixel(dst + i * 2, 2, v);
  }
}

void Mix16Any(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int wp,
              int wq) {
  int done = 0;
#if FERRO_BLEND_SIMD
  if (SimdLevel() >= 1) done = simd::Mix16Sse2(format, dst, p, q, mask, count, wp, wq);
#endif
  // done counts pixels, hence the factor 2 for the pixel pointers. A null mask must stay null
  // here, because Mix16Plain tells the two modes apart by it.
  Mix16Plain(format, dst + done * 2, p + done * 2, q + done * 2, mask == nullptr ? nullptr : mask + done, count - done,
             wp, wq);
}

}  // namespace

void CrossBytes(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g) {
  int done = 0;
#if FERRO_BLEND_SIMD
  const int level = SimdLevel();
  if (level >= 2) {
    done = simd::CrossBytesAvx2(dst, p, q, bytes, g);
  } else if (level >= 1) {
    done = simd::CrossBytesSse2(dst, p, q, bytes, g);
  }
#endif
  // The sum stays within a byte: the p part is at most 255 - g and the q part at most g. With p =
  // 200, q = 100 and g = 64 it is 200 - 50 + 25 = 175, and equal inputs come out unchanged.
  for (int k = done; k < bytes; ++k) dst[k] = static_cast<uint8_t>(p[k] - T1(p[k], g) + T1(q[k], g));
}

void MaskBytes(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int bytes_per_pixel) {
  int done = 0;
#if FERRO_BLEND_SIMD
  const int level = SimdLevel();
  if (level >= 1 && bytes_per_pixel == 4) {
    done = level >= 2 ? simd::Mask8888Avx2(dst, p, q, mask, count) : simd::Mask8888Sse2(dst, p, q, mask, count);
  } else if (level >= 1 && bytes_per_pixel == 3) {
    // Chunks of 64 pixels with the weight spread over each pixel's three bytes.
    constexpr int kChunk = 64;
    uint8_t spread[kChunk * 3];
    for (; done + kChunk <= count; done += kChunk) {
      const int at = done * 3;
      // Weight 0 throughout is p exactly, 255 throughout q exactly.
      const uint8_t first = mask[done];
      // Testing the first weight alone rejects most mixed chunks before the full scan.
      if ((first == 0 || first == 255) &&
          std::all_of(mask + done, mask + done + kChunk, [first](uint8_t m) { return m == first; })) {
        const uint8_t* from = first == 0 ? p : q;
        // When the chosen source is dst itself the pixels are already in place.
        if (from != dst) std::memcpy(dst + at, from + at, kChunk * 3);
        continue;
      }
      for (int i = 0; i < kChunk; ++i) spread[i * 3] = spread[i * 3 + 1] = spread[i * 3 + 2] = mask[done + i];
      const int bytes = simd::MaskBytesSse2(dst + at, p + at, q + at, spread, kChunk * 3);
      // A chunk is 192 bytes, twelve steps of 16, so MaskBytesSse2 covers it whole and this loop
      // finds nothing left.
      for (int k = bytes; k < kChunk * 3; ++k) {
        dst[at + k] = static_cast<uint8_t>(p[at + k] - T1(p[at + k], spread[k]) + T1(q[at + k], spread[k]));
      }
    }
  }
#endif
  // Takes the pixels after the last full step, or the whole row when no vector routine ran.
  for (int i = done; i < count; ++i) {
    const int a = mask[i];
    for (int c = i * bytes_per_pixel; c < (i + 1) * bytes_per_pixel; ++c) {
      dst[c] = static_cast<uint8_t>(p[c] - T1(p[c], a) + T1(q[c], a));
    }
  }
}

void Mix16(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, int count, int wp, int wq) {
  Mix16Any(format, dst, p, q, nullptr, count, wp, wq);
}

void Mask16(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count) {
  // The zero weights are placeholders that the mask overrides, so mask must not be null: every
  // pixel would become 0.
  Mix16Any(format, dst, p, q, mask, count, 0, 0);
}

void TintBytes(uint8_t* row, int count, int bytes_per_pixel, const uint8_t add[4], int f) {
  uint8_t pattern[96];  // the addend of every byte of 96, a whole number of pixels
  for (int k = 0; k < 96; k += bytes_per_pixel) std::memcpy(pattern + k, add, static_cast<size_t>(bytes_per_pixel));
  const int bytes = count * bytes_per_pixel;
  int done = 0;
#if FERRO_BLEND_SIMD
  const int level = SimdLevel();
  if (level >= 2) done = simd::TintBytesAvx2(row, bytes, pattern, f);
  // Up to 95 bytes can remain after the AVX2 steps, enough for one step of 48. Both step sizes
  // hold whole pixels, so the pattern starts again at its first byte.
  if (level >= 1) done += simd::TintBytesSse2(row + done, bytes - done, pattern, f);
#endif
  // (done is a multiple of 48, a whole number of pixels.)
  for (int k = done, at = 0; k < bytes; ++k, at = at == 47 ? 0 : at + 1) {
    // No addend may exceed f, or the sum could pass 255 and wrap. TintRect keeps to this by
    // scaling each colour with f.
    row[k] = static_cast<uint8_t>(pattern[at] + row[k] - T1(row[k], f));
  }
}

void Tint16(int format, uint8_t* row, int count, uint32_t target, int f) {
  // The target colour as a row of its own, so that the mixing kernel serves.
  constexpr int kChunk = 256;
  uint8_t targets[kChunk * 2];
  for (int i = 0; i < kChunk; ++i) StorePixel(targets + i * 2, 2, target);
  for (int at = 0; at < count; at += kChunk) {
    const int n = std::min(kChunk, count - at);
    // The row is both source and destination, which works because each pixel is read before it is
    // written. A count of 600 runs as 256, 256 and 88.
    Mix16(format, row + at * 2, row + at * 2, targets, n, 256 - f, f);
  }
}

}  // namespace graphics::effects::kernels
