#pragma once
// Shared body of the picture fuzz targets: decode, then read every decoded byte and draw the picture so
// that a wrong size or row table shows up as an out-of-bounds access.

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"
#include "resources/dib.h"

inline int FuzzPicture(const uint8_t* data, size_t size, bool is_bmp) {
  CDIB picture;
  if (picture.Decode(data, size, is_bmp) != 0) return 0;
  unsigned sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* row = picture.Row(y);
    for (int i = 0; i < picture.Width() * 3; ++i) sum += row[i];
  }
  const uint8_t* alpha = picture.GetAlpha();
  for (int i = 0; i < picture.Width() * picture.Height(); ++i) sum += alpha[i];
  if (picture.Width() * picture.Height() > 1 << 20) return static_cast<int>(sum & 0);

  CDirectDrawSurface surface, screen;
  if (surface.LoadImageFrom(picture, "fuzz") != 0 || screen.Create(64, 48) != 0) return 0;
  screen.Blt(-3, -2, 70, 60, &surface, 0, 0, 2);
  screen.BitBltAlpha(5, 5, 40, 40, &surface, 1, 1, 128);
  return static_cast<int>(sum & 0);
}
