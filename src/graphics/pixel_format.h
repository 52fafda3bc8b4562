#pragma once
// Pixel formats of surfaces, named by a format code:
//
//   code  bytes  memory order of one pixel
//   555   2      little-endian word 0RRRRRGG GGGBBBBB (top bit unused; blends write it 0)
//   565   2      little-endian word RRRRRGGG GGGBBBBB
//   888   3      bytes blue, green, red
//   8888  4      bytes blue, green, red, x (the fourth byte is blended like the others, filled with 0)
//   0     3      no pixel buffer of its own: the surface is its plain 24-bit bitmap (bytes blue, green, red)
//
// The display classifies its format once; every surface created afterwards takes that code. On this
// platform the display presents 32-bit pictures, so the code is 8888 unless set otherwise.
//
// Colour key: pixels that are pure green (0x03E0 in 555, 0x07E0 in 565, bytes 0, 255, 0 in 888, low 24 bits
// 0x00FF00 in 8888) are skipped by colour-keyed copies.

#include <cstdint>
#include <cstring>

namespace graphics {

inline constexpr int kFormatNone = 0;
inline constexpr int kFormat555 = 555;
inline constexpr int kFormat565 = 565;
inline constexpr int kFormat888 = 888;
inline constexpr int kFormat8888 = 8888;

// The format the platform's presenter takes.
inline constexpr int kPlatformFormat = kFormat8888;

// The display's format code (kPlatformFormat until the display sets another one).
int DisplayFormat();
void SetDisplayFormat(int format);

inline bool IsKnownFormat(int format) {
  return format == kFormat555 || format == kFormat565 || format == kFormat888 || format == kFormat8888 ||
         format == kFormatNone;
}
inline bool Is16BitFormat(int format) { return format == kFormat555 || format == kFormat565; }

// Bytes per pixel of the pixel buffer (3 for code 0, the 24-bit bitmap); 0 for unknown codes.
inline int BytesPerPixel(int format) {
  switch (format) {
    case kFormat555:
    case kFormat565: return 2;
    case kFormat888:
    case kFormatNone: return 3;
    case kFormat8888: return 4;
    default: return 0;
  }
}

// The format whose arithmetic draws the pixels: code 0 is drawn as 888 on its bitmap.
inline int DrawingFormat(int format) { return format == kFormatNone ? kFormat888 : format; }

// A colour as the format stores it (16-bit and 24-bit values in the low bits).
inline uint32_t PackColour(int format, uint8_t r, uint8_t g, uint8_t b) {
  switch (format) {
    case kFormat555: return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case kFormat565: return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    default: return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  }
}

struct Rgb {
  uint8_t r, g, b;
};

// The 8-bit channels of a stored pixel; 5- and 6-bit fields are widened by repeating their top bits.
inline Rgb UnpackColour(int format, uint32_t pixel) {
  auto widen5 = [](uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
  auto widen6 = [](uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  switch (format) {
    case kFormat555: return {widen5((pixel >> 10) & 31), widen5((pixel >> 5) & 31), widen5(pixel & 31)};
    case kFormat565: return {widen5((pixel >> 11) & 31), widen6((pixel >> 5) & 63), widen5(pixel & 31)};
    default: return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
  }
}

inline uint32_t ColourKey(int format) {
  switch (format) {
    case kFormat555: return 0x03E0;
    case kFormat565: return 0x07E0;
    default: return 0x00FF00;
  }
}

// One pixel of `bytes` bytes (2, 3 or 4) read or written at p; 888 reads blue, green, red as 0xRRGGBB.
inline uint32_t LoadPixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

inline void StorePixel(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 2: {
      uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(p, &w, 2);
      break;
    }
    case 3:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    default: std::memcpy(p, &v, 4); break;
  }
}

// True when the stored pixel is the colour key (the fourth byte of 8888 is ignored).
inline bool IsColourKey(int format, uint32_t pixel) {
  return Is16BitFormat(format) ? (pixel & 0xFFFF) == ColourKey(format) : (pixel & 0xFFFFFF) == 0x00FF00;
}

}  // namespace graphics
