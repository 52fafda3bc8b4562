#include "graphics/blit_clip.h"

#include <cstdint>

namespace graphics {

namespace {

// Clips the span [pos, pos + len) against [0, size), moving `other` (the corresponding position on the
// other surface) along with pos.
bool ClipSpan(int* pos, int* other, int* len, int size) {
  const int64_t start = *pos, length = *len;
  if (length <= 0 || start >= size || start + length <= 0) return false;
  int64_t shift = start < 0 ? -start : 0;
  int64_t new_len = length - shift;
  if (start + shift + new_len > size) new_len = size - (start + shift);
  *pos = static_cast<int>(start + shift);
  *other = static_cast<int>(*other + shift);
  *len = static_cast<int>(new_len);
  return new_len > 0;
}

}  // namespace

bool ClipBlit(BlitRect* r, int src_width, int src_height, int dst_width, int dst_height) {
  return ClipSpan(&r->sx, &r->dx, &r->width, src_width) && ClipSpan(&r->sy, &r->dy, &r->height, src_height) &&
         ClipSpan(&r->dx, &r->sx, &r->width, dst_width) && ClipSpan(&r->dy, &r->sy, &r->height, dst_height);
}

bool ClipRect(int* x, int* y, int* width, int* height, int surface_width, int surface_height) {
  int unused_x = 0, unused_y = 0;
  return ClipSpan(x, &unused_x, width, surface_width) && ClipSpan(y, &unused_y, height, surface_height);
}

}  // namespace graphics
