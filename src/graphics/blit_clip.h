#pragma once
// Clipping of copies and blends. The source rectangle is clipped against the source surface first, then
// the resulting destination rectangle against the destination surface, keeping source and destination
// pixels in correspondence: a part off the left or top edge of either surface moves both starting points
// by the same amount and shortens the size; a part off the right or bottom edge shortens it. An empty
// rectangle, or one that starts right of or below a surface or ends left of or above it, leaves nothing.

namespace graphics {

struct BlitRect {
  int dx = 0, dy = 0;  // destination position
  int sx = 0, sy = 0;  // source position
  int width = 0, height = 0;
};

// Clips `r` in place; false when nothing is left to draw.
bool ClipBlit(BlitRect* r, int src_width, int src_height, int dst_width, int dst_height);

// Clips a rectangle against a surface of width x height; false when nothing is left.
bool ClipRect(int* x, int* y, int* width, int* height, int surface_width, int surface_height);

}  // namespace graphics
