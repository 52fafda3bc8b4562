#pragma once
// CDirectDrawSurface: an off-screen picture in the display's pixel format with an 8-bit alpha plane and the
// rectangle drawn since the last presentation, plus the basic pixel operations every screen uses: fill,
// copy, colour-keyed copy, per-pixel alpha blend, alpha blend with an opacity, stretch, save.
//
// Pixel access (for code that draws on surfaces directly, such as the effect operations):
// - Format(): 555, 565, 888, 8888, or 0 (graphics/pixel_format.h). A surface of code 0 has no pixel buffer
//   of its own: its pixels are the 24-bit bitmap of the CDIB base (Stride() of CDIB == Pitch()), and every
//   operation draws on it with the 888 arithmetic (DrawingFormat()) and reports 0.
// - Lock() / PixelRow(y): the first byte of row y; Pitch() bytes from one row to the next; BytesPerPixel()
//   per pixel. The buffer holds Height() + 2 rows; the two spare rows (zero) may be read, never drawn. The
//   address is stable from Create until Release; Lock/Unlock cost nothing and need no pairing.
// - GetAlpha() / AlphaRow(y): the alpha plane, Width() x Height() bytes, rows top to bottom, no padding,
//   0 transparent .. 255 opaque. HasAlpha() is 1 when the plane came from the picture file. No blit changes
//   the destination's alpha plane.
// - The dirty rectangle (MarkDirty, GetDirty, HasDirty, ClearDirty) is left, top, right, bottom
//   (exclusive); all four 0 means nothing was drawn. Fill, Blt and CopyFromDIB mark what they drew;
//   InnerAlphaBlt, BitBltAlpha and StretchBlt called directly leave it alone.
// - Blend arithmetic and the grouped/table variants: graphics/blend_kernels.h, graphics/cpu_features.h;
//   clipping: graphics/blit_clip.h.
//
// Results: one small enum per family of operations below, with the numbers callers have always compared
// against (0 success; 3 a surface missing, or the two surfaces of different formats). A surface of code 0
// reports success for every drawing operation. Surfaces are used from the main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/pixel_format.h"
#include "platform/presenter.h"
#include "resources/dib.h"

// Create, LoadImage*, Attach.
enum SurfaceMakeResult : int { kSurfaceMade = 0, kSurfaceNotMade = 1 };
// Fill, Clear.
enum FillResult : int { kFilled = 0, kFillClippedAway = 2, kFillNoSurface = 3 };
// Blt, InnerAlphaBlt, BitBltAlpha. kBlitNothingDrawn: clipped away, or an unknown Blt mode.
enum BlitResult : int { kBlitDone = 0, kBlitNothingDrawn = 1, kBlitNoSurface = 3, kBlitSameSurface = 4 };
// StretchBlt. kStretchNoSource: a source size below 1, or nothing left after clipping.
enum StretchResult : int { kStretched = 0, kStretchNoDestination = 1, kStretchNoSource = 2, kStretchNoSurface = 3 };
// CopyFromDIB, CopyToDIB.
enum PictureCopyResult : int { kPictureCopied = 0, kPictureSizeDiffers = 1, kPictureNoSurface = 3 };
// SaveBmp.
enum SaveBmpResult : int { kBmpSaved = 0, kBmpNothingToSave = 1, kBmpNotWritten = 2 };

class CDirectDrawSurface : public CDIB {
 public:
  static constexpr uint32_t kSystemMemory = 2048;  // DDSCAPS_SYSTEMMEMORY
  static constexpr uint32_t kVideoMemory = 16384;  // DDSCAPS_VIDEOMEMORY

  CDirectDrawSurface();
  ~CDirectDrawSurface() override;

  // A blank surface (pixels and alpha plane all 0) in the display's format; registered. 1 if a surface
  // exists already or the size cannot be made.
  SurfaceMakeResult Create(int width, int height, uint32_t memory_kind = kSystemMemory);

  // Loads a picture (graphics/pixel_format.h conversion of the decoded 24 bits into the format), with the
  // picture's alpha plane when it has one, else an alpha plane of zeros; remembers the name for reloading
  // and registers the surface. With an archive the name is an entry of it, without one a file path.
  // 1 on failure (also if a surface exists already).
  SurfaceMakeResult LoadImage(std::string_view name, CArchive* archive, uint32_t memory_kind = kSystemMemory);
  // The same from a picture file held in memory (the name chooses the decoder and is remembered).
  SurfaceMakeResult LoadImageMemory(std::string_view name, const uint8_t* data, size_t size,
                                    uint32_t memory_kind = kSystemMemory);
  // The same from an already decoded picture.
  SurfaceMakeResult LoadImageFrom(const CDIB& picture, std::string_view name, uint32_t memory_kind = kSystemMemory);

  // Wraps pixels that belong to someone else (the display's own buffers): width x height pixels of the
  // given format, `pitch` bytes per row; the buffer must hold height + 2 rows. Not registered.
  SurfaceMakeResult Attach(uint8_t* pixels, int width, int height, int pitch, int format);

  // Frees pixels and alpha plane, forgets the file name and leaves the registry.
  void Release();

  // The first pixel (null without surface). Unlock undoes Lock (nothing to do for memory surfaces).
  uint8_t* Lock();
  void Unlock() {}

  // Surfaces in memory are never lost: 0, or 1 without surface.
  int Restore();

  // Fills the clipped rectangle with the colour in the surface's format; the alpha plane is not changed.
  // 3 without surface, 2 nothing left after clipping.
  FillResult Fill(int x, int y, int width, int height, int red, int green, int blue);
  FillResult Clear(int red, int green, int blue);

  // mode 0 copy (rows moved, overlapping rows of the same surface allowed), 1 colour-keyed copy (pure green
  // source pixels skipped), 2 InnerAlphaBlt. Marks the destination rectangle dirty. 1 nothing left after
  // clipping.
  BlitResult Blt(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy, int mode);
  // Per-pixel blend with the source's alpha plane. 4 same surface, 1 nothing left after clipping.
  BlitResult InnerAlphaBlt(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy);
  // InnerAlphaBlt with every alpha scaled by opacity 0..255. 4 same surface, 1 nothing left.
  BlitResult BitBltAlpha(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy, int opacity);
  // Scaled copy, nearest source pixel (the pixel under each destination pixel's centre). Both rectangles
  // are clipped with the scale: a destination pixel is drawn when it lies on the destination surface and
  // its source pixel on the source surface. 1 destination size below 1, 2 source size below 1 or nothing
  // left after clipping.
  StretchResult StretchBlt(int dx, int dy, int dw, int dh, CDirectDrawSurface* src, int sx, int sy, int sw, int sh);

  // Copies a 24-bit picture of exactly the surface size into the pixels; the whole surface becomes dirty.
  // 1 if the sizes differ, 3 without surface.
  PictureCopyResult CopyFromDIB(const CDIB& picture);
  // Copies the pixels into a 24-bit picture of exactly the surface size. 1 if sizes differ, 3 without
  // surface.
  PictureCopyResult CopyToDIB(CDIB* picture) const;
  // Writes the pixels as a 24-bit BMP. 1 without surface, 2 if the file cannot be written.
  SaveBmpResult SaveBmp(std::string_view path) const;

  // The loaded file name (the bitmap's name for code 0); empty for blank surfaces.
  std::string GetFileName() const;
  uint32_t MemoryKind() const { return memory_kind_; }

  void MarkDirty(int left, int top, int right, int bottom);
  platform::Rect GetDirty() const { return dirty_; }
  bool HasDirty() const;
  void ClearDirty() { dirty_ = {}; }

  // Back-buffer and primary flags of the display's own surfaces.
  bool IsBackBuffer() const { return back_buffer_; }
  void SetBackBuffer(bool on) { back_buffer_ = on; }
  bool IsPrimary() const { return primary_; }
  void SetPrimary(bool on) { primary_ = on; }

  // Pixel access (see the top of this file).
  bool HasSurface() const { return pixels_ != nullptr; }
  int Format() const { return format_; }
  int BytesPerPixel() const { return graphics::BytesPerPixel(format_); }
  int Pitch() const { return pitch_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t* PixelRow(int y) { return pixels_ + static_cast<ptrdiff_t>(y) * pitch_; }
  const uint8_t* PixelRow(int y) const { return pixels_ + static_cast<ptrdiff_t>(y) * pitch_; }
  uint8_t* AlphaRow(int y) { return GetAlpha() + static_cast<ptrdiff_t>(y) * width_; }
  const uint8_t* AlphaRow(int y) const { return GetAlpha() + static_cast<ptrdiff_t>(y) * width_; }

 private:
  SurfaceMakeResult MakePixels(int width, int height, int format);
  void Register();
  BlitResult BlendCommon(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy, int opacity1,
                         bool opacity_blend);
  // Both surfaces exist and share one format.
  bool PairUsable(const CDirectDrawSurface* src) const;

  ZeroedBytes owned_;
  uint8_t* pixels_ = nullptr;
  std::string file_name_;
  uint32_t memory_kind_ = kSystemMemory;
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool back_buffer_ = false;
  bool primary_ = false;
  int format_ = graphics::kFormatNone;
  platform::Rect dirty_;
};
