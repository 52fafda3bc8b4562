/*
 * Turns pictures or caller-owned memory into a drawing surface and does the drawing on it: fills,
 * keyed copies, alpha blends, stretches and transfers to and from 24-bit bitmaps. Created and
 * loaded surfaces take the display's format and are entered in the surface registry; attached ones
 * keep the given format and are not entered. Making a surface needs an empty object, so Release
 * has to come before reuse. The copying and blending calls between surfaces need equal format
 * codes and never convert; colour conversion happens only in the bitmap transfers. Format code 0
 * draws on the inherited bitmap and reports success where other codes report a clipped or refused
 * operation.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/log.h"
#include "graphics/blend_kernels.h"
#include "graphics/blit_clip.h"
#include "graphics/cpu_features.h"
#include "graphics/surface_registry.h"

using graphics::BlitRect;

namespace {

// Alignment in bytes of the start of the buffer; the row pitch is rounded separately, to 16.
constexpr size_t kPixelAlignment = 64;

// Counts 4 bytes for each pixel whatever the format, so one limit holds for all codes and the byte
// count stays below 2^31. The product is taken in 64 bits because two int sides could overflow
// before the comparison.
bool AcceptableSize(int width, int height) {
  return width > 0 && height > 0 && width <= CDIB::kMaxSide && height <= CDIB::kMaxSide &&
         static_cast<int64_t>(width) * height * 4 < (int64_t{1} << 31);
}

// Rows of a rectangle copied between two views of the same buffer must not overwrite rows still to be read:
// when the destination lies below the source, go from the bottom up.
bool BottomUp(const CDirectDrawSurface* dst, const CDirectDrawSurface* src, const BlitRect& r) {
  // Copying 4 rows from row 3 to row 5 has to start with source row 6 into row 8; from the top,
  // the first write would destroy row 5 before it is read. Overlap within one row is not covered
  // here: Blt handles it with memmove or a scratch row.
  return dst == src && r.dy > r.sy;
}

}  // namespace

CDirectDrawSurface::CDirectDrawSurface() { SetReceiverName("CDirectDrawSurface"); }

CDirectDrawSurface::~CDirectDrawSurface() { Release(); }

// Common first step of Create and LoadImageFrom. It sets up the pixels and size only; the callers
// set the memory kind and names and do the registering. The size is checked before anything is
// released.
SurfaceMakeResult CDirectDrawSurface::MakePixels(int width, int height, int format) {
  if (!AcceptableSize(width, height)) return kSurfaceNotMade;
  CDIB::Release();
  if (format == graphics::kFormatNone) {
    if (CDIB::Create(width, height, 1, 24) != 0) return kSurfaceNotMade;
    // With code 0 the pixels belong to the inherited bitmap, so pixels_ is valid only until the
    // next CDIB::Release, and the pitch is the bitmap's own stride.
    pixels_ = GetBits();
    pitch_ = Stride();
  } else {
    const int bytes = graphics::BytesPerPixel(format);
    if (bytes == 0) return kSurfaceNotMade;
    // Rounds the row up to a multiple of 16 bytes: 5 pixels of 4 bytes are 20 bytes and get a
    // pitch of 32. Code that walks rows must use the pitch, not width times bytes.
    pitch_ = (width * bytes + 15) & ~15;
    // The allocation holds two rows more than the height; they lie past the last visible row and
    // are not part of the picture.
    const size_t size = static_cast<size_t>(pitch_) * (static_cast<size_t>(height) + 2);
    owned_ = ZeroedBytes(size, kPixelAlignment);
    pixels_ = owned_.data();
    ResetAlphaPlane(width, height);
  }
  width_ = width;
  height_ = height;
  format_ = format;
  dirty_ = {};
  return kSurfaceMade;
}

// Called as the last step of a successful creation or load, so a failed one leaves no entry
// behind. Release takes the entry out again.
void CDirectDrawSurface::Register() { SurfaceRegistry().Add(this); }

SurfaceMakeResult CDirectDrawSurface::Create(int width, int height, uint32_t memory_kind) {
  if (HasSurface()) return kSurfaceNotMade;
  if (MakePixels(width, height, graphics::DisplayFormat()) != 0) return kSurfaceNotMade;
  memory_kind_ = memory_kind;
  file_name_.clear();
  Register();
  return kSurfaceMade;
}

// Shared end of both loaders. Only 24-bit pictures are accepted, since CopyFromDIB reads three
// bytes per pixel.
SurfaceMakeResult CDirectDrawSurface::LoadImageFrom(const CDIB& picture, std::string_view name, uint32_t memory_kind) {
  if (HasSurface() || !picture.IsLoaded() || picture.BitsPerPixel() != 24) return kSurfaceNotMade;
  if (MakePixels(picture.Width(), picture.Height(), graphics::DisplayFormat()) != 0) return kSurfaceNotMade;
  CopyFromDIB(picture);
  // CopyFromDIB has just marked the whole surface as changed; a freshly loaded surface starts with
  // no changed area, so this must follow the copy.
  dirty_ = {};
  if (picture.HasAlpha()) {
    // The alpha plane is one byte per pixel with no row padding, so its size is width times height
    // and does not depend on pitch_.
    std::memcpy(GetAlpha(), picture.GetAlpha(), static_cast<size_t>(width_) * height_);
    SetHasAlpha(1);
  } else {
    SetHasAlpha(0);
  }
  SetName(picture.GetName());
  file_name_.assign(name);
  memory_kind_ = memory_kind;
  Register();
  return kSurfaceMade;
}

// Decodes into a temporary picture that is gone on return; the surface keeps its own converted
// copy.
SurfaceMakeResult CDirectDrawSurface::LoadImage(std::string_view name, CArchive* archive, uint32_t memory_kind) {
  if (HasSurface()) return kSurfaceNotMade;
  CDIB picture;
  if (picture.Read(name, archive) != 0) return kSurfaceNotMade;
  return LoadImageFrom(picture, name, memory_kind);
}

SurfaceMakeResult CDirectDrawSurface::LoadImageMemory(std::string_view name, const uint8_t* data, size_t size,
                                                      uint32_t memory_kind) {
  if (HasSurface()) return kSurfaceNotMade;
  CDIB picture;
  if (picture.ReadMemory(name, data, size) != 0) return kSurfaceNotMade;
  return LoadImageFrom(picture, name, memory_kind);
}

// Draws into memory owned by the caller: owned_ stays empty and only the pointer is kept, so the
// buffer must outlive the surface or its next Release. The pitch must cover a full row of pixels.
SurfaceMakeResult CDirectDrawSurface::Attach(uint8_t* pixels, int width, int height, int pitch, int format) {
  if (HasSurface() || pixels == nullptr || !AcceptableSize(width, height) ||
      pitch < width * graphics::BytesPerPixel(format)) {
    return kSurfaceNotMade;
  }
  CDIB::Release();
  pixels_ = pixels;
  pitch_ = pitch;
  width_ = width;
  height_ = height;
  format_ = format;
  memory_kind_ = kSystemMemory;
  ResetAlphaPlane(width, height);
  dirty_ = {};
  return kSurfaceMade;
}

// Leaves the registry first, before the pixels go away, then drops both kinds of storage: the
// bitmap behind code 0 and the owned buffer of the other codes. An attached buffer is merely
// forgotten.
void CDirectDrawSurface::Release() {
  SurfaceRegistry().Remove(this);
  CDIB::Release();
  owned_.clear();
  pixels_ = nullptr;
  file_name_.clear();
  pitch_ = width_ = height_ = 0;
  format_ = graphics::kFormatNone;
  dirty_ = {};
}

// Hands out the pixel pointer directly; no lock state is kept, and there is nothing to undo
// afterwards.
uint8_t* CDirectDrawSurface::Lock() { return pixels_; }

// Rebuilds nothing: the result only tells whether a surface exists, 0 for yes and 1 for no.
int CDirectDrawSurface::Restore() { return HasSurface() ? 0 : 1; }

std::string CDirectDrawSurface::GetFileName() const { return file_name_; }

// Keeps a single bounding rectangle with exclusive right and bottom edges. Adding 0, 5, 4, 8 to
// 10, 10, 20, 20 gives 0, 5, 20, 20, which also covers pixels that neither call touched.
void CDirectDrawSurface::MarkDirty(int left, int top, int right, int bottom) {
  if (!HasDirty()) {
    dirty_ = {left, top, right, bottom};
    return;
  }
  dirty_.left = std::min(dirty_.left, left);
  dirty_.top = std::min(dirty_.top, top);
  dirty_.right = std::max(dirty_.right, right);
  dirty_.bottom = std::max(dirty_.bottom, bottom);
}

// Four zeros stand for no change, so MarkDirty replaces such a rectangle instead of merging with
// it; merging would pull the left and top edges to 0.
bool CDirectDrawSurface::HasDirty() const {
  return dirty_.left != 0 || dirty_.top != 0 || dirty_.right != 0 || dirty_.bottom != 0;
}

// Equal format codes let the copies move raw bytes and use one pixel size for both sides.
bool CDirectDrawSurface::PairUsable(const CDirectDrawSurface* src) const {
  return HasSurface() && src != nullptr && src->HasSurface() && src->format_ == format_;
}

// ---- fill and copies --------------------------------------------------------------------------------

FillResult CDirectDrawSurface::Fill(int x, int y, int width, int height, int red, int green, int blue) {
  if (!HasSurface()) return kFillNoSurface;
  const bool bitmap = format_ == graphics::kFormatNone;
  if (!graphics::ClipRect(&x, &y, &width, &height, width_, height_)) return bitmap ? kFilled : kFillClippedAway;
  const int bytes = BytesPerPixel();
  if (bytes == 0) return kFilled;
  // The components are cut to 8 bits, not clamped: 256 acts as 0 and 300 as 44.
  const uint32_t colour = graphics::PackColour(graphics::DrawingFormat(format_), static_cast<uint8_t>(red),
                                               static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
  // One row of the colour, then copied into every row of the rectangle.
  std::vector<uint8_t> row(static_cast<size_t>(width) * bytes);
  for (int i = 0; i < width; ++i) graphics::StorePixel(row.data() + i * bytes, bytes, colour);
  for (int j = 0; j < height; ++j) std::memcpy(PixelRow(y + j) + x * bytes, row.data(), row.size());
  MarkDirty(x, y, x + width, y + height);
  return kFilled;
}

FillResult CDirectDrawSurface::Clear(int red, int green, int blue) {
  return Fill(0, 0, width_, height_, red, green, blue);
}

// Mode 0 copies every pixel, mode 1 skips colour-key pixels and mode 2 blends by the source's
// alpha plane; other modes draw nothing. The rectangle is clipped against both surfaces before the
// mode is looked at.
BlitResult CDirectDrawSurface::Blt(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy,
                                   int mode) {
  if (!PairUsable(src)) return kBlitNoSurface;
  const bool bitmap = format_ == graphics::kFormatNone;
  BlitRect rect{dx, dy, sx, sy, width, height};
  if (!graphics::ClipBlit(&rect, src->width_, src->height_, width_, height_))
    return bitmap ? kBlitDone : kBlitNothingDrawn;
  const int bytes = BytesPerPixel();
  if (mode == 2) {
    // The rectangle is already clipped here. A refusal, such as blending a surface onto itself,
    // returns before the changed area is touched.
    const BlitResult r = InnerAlphaBlt(rect.dx, rect.dy, rect.width, rect.height, src, rect.sx, rect.sy);
    if (r != kBlitDone) return r;
  } else if (mode == 0 || mode == 1) {
    if (bytes == 0) return kBlitDone;
    const bool up = BottomUp(this, src, rect);
    const size_t row_bytes = static_cast<size_t>(rect.width) * bytes;
    // Needed only for a keyed copy within one surface, where source and destination may share a
    // row and a write could change pixels still to be read. Mode 0 needs no scratch row because
    // memmove allows overlap.
    std::vector<uint8_t> scratch(mode == 1 && src == this ? row_bytes : 0);
    const int format = graphics::DrawingFormat(format_);
    for (int j = 0; j < rect.height; ++j) {
      const int row = up ? rect.height - 1 - j : j;
      uint8_t* d = PixelRow(rect.dy + row) + rect.dx * bytes;
      const uint8_t* s = src->PixelRow(rect.sy + row) + rect.sx * bytes;
      if (mode == 0) {
        std::memmove(d, s, row_bytes);
        continue;
      }
      if (!scratch.empty()) s = static_cast<const uint8_t*>(std::memcpy(scratch.data(), s, row_bytes));
      graphics::blend::KeyCopyRow(format, d, s, rect.width);
    }
  } else {
    return bitmap ? kBlitDone : kBlitNothingDrawn;
  }
  // BlendCommon does not record a changed area, so mode 2 depends on this call as much as the
  // copies do.
  MarkDirty(rect.dx, rect.dy, rect.dx + rect.width, rect.dy + rect.height);
  return kBlitDone;
}

// ---- blends -----------------------------------------------------------------------------------------

BlitResult CDirectDrawSurface::InnerAlphaBlt(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx,
                                             int sy) {
  return BlendCommon(dx, dy, width, height, src, sx, sy, 256, false);
}

BlitResult CDirectDrawSurface::BitBltAlpha(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx,
                                           int sy, int opacity) {
  // Opacity outside 0 to 255 is clamped first, so -5 counts as 0 and 300 as 255, and then
  // converted to the weight the row blends use.
  return BlendCommon(dx, dy, width, height, src, sx, sy, graphics::blend::FieldWeight(std::clamp(opacity, 0, 255)),
                     true);
}

// Serves both blends: opacity_blend tells whether opacity1 scales the alpha plane or the alpha
// plane is used alone. The alpha always comes from the source; the destination's plane is not
// read.
BlitResult CDirectDrawSurface::BlendCommon(int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx,
                                           int sy, int opacity1, bool opacity_blend) {
  if (!PairUsable(src)) return kBlitNoSurface;
  const bool bitmap = format_ == graphics::kFormatNone;
  // Source and destination must be different surfaces, as the blends run straight through the rows
  // with no copy or reversed order.
  if (src == this) return bitmap ? kBlitDone : kBlitSameSurface;
  BlitRect rect{dx, dy, sx, sy, width, height};
  if (!graphics::ClipBlit(&rect, src->width_, src->height_, width_, height_))
    return bitmap ? kBlitDone : kBlitNothingDrawn;
  // The branches differ only in the logged text; an unknown format draws nothing and still returns
  // kBlitDone.
  if (!graphics::IsKnownFormat(format_)) {
    if (graphics::UseGroupedBlend()) {
      EngineLog().Write("CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…");
    } else if (opacity_blend) {
      EngineLog().Write("CDirectDrawSurface::BitBltAlpha(MMX off)で謎のピクセルフォーマットが…");
    } else {
      EngineLog().Write("CDirectDrawSurface::InnerAlphaBlt(MMX off)で謎のピクセルフォーマットが…");
    }
    return kBlitDone;
  }
  if (opacity1 == 0) return kBlitDone;  // every weight is 0: nothing changes

  const int format = graphics::DrawingFormat(format_);
  const int bytes = BytesPerPixel();
  if (!graphics::Is16BitFormat(format)) {
    // Formats of 3 and 4 bytes are blended in one call for the whole rectangle. It gets separate
    // strides for the pixels and for the alpha plane, the latter being the source width because
    // alpha rows are unpadded.
    graphics::blend::ByteBlendRect(PixelRow(rect.dy) + rect.dx * bytes, pitch_,
                                   src->PixelRow(rect.sy) + rect.sx * bytes, src->pitch_,
                                   src->AlphaRow(rect.sy) + rect.sx, src->width_, rect.width, rect.height, bytes,
                                   opacity_blend ? opacity1 : graphics::blend::kPlainAlpha);
    return kBlitDone;
  }
  // 16-bit pixels are blended row by row, since their colour fields have to be taken apart
  // according to the format.
  for (int j = 0; j < rect.height; ++j) {
    uint8_t* d = PixelRow(rect.dy + j) + rect.dx * bytes;
    const uint8_t* s = src->PixelRow(rect.sy + j) + rect.sx * bytes;
    const uint8_t* a = src->AlphaRow(rect.sy + j) + rect.sx;
    graphics::blend::FieldBlendRow(format, d, s, a, rect.width, opacity_blend ? opacity1 : 256);
  }
  return kBlitDone;
}

// ---- stretch ----------------------------------------------------------------------------------------

namespace {

// For destination pixels start..start+size-1 of a span of `dst_len` pixels at `dst_pos` mapped onto
// `src_len` source pixels at `src_pos`: the source index of every destination pixel that lies on both
// surfaces, and the first such destination index. Empty when none.
std::vector<int> StretchMap(int64_t dst_pos, int64_t dst_len, int64_t dst_size, int64_t src_pos, int64_t src_len,
                            int64_t src_size, int* first) {
  std::vector<int> map;
  // Cuts the span to the destination without changing the scale: position -3, length 10 and a
  // surface of 5 give i from 3 to 7, which are pixels 0 to 4.
  const int64_t begin = std::max<int64_t>(0, -dst_pos);
  const int64_t end = std::min<int64_t>(dst_len, dst_size - dst_pos);
  *first = 0;
  for (int64_t i = begin; i < end; ++i) {
    // Samples at the centre of each destination pixel. Stretching 2 pixels to 4 gives source
    // offsets 0, 0, 1, 1; shrinking 4 to 2 gives 1, 3. Both lengths must be at least 1, which
    // StretchBlt checks beforehand.
    const int64_t s = src_pos + static_cast<int64_t>((static_cast<__int128>(2 * i + 1) * src_len) / (2 * dst_len));
    if (s < 0) continue;
    // The source index never falls as i grows, so nothing after this point can be inside. For the
    // same reason the kept pixels form one unbroken run, and first plus the position in the map is
    // the destination index.
    if (s >= src_size) break;
    if (map.empty()) *first = static_cast<int>(dst_pos + i);
    map.push_back(static_cast<int>(s));
  }
  return map;
}

}  // namespace

// Nearest-pixel scaling that copies whole pixels, with no regard to colour key or alpha. Columns
// and rows are mapped once each and then combined. Sizes below 1 are turned away, so negative
// sizes do not mirror.
StretchResult CDirectDrawSurface::StretchBlt(int dx, int dy, int dw, int dh, CDirectDrawSurface* src, int sx, int sy,
                                             int sw, int sh) {
  if (!PairUsable(src)) return kStretchNoSurface;
  const bool bitmap = format_ == graphics::kFormatNone;
  if (dw < 1 || dh < 1) return bitmap ? kStretched : kStretchNoDestination;
  if (sw < 1 || sh < 1) return bitmap ? kStretched : kStretchNoSource;
  int first_x = 0, first_y = 0;
  const std::vector<int> columns = StretchMap(dx, dw, width_, sx, sw, src->width_, &first_x);
  const std::vector<int> rows = StretchMap(dy, dh, height_, sy, sh, src->height_, &first_y);
  // This result also covers a destination that lies wholly outside this surface.
  if (columns.empty() || rows.empty()) return bitmap ? kStretched : kStretchNoSource;
  const int bytes = BytesPerPixel();
  if (bytes == 0) return kStretched;

  // Reading and writing one surface: read from a copy of it.
  std::vector<uint8_t> copy;
  const uint8_t* src_pixels = src->pixels_;
  // Scaled rows can overlap in either direction, so no row order would do as it does in Blt; the
  // whole buffer is copied, with the same pitch.
  if (src == this) {
    copy.assign(pixels_, pixels_ + static_cast<size_t>(pitch_) * height_);
    src_pixels = copy.data();
  }
  for (size_t j = 0; j < rows.size(); ++j) {
    uint8_t* d = PixelRow(first_y + static_cast<int>(j)) + first_x * bytes;
    const uint8_t* s = src_pixels + static_cast<ptrdiff_t>(rows[j]) * src->pitch_;
    for (size_t i = 0; i < columns.size(); ++i) std::memcpy(d + i * bytes, s + columns[i] * bytes, bytes);
  }
  return kStretched;
}

// ---- pictures ---------------------------------------------------------------------------------------

PictureCopyResult CDirectDrawSurface::CopyFromDIB(const CDIB& picture) {
  if (!HasSurface()) return kPictureNoSurface;
  if (!picture.IsLoaded() || picture.BitsPerPixel() != 24 || picture.Width() != width_ || picture.Height() != height_) {
    return kPictureSizeDiffers;
  }
  const int bytes = BytesPerPixel();
  const int format = graphics::DrawingFormat(format_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* in = picture.Row(y);
    uint8_t* out = PixelRow(y);
    if (format == graphics::kFormat888) {
      // Code 0 also comes this way, as it draws as 888. Only the visible bytes are moved because
      // the two row pitches may differ.
      std::memmove(out, in, static_cast<size_t>(width_) * 3);
    } else if (bytes != 0) {
      for (int x = 0; x < width_; ++x) {
        const uint8_t* p = in + x * 3;
        // Bitmap bytes run blue, green, red, hence the reversed indexes. Red 255, green 128, blue
        // 0 becomes 0xFC00 in 565; in 8888 the fourth byte is written as 0.
        graphics::StorePixel(out + x * bytes, bytes, graphics::PackColour(format, p[2], p[1], p[0]));
      }
    }
  }
  MarkDirty(0, 0, width_, height_);
  return kPictureCopied;
}

// The picture must already exist with 24 bits and the same size; it is filled, not created.
PictureCopyResult CDirectDrawSurface::CopyToDIB(CDIB* picture) const {
  if (!HasSurface()) return kPictureNoSurface;
  if (picture == nullptr || !picture->IsLoaded() || picture->BitsPerPixel() != 24 || picture->Width() != width_ ||
      picture->Height() != height_) {
    return kPictureSizeDiffers;
  }
  const int bytes = BytesPerPixel();
  const int format = graphics::DrawingFormat(format_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* in = PixelRow(y);
    uint8_t* out = picture->Row(y);
    if (format == graphics::kFormat888) {
      std::memmove(out, in, static_cast<size_t>(width_) * 3);
    } else if (bytes != 0) {
      for (int x = 0; x < width_; ++x) {
        // 16-bit formats do not return the exact loaded values: green 128 is stored in 565 as 32
        // and comes back as 130, while 0 and 255 survive.
        const graphics::Rgb c = graphics::UnpackColour(format, graphics::LoadPixel(in + x * bytes, bytes));
        out[x * 3 + 0] = c.b;
        out[x * 3 + 1] = c.g;
        out[x * 3 + 2] = c.r;
      }
    }
  }
  return kPictureCopied;
}

// Goes through a temporary 24-bit picture, so each known format is saved the same way and the
// surface stays unchanged. A failure before writing is reported apart from a failed write.
SaveBmpResult CDirectDrawSurface::SaveBmp(std::string_view path) const {
  if (!HasSurface()) return kBmpNothingToSave;
  CDIB picture;
  if (picture.Create(width_, height_, 1, 24) != 0 || CopyToDIB(&picture) != kPictureCopied) return kBmpNothingToSave;
  return picture.WriteBmp(path) == CDIB::kOk ? kBmpSaved : kBmpNotWritten;
}
