/*
 * Builds uncompressed bottom-up BMP files in memory, asking a colour function for each pixel.
 * Bmp32 and Bmp24 differ only in the bytes per pixel they hand to the shared builder.
 */
#include "support/bitmap_files.h"

#include <cstring>

namespace testing_support {

namespace {

std::string Bmp(int width, int height, int bytes, const PixelColour& colour) {
  // Rows are padded to four bytes: three 24-bit pixels take 9 bytes and become 12.
  const int row = (width * bytes + 3) & ~3;
  std::string file(54 + static_cast<size_t>(row) * static_cast<size_t>(height), '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = static_cast<char>(8 * bytes);
  put32(34, static_cast<uint32_t>(row * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // The file starts with the bottom row, so y = 0 lands last.
      const size_t at = 54 + static_cast<size_t>((height - 1 - y) * row + x * bytes);
      std::memcpy(&file[at], &c, static_cast<size_t>(bytes));  // B, G, R (, A) in little-endian order
    }
  return file;
}

}  // namespace

std::string Bmp32(int width, int height, const PixelColour& colour) { return Bmp(width, height, 4, colour); }

std::string Bmp24(int width, int height, const PixelColour& colour) { return Bmp(width, height, 3, colour); }

}  // namespace testing_support
