#pragma once
// Transitions driven by an 8-bit mask picture of the pictures' size (the blue channel of a grey picture):
// the soft threshold wipe and its reverse, the mask cross-fade, the mask sliding across the screen, and the
// hard threshold blind. Each frame turns the mask into a weight map (0 old, 255 new) and blends through it.

#include <cstdint>
#include <vector>

#include "graphics/effects.h"
#include "presentation/transition.h"

struct CGreyImage;

namespace presentation {

// Copies a mask picture into a width x height plane: the part that fits, 0 everywhere else, so that masks
// of another size never lead reads off the plane.
void FitMask(const CGreyImage& picture, int width, int height, std::vector<uint8_t>* plane);

// The base of the mask transitions: remembers the mask (which must outlive the run).
class CMaskTransition : public CTransition {
 protected:
  explicit CMaskTransition(const char* name) : CTransition(name) {}
  // Prepare plus the mask check: a valid mask of the pictures' size.
  bool PrepareMask(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask);
  // Weights() := lut[mask value] for every pixel, then the weight-map frame.
  void BlendLookup(const uint8_t lut[256]);
  const graphics::effects::ByteImage& Mask() const { return mask_; }

 private:
  graphics::effects::ByteImage mask_;
};

// Threshold c = t * 255 / D moves over the mask values: values up to c show the new picture, values above
// c + 7 the old one, the seven levels between blend (the old picture with weight 36 * (v - c)). Reversed,
// old and new change places and c runs from 255 down, so bright mask values change first.
class CUpdateMaskCross final : public CMaskTransition {
 public:
  CUpdateMaskCross() : CMaskTransition("CUpdateMaskCross") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask,
             bool reversed);
  int Start(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask,
            bool reversed) {
    return Begin(pictures, duration, mask, reversed) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;
  // The weight of the new picture for mask value v at threshold c.
  static int WeightOf(int v, int c, bool reversed);

 private:
  bool reversed_ = false;
};

// 512 steps: over the first half bright mask areas blend in (w = v * p >> 8), over the second everything
// follows up to the new picture (w = (v * (512 - p) + 255 * (p - 256)) >> 8).
class CUpdateImageCross final : public CMaskTransition {
 public:
  CUpdateImageCross() : CMaskTransition("CUpdateImageCross") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask);
  int Start(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask) {
    return Begin(pictures, duration, mask) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;
  static int WeightOf(int v, int p);
};

// The mask (normally a gradient) slides across the screen from one side: the new picture behind it, the
// old before it. S = extent * 3 / 8 steps of 8 pixels; the mask travels three extents in all.
class CUpdateImageCross_Direction final : public CMaskTransition {
 public:
  enum Direction { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  CUpdateImageCross_Direction() : CMaskTransition("CUpdateImageCross_Direction") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask,
             int direction);
  int Start(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask,
            int direction) {
    return Begin(pictures, duration, mask, direction) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;
  uint32_t Steps() const;
  // The mask's offset (column or row of its first pixel) at step c.
  int OffsetAt(int c) const;

 private:
  int direction_ = kLeft;
};

// b runs from 0 to 255; a pixel turns to the new picture, hard, once b + its mask value reaches 255.
class CUpdateImageBlind final : public CMaskTransition {
 public:
  CUpdateImageBlind() : CMaskTransition("CUpdateImageBlind") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask);
  int Start(const TransitionPictures& pictures, uint32_t duration, const graphics::effects::ByteImage& mask) {
    return Begin(pictures, duration, mask) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;

 private:
  int reached_ = 0;  // pixels never go back
};

}  // namespace presentation
