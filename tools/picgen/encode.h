#pragma once
// The picture file formats the generator writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picgen {

enum class FileFormat {
  kBmp32,       // 32-bit BMP, alpha in the fourth byte
  kBmp24Alpha,  // 24-bit BMP, first reserved word 1, alpha trailer after the rows
  kBmp24Key,    // 24-bit BMP, pure green where the picture is transparent
  kBmp24,       // 24-bit BMP, opaque (drawn over black)
  kPng,         // 8-bit RGBA PNG
};

// "bmp32", "bmp24a", "bmp24key", "bmp24", "png".
bool ParseFormat(std::string_view word, FileFormat* format);

// Turns drawn RGBA into what the format stores: fully transparent pixels of the alpha formats and the
// transparent part of a colour-keyed picture become pure green; formats without alpha get alpha 255.
void ApplyTransparency(FileFormat format, std::vector<uint8_t>* rgba);

// Encodes RGBA (after ApplyTransparency) as a file of the format.
bool Encode(FileFormat format, int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* file,
            std::string* error);

}  // namespace picgen
