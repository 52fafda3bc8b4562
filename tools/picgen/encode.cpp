/*
 * Turns drawn RGBA pixels into the bytes of a BMP or PNG file. A caller looks up the format with
 * ParseFormat, lets ApplyTransparency rewrite the pixels in place, then gives that same buffer to
 * Encode. Encode copies the channels as it finds them, so keying and blending over black must
 * already be done.
 */
#include "picgen/encode.h"

#include <cstring>

#include "resources/png_writer.h"

namespace picgen {

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Passing v whole is fine for the low half, because Put16 keeps just the lowest 16 bits.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// The 54 bytes are a 14-byte file header and a 40-byte info header. `extra` counts towards the
// file size at offset 2 but not the image size at 34.
std::vector<uint8_t> BmpHeader(int width, int height, int bits, uint16_t reserved, size_t pixel_bytes, size_t extra) {
  std::vector<uint8_t> b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(54 + pixel_bytes + extra));
  Put16(b, 6, reserved);
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bits));
  Put32(b, 34, static_cast<uint32_t>(pixel_bytes));
  return b;
}

// Pure green, the colour key.
void SetKey(uint8_t* rgb) {
  rgb[0] = 0;
  rgb[1] = 255;
  rgb[2] = 0;
}

}  // namespace

bool ParseFormat(std::string_view word, FileFormat* format) {
  static constexpr struct {
    const char* word;
    FileFormat format;
  } kFormats[] = {{"bmp32", FileFormat::kBmp32},
                  {"bmp24a", FileFormat::kBmp24Alpha},
                  {"bmp24key", FileFormat::kBmp24Key},
                  {"bmp24", FileFormat::kBmp24},
                  {"png", FileFormat::kPng}};
  for (const auto& f : kFormats) {
    if (word == f.word) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

void ApplyTransparency(FileFormat format, std::vector<uint8_t>* rgba) {
  for (size_t k = 0; k + 3 < rgba->size(); k += 4) {
    uint8_t* p = rgba->data() + k;
    switch (format) {
      case FileFormat::kBmp32:
      case FileFormat::kBmp24Alpha:
        // Fully transparent pixels are also the colour key, so every way of drawing them agrees.
        if (p[3] == 0) SetKey(p);
        break;
      case FileFormat::kBmp24Key:
        // Alpha 127 becomes the key; 128 keeps its colour and turns opaque.
        if (p[3] < 128) SetKey(p);
        p[3] = 255;
        break;
      // Adding 127 rounds to nearest: 100 at alpha 130 gives 13127 / 255 = 51, where plain
      // division gives 50.
      case FileFormat::kBmp24:
        // Over black.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
        p[3] = 255;
        break;
      case FileFormat::kPng: break;
    }
  }
}

bool Encode(FileFormat format, int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* file,
            std::string* error) {
  file->clear();
  const size_t w = static_cast<size_t>(width);
  if (format == FileFormat::kPng) {
    if (!resources::EncodePng(rgba.data(), width, height, 4, w * 4, file)) {
      *error = "PNG encoding failed";
      return false;
    }
    return true;
  }
  const int bytes = format == FileFormat::kBmp32 ? 4 : 3;
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 16, not 15.
  const size_t stride = (w * bytes + 3) & ~size_t{3};
  const size_t pixel_bytes = stride * height;
  const bool trailer = format == FileFormat::kBmp24Alpha;
  *file = BmpHeader(width, height, bytes * 8, trailer ? 1 : 0, pixel_bytes, trailer ? w * height : 0);
  file->resize(54 + pixel_bytes, 0);
  for (int y = 0; y < height; ++y) {
    // A positive height means bottom-up rows, so y = 0 goes last.
    uint8_t* row = file->data() + 54 + stride * (height - 1 - y);
    const uint8_t* in = rgba.data() + y * w * 4;
    for (size_t x = 0; x < w; ++x) {
      row[x * bytes + 0] = in[x * 4 + 2];
      row[x * bytes + 1] = in[x * 4 + 1];
      row[x * bytes + 2] = in[x * 4 + 0];
      if (bytes == 4) row[x * bytes + 3] = in[x * 4 + 3];
    }
  }
  // One alpha byte per pixel, bottom row first like the colours, but without row padding.
  if (trailer) {
    for (int y = height - 1; y >= 0; --y)
      for (size_t x = 0; x < w; ++x) file->push_back(rgba[(y * w + x) * 4 + 3]);
  }
  return true;
}

}  // namespace picgen
