#pragma once
// Small BMP files for tests that hand pictures to the game: uncompressed, bottom-up, coloured by a function
// of the pixel.

#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

// colour(x, y) as 0xAARRGGBB, x and y from the top left.
using PixelColour = std::function<uint32_t(int x, int y)>;

// 32 bits per pixel, the alpha in the fourth byte (the picture has an alpha plane).
std::string Bmp32(int width, int height, const PixelColour& colour);
// 24 bits per pixel, rows padded to four bytes, no alpha plane (the colour's alpha is not used).
std::string Bmp24(int width, int height, const PixelColour& colour);

}  // namespace testing_support
