/*
 * Blends rows of pixels over a destination by a separate alpha plane, and copies rows with a
 * colour key. Where the processor allows, a SIMD routine goes first and returns how much it
 * finished, and a plain loop continues from there. ByteBlendRect handles whole rectangles: it
 * scales the alpha if an opacity is given, then blends each row by the grouped or the table rule.
 * Groups of 8 bytes are counted from the row's first byte, so a row may be split only on a group
 * border.
 */
#include "graphics/blend_kernels.h"

#include <cstring>
#include <vector>

#include "graphics/blend_kernels_simd.h"
#include "graphics/blend_tables.h"
#include "graphics/cpu_features.h"
#include "graphics/pixel_format.h"

namespace graphics::blend {

namespace {

void FieldBlendRowPlain(int format, uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1) {
  for (int i = 0; i < count; ++i) {
    // With opacity1 = 128 an alpha of 255 gives weight (128 * 256) >> 8 = 128, an even mix. A
    // small opacity can bring a nonzero alpha to weight 0, as (2 * 2) >> 8 does.
    const int w = opacity1 == 256 ? FieldWeight(alpha[i]) : OpacityWeight(opacity1, alpha[i]);
    if (w == 0) continue;
    const uint32_t s = LoadPixel(src + i * 2, 2), d = LoadPixel(dst + i * 2, 2);
    StorePixel(dst + i * 2, 2, format == kFormat565 ? FieldBlend565(s, d, w) : FieldBlend555(s, d, w));
  }
}

// Grouped rule over a byte run whose byte k has the alpha of pixel k / bytes_per_pixel.
void GroupedBlendRowPlain(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel) {
  const BlendTables& t = GetBlendTables();
  const int bytes = count * bytes_per_pixel;
  // 5 pixels of 3 bytes are 15 bytes: one group of 8 and a tail of 7, which uses the tables
  // instead. At 3 bytes a pixel a group can end inside a pixel.
  const int grouped = bytes & ~7;
  for (int g = 0; g < grouped; g += 8) {
    bool all_zero = true, all_full = true;
    for (int k = g; k < g + 8; ++k) {
      const uint8_t a = alpha[k / bytes_per_pixel];
      all_zero &= a == 0;
      all_full &= a == 255;
    }
    // These tests are not mere shortcuts. The mixed formula shifts by 8 instead of dividing by
    // 255, so alpha 0 would turn d = 200 into 199 and alpha 255 would turn s = 255 into 254;
    // uniform groups must bypass it to stay exact.
    if (all_zero) continue;
    if (all_full) {
      std::memcpy(dst + g, src + g, 8);
      continue;
    }
    for (int k = g; k < g + 8; ++k) dst[k] = GroupByteBlend(src[k], dst[k], alpha[k / bytes_per_pixel]);
  }
  for (int k = grouped; k < bytes; ++k) dst[k] = t.Blend(src[k], dst[k], alpha[k / bytes_per_pixel]);
}

}  // namespace

void FieldBlendRow(int format, uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1) {
  if (opacity1 <= 0 || count <= 0) return;
#if FERRO_BLEND_SIMD
  if (SimdLevel() >= 1) {
    const int done = simd::FieldBlendRowSse2(format, dst, src, alpha, count, opacity1);
    dst += done * 2;
    src += done * 2;
    alpha += done;
    count -= done;
  }
#endif
  FieldBlendRowPlain(format, dst, src, alpha, count, opacity1);
}

void TableBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel) {
  const BlendTables& t = GetBlendTables();
  for (int i = 0; i < count; ++i, dst += bytes_per_pixel, src += bytes_per_pixel) {
    const int a = alpha[i];
    if (a == 0) continue;  // T1[s][0] + T2[d][0] == d
    // The alpha is fixed within a pixel, so its two table rows serve all the pixel's bytes.
    const uint8_t* t1 = t.Row1(a);
    const uint8_t* t2 = t.Row2(a);
    for (int c = 0; c < bytes_per_pixel; ++c) dst[c] = static_cast<uint8_t>(t1[src[c]] + t2[dst[c]]);
  }
}

void GroupedBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel) {
  if (count <= 0) return;
#if FERRO_BLEND_SIMD
  const int level = SimdLevel();
  if (level >= 1 && bytes_per_pixel == 4) {
    // Whole pixel pairs keep the 8-byte groups of the row; the SIMD code hands back what it left over.
    const int done = level >= 2 ? simd::Grouped8888Avx2(dst, src, alpha, count, nullptr)
                                : simd::Grouped8888Sse2(dst, src, alpha, count);
    // Of 13 pixels the AVX2 code does 8 and leaves 5: 20 bytes, so two more groups and one pixel
    // by table.
    GroupedBlendRowPlain(dst + done * 4, src + done * 4, alpha + done, count - done, 4);
    return;
  }
  if (level >= 1 && bytes_per_pixel == 3) {
    // Chunks of 64 pixels (192 bytes, 24 whole groups) with the alpha spread over each pixel's bytes.
    constexpr int kChunk = 64;
    uint8_t spread[kChunk * 3];
    while (count > 0) {
      const int n = std::min(count, kChunk);
      for (int i = 0; i < n; ++i) spread[i * 3] = spread[i * 3 + 1] = spread[i * 3 + 2] = alpha[i];
      const int bytes = n * 3;
      const int done = simd::GroupedBytesSse2(dst, src, spread, bytes);
      // The alpha is already one value per byte, hence a pixel size of 1. Only the last chunk can
      // leave a tail: 70 pixels leave 6 for it, 18 bytes, which are two groups and 2 bytes.
      GroupedBlendRowPlain(dst + done, src + done, spread + done, bytes - done, 1);
      dst += bytes;
      src += bytes;
      alpha += n;
      count -= n;
    }
    return;
  }
#endif
  GroupedBlendRowPlain(dst, src, alpha, count, bytes_per_pixel);
}

void ByteBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel) {
  if (UseGroupedBlend()) {
    GroupedBlendRow(dst, src, alpha, count, bytes_per_pixel);
  } else {
    TableBlendRow(dst, src, alpha, count, bytes_per_pixel);
  }
}

void ByteBlendRect(uint8_t* dst, ptrdiff_t dst_pitch, const uint8_t* src, ptrdiff_t src_pitch, const uint8_t* alpha,
                   ptrdiff_t alpha_pitch, int width, int height, int bytes_per_pixel, int opacity1) {
  if (width <= 0 || height <= 0 || opacity1 == 0) return;
  // An empty buffer means the alpha is used unscaled. Full opacity still scales: with opacity1 =
  // 256 an alpha of 100 becomes 101, so it is not the same as kPlainAlpha.
  std::vector<uint8_t> scaled(opacity1 > 0 ? static_cast<size_t>(width) : 0);
  auto row_alpha = [&](const uint8_t* a) {
    if (scaled.empty()) return a;
    // The one buffer is refilled for each row, so a returned pointer is good only until the next
    // call.
    ScaleAlphaRow(scaled.data(), a, width, opacity1);
    return static_cast<const uint8_t*>(scaled.data());
  };
#if FERRO_BLEND_SIMD
  // A blit this large mostly comes from memory: the rows look ahead into the next one and ask for what
  // they will need. Smaller ones stay in the caches, where the requests would only cost time.
  constexpr int64_t kFromMemory = int64_t{4} << 20;  // destination bytes
  // The product is taken in 64 bits as it may exceed an int. 1024 by 1024 pixels just reach the
  // limit; 1280 by 720, at 3686400 bytes, do not.
  if (UseGroupedBlend() && bytes_per_pixel == 4 && SimdLevel() >= 2 &&
      int64_t{width} * height * bytes_per_pixel >= kFromMemory) {
    for (int j = 0; j < height; ++j, dst += dst_pitch, src += src_pitch, alpha += alpha_pitch) {
      // The look-ahead tests the next row's alpha values before any opacity scaling, which turns no 0
      // into anything else: at worst a line too many is asked for.
      const bool last = j + 1 == height;
      // The last row has no successor: its count of 0 stops the colour look-ahead at the row's
      // end.
      const simd::Lookahead next{last ? dst : dst + dst_pitch, last ? src : src + src_pitch,
                                 last ? alpha : alpha + alpha_pitch, last ? 0 : width};
      const uint8_t* a = row_alpha(alpha);
      const int done = simd::Grouped8888Avx2(dst, src, a, width, &next);
      GroupedBlendRowPlain(dst + done * 4, src + done * 4, a + done, width - done, 4);
    }
    return;
  }
#endif
  for (int j = 0; j < height; ++j, dst += dst_pitch, src += src_pitch, alpha += alpha_pitch)
    ByteBlendRow(dst, src, row_alpha(alpha), width, bytes_per_pixel);
}

void KeyCopyRow(int format, uint8_t* dst, const uint8_t* src, int count) {
  const int bytes = BytesPerPixel(format);
#if FERRO_BLEND_SIMD
  // 3-byte pixels have no SIMD path here and go through the loop below.
  if (SimdLevel() >= 1 && bytes != 3) {
    const int done = bytes == 2 ? simd::KeyCopy16Sse2(dst, src, count, static_cast<uint16_t>(ColourKey(format)))
                                : simd::KeyCopy8888Sse2(dst, src, count);
    dst += done * bytes;
    src += done * bytes;
    count -= done;
  }
#endif
  for (int i = 0; i < count; ++i) {
    if (!IsColourKey(format, LoadPixel(src + i * bytes, bytes))) std::memcpy(dst + i * bytes, src + i * bytes, bytes);
  }
}

void ScaleAlphaRow(uint8_t* out, const uint8_t* in, int count, int opacity1) {
#if FERRO_BLEND_SIMD
  if (SimdLevel() >= 1) {
    const int done = simd::ScaleAlphaSse2(out, in, count, opacity1);
    out += done;
    in += done;
    count -= done;
  }
#endif
  // An alpha of 255 at opacity1 = 256 gives 256, which OpacityAlpha caps at 255; without the cap
  // the cast would make it 0.
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(OpacityAlpha(opacity1, in[i]));
}

}  // namespace graphics::blend
