#pragma once
// The one PNG encoder of the project: the headless runner's captures and the sample game's generated
// pictures.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace resources {

// Encodes 8-bit rows, top row first, `stride` bytes apart: RGB with channels 3, RGBA with channels 4.
// False (out empty) for sizes or channel counts it cannot encode.
bool EncodePng(const uint8_t* pixels, int width, int height, int channels, size_t stride, std::vector<uint8_t>* out);

}  // namespace resources
