/*
 * Drives four mask transitions through one shared path. Begin stores the settings of the run and
 * leaves the size check to PrepareMask; Render then turns the elapsed time into a step or
 * threshold and fills the weight rows from it. Three classes fill them through a 256-entry table
 * in BlendLookup, while the sliding one copies mask rows at an offset. BlendWeights turns the
 * weights into the frame. The last frame bypasses the weights: Render calls ShowNew and returns
 * true, so the run ends on the exact new picture.
 */
#include "presentation/transition_masks.h"

#include <algorithm>
#include <cstring>

#include "graphics/picture_loader.h"

namespace presentation {

namespace fx = graphics::effects;

void FitMask(const CGreyImage& picture, int width, int height, std::vector<uint8_t>* plane) {
  plane->assign(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0);
  if (!picture.IsLoaded() || picture.width <= 0 || picture.height <= 0) return;
  // A pixel buffer shorter than its stated size would be read past its end below, so the plane
  // stays all 0 instead.
  if (picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height) return;
  const int w = std::min(width, picture.width), h = std::min(height, picture.height);
  for (int y = 0; y < h; ++y) {
    // Source and target rows have different lengths, so each side steps by its own width. With a
    // 640-wide picture in an 800-wide plane, row 2 is read at 1280 and written at 1600, and
    // columns 640 to 799 keep their 0.
    std::memcpy(plane->data() + static_cast<size_t>(y) * width,
                picture.pixels.data() + static_cast<size_t>(y) * picture.width, static_cast<size_t>(w));
  }
}

// ---- common --------------------------------------------------------------------------------------------

bool CMaskTransition::PrepareMask(const TransitionPictures& pictures, uint32_t duration, const fx::ByteImage& mask) {
  // The row loops read Width() bytes from Height() mask rows without further checks, so the sizes
  // must match exactly. Testing before Prepare means that a refused mask does not start preparing
  // a run.
  if (!mask.Valid() || !pictures.new_image || mask.width != pictures.new_image->Width() ||
      mask.height != pictures.new_image->Height()) {
    return false;
  }
  if (!Prepare(pictures, duration)) return false;
  mask_ = mask;
  return true;
}

// The weight formula runs 256 times per frame instead of once per pixel; each pixel then costs a
// single lookup.
void CMaskTransition::BlendLookup(const uint8_t lut[256]) {
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* m = mask_.Row(y);
    uint8_t* w = WeightRow(y);
    for (int x = 0; x < Width(); ++x) w[x] = lut[m[x]];
  }
  BlendWeights();
}

// ---- mask cross ----------------------------------------------------------------------------------------

int CUpdateMaskCross::WeightOf(int v, int c, bool reversed) {
  // The weight of the picture that values above the threshold show: the old one, or reversed the new one.
  int above;
  // With c = 100, values up to 100 give 0, 103 gives 108, 107 gives 252 and 108 gives 255. The new
  // picture's weight is that number when reversed, otherwise 255 minus it, so 103 yields 147.
  if (v <= c) {
    above = 0;
  } else if (v > c + 7) {
    above = 255;
  } else {
    above = 36 * (v - c);
  }
  return reversed ? above : 255 - above;
}

bool CUpdateMaskCross::Begin(const TransitionPictures& pictures, uint32_t duration, const fx::ByteImage& mask,
                             bool reversed) {
  reversed_ = reversed;
  return PrepareMask(pictures, duration, mask);
}

bool CUpdateMaskCross::Render(uint32_t elapsed) {
  // Returning here also keeps a zero duration away from the division below.
  if (elapsed >= Duration()) {
    ShowNew();
    return true;
  }
  // The product is formed in 64 bits because elapsed * 255 can exceed 32. Halfway through, step is
  // 127, so c is 127 forwards and 128 reversed.
  const int step = static_cast<int>(static_cast<uint64_t>(elapsed) * 255 / Duration());
  const int c = reversed_ ? 255 - step : step;
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(WeightOf(v, c, reversed_));
  BlendLookup(lut);
  return false;
}

// ---- image cross ---------------------------------------------------------------------------------------

int CUpdateImageCross::WeightOf(int v, int p) {
  // Both halves meet without a jump: at p = 256 the weight equals v. For v = 128 it is 64 at p =
  // 128, 128 at p = 256 and 191 at p = 384.
  return p <= 255 ? (v * p) >> 8 : (v * (512 - p) + 255 * (p - 256)) >> 8;
}

bool CUpdateImageCross::Begin(const TransitionPictures& pictures, uint32_t duration, const fx::ByteImage& mask) {
  return PrepareMask(pictures, duration, mask);
}

bool CUpdateImageCross::Render(uint32_t elapsed) {
  const int p = static_cast<int>(StepReached(elapsed, 512, 511));
  // At p = 511 the formula would still give 254 for mask value 0, so the last step shows the new
  // picture directly.
  if (p >= 511) {
    ShowNew();
    return true;
  }
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(WeightOf(v, p));
  BlendLookup(lut);
  return false;
}

// ---- image cross with a direction ----------------------------------------------------------------------

bool CUpdateImageCross_Direction::Begin(const TransitionPictures& pictures, uint32_t duration,
                                        const fx::ByteImage& mask, int direction) {
  // Values out of range fall to the nearest end: -1 becomes kLeft, 7 becomes kBottom.
  direction_ = std::clamp(direction, 0, 3);
  return PrepareMask(pictures, duration, mask);
}

uint32_t CUpdateImageCross_Direction::Steps() const {
  const int extent = direction_ == kLeft || direction_ == kRight ? Width() : Height();
  // The minimum of 1 matters for extents below 3, where the division gives 0.
  return static_cast<uint32_t>(std::max(extent * 3 / 8, 1));
}

int CUpdateImageCross_Direction::OffsetAt(int c) const {
  const int extent = direction_ == kLeft || direction_ == kRight ? Width() : Height();
  // For a width of 800 from the left, the offset is -800 at c = 0, 0 at c = 100 and 800 at c =
  // 200. From there on the mask is off the screen and the new picture fills it for the last third
  // of the steps.
  return direction_ == kLeft || direction_ == kTop ? 8 * c - extent : extent - 8 * c;
}

bool CUpdateImageCross_Direction::Render(uint32_t elapsed) {
  const uint32_t steps = Steps();
  const int c = static_cast<int>(StepReached(elapsed, steps, steps));
  if (c >= static_cast<int>(steps)) {
    ShowNew();
    return true;
  }
  const int o = OffsetAt(c);
  const int w = Width(), h = Height();
  // Before the mask (on the side it comes from) the new picture, after it the old one.
  const bool new_before = direction_ == kLeft || direction_ == kTop;
  const uint8_t before = new_before ? 255 : 0, after = new_before ? 0 : 255;
  const fx::ByteImage& mask = Mask();
  if (direction_ == kLeft || direction_ == kRight) {
    // Columns from..to are the visible part of the mask. With o = -300 and w = 800 they are
    // 0..500, read from mask column 300 onwards.
    const int from = std::clamp(o, 0, w), to = std::clamp(o + w, 0, w);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = WeightRow(y);
      std::memset(row, before, static_cast<size_t>(from));
      // Once the mask is wholly outside, from equals to and the two fills cover the row by
      // themselves.
      if (to > from) std::memcpy(row + from, mask.Row(y) + (from - o), static_cast<size_t>(to - from));
      std::memset(row + to, after, static_cast<size_t>(w - to));
    }
  } else {
    for (int y = 0; y < h; ++y) {
      uint8_t* row = WeightRow(y);
      // Whole rows fall before, after or inside the mask; the two tests leave y - o between 0 and
      // h - 1 for the copy.
      if (y < o) {
        std::memset(row, before, static_cast<size_t>(w));
      } else if (y >= o + h) {
        std::memset(row, after, static_cast<size_t>(w));
      } else {
        std::memcpy(row, mask.Row(y - o), static_cast<size_t>(w));
      }
    }
  }
  BlendWeights();
  return false;
}

// ---- image blind ---------------------------------------------------------------------------------------

bool CUpdateImageBlind::Begin(const TransitionPictures& pictures, uint32_t duration, const fx::ByteImage& mask) {
  // The object serves many runs, and the maximum kept in Render would otherwise carry the last
  // run's end into this one.
  reached_ = 0;
  return PrepareMask(pictures, duration, mask);
}

bool CUpdateImageBlind::Render(uint32_t elapsed) {
  reached_ = std::max(reached_, static_cast<int>(StepReached(elapsed, 256, 255)));
  if (reached_ >= 255) {
    ShowNew();
    return true;
  }
  uint8_t lut[256];
  // At reached_ = 100 mask values from 155 up show the new picture. Value 0 would need 255, which
  // is the step that ends the run.
  for (int v = 0; v < 256; ++v) lut[v] = reached_ + v >= 255 ? 255 : 0;
  BlendLookup(lut);
  return false;
}

}  // namespace presentation
