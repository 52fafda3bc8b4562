#pragma once
// CDIB: a 24-bit picture in memory (rows top to bottom, bytes blue, green, red per pixel, rows padded to 4
// bytes) with an 8-bit alpha plane, and the decoders of the game's two picture formats, BMP and PNG.
//
// The bitmap is always two rows taller than the image; the spare rows are zero and give blitters room to
// read one row past the end. Width() and Height() report the image size.
//
// Accepted files:
// - BMP, 24 bits, uncompressed, bottom-up. When the file header's first reserved word is not 0, an alpha
//   plane of width x height bytes (rows bottom-up, no padding) follows the pixel rows.
// - BMP, 32 bits, uncompressed, bottom-up: bytes blue, green, red, alpha.
// - The same rows with any information header of 40 bytes or more (the 52, 56, 108 and 124-byte headers
//   image editors write), and rows described by bit fields (compression 3, or 6 with an alpha mask) when
//   every mask is one whole byte of the pixel: the channels are taken from the bytes the masks name, the
//   alpha plane from the alpha mask's byte (without one the picture has no alpha, as a 24-bit one).
//   Every other compression, depth or mask is refused with 3 rather than decoded wrongly.
// - PNG of any colour type and depth (reduced to 8-bit blue, green, red plus alpha). A PNG without alpha
//   channel or transparency chunk is opaque (alpha 255).
//
// Results: 0 success; 1 no file, or the bitmap could not be made; 3 not a BMP this decoder reads (also
// damaged headers and short pixel data); 4 the object already holds a picture; 5 not a PNG or a damaged
// PNG; 6/7 the PNG decoder could not be set up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/receiver.h"
#include "core/zeroed_bytes.h"

class CArchive;

class CDIB : public CMessageReceiver {
 public:
  static constexpr int kOk = 0;
  static constexpr int kNoFile = 1;
  static constexpr int kCreateFailed = 1;
  static constexpr int kBadFormat = 3;
  static constexpr int kAlreadyLoaded = 4;
  static constexpr int kNotPng = 5;
  static constexpr int kPngReadStruct = 6;
  static constexpr int kPngInfoStruct = 7;
  // WriteBmp.
  static constexpr int kNoBitmapToWrite = 1;
  static constexpr int kNotWritten = 2;

  // Pictures accepted from a file: at most kMaxSide pixels on a side and kMaxPixels in all (8192 x 8192;
  // the decoded picture then takes at most 512 MiB with its alpha plane). A PNG must also hold enough
  // compressed bytes for its pixels before any pixel memory is taken, and its ancillary chunks are
  // limited to kMaxPngChunk bytes each and kMaxPngChunks in all.
  static constexpr int kMaxSide = 32767;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;
  static constexpr size_t kMaxPngChunk = size_t{1} << 20;
  static constexpr uint32_t kMaxPngChunks = 128;
  static constexpr size_t kMaxNameLength = 255;

  CDIB();
  ~CDIB() override;

  // Makes a zero-filled bitmap of 1 or 24 bits per pixel (planes must be 1) and an alpha plane of zeros.
  // 0; 0 without change if a bitmap exists already; 1 for sizes or depths that cannot be made.
  int Create(int width, int height, int planes, int bits_per_pixel);

  // Reads a picture by name: ".png" (the first four characters of the last extension, without regard to
  // case) is PNG, anything else BMP. With an archive the entry is read from it (an unreadable BMP is then
  // logged to the engine log); without one the name is a file path.
  int Read(std::string_view name, CArchive* archive);
  // Reads a picture file from disk (the path is a game path, Shift-JIS).
  int ReadFile(std::string_view path);
  // Decodes a picture held in memory; `name` becomes the image name.
  int ReadMemory(std::string_view name, const uint8_t* data, size_t size);

  virtual int Decode(const uint8_t* data, size_t size, bool is_bmp);

  // Writes the bitmap as a 24-bit bottom-up BMP (no alpha): kOk, kNoBitmapToWrite, kNotWritten.
  int WriteBmp(std::string_view path) const;

  // Frees bitmap, row table and alpha plane; the name goes back to "none".
  void Release();

  // No window painting on this platform: a shown bitmap goes through the display. Always 0.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  // True when the file name's extension selects the PNG decoder.
  static bool IsPngName(std::string_view name);

  bool IsLoaded() const { return loaded_ != 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bits_per_pixel_; }
  // Bytes from one row to the next (a multiple of 4).
  int Stride() const { return stride_; }
  // First byte of the top row (null without bitmap); the bitmap holds Height() + 2 rows.
  uint8_t* GetBits() { return bits_; }
  const uint8_t* GetBits() const { return bits_; }
  uint8_t* Row(int y) { return rows_[static_cast<size_t>(y)]; }
  const uint8_t* Row(int y) const { return rows_[static_cast<size_t>(y)]; }
  // Alpha plane: Width() x Height() bytes, rows top to bottom without padding (null without bitmap).
  uint8_t* GetAlpha() { return alpha_.empty() ? nullptr : alpha_.data(); }
  const uint8_t* GetAlpha() const { return alpha_.empty() ? nullptr : alpha_.data(); }
  // 1 when the alpha plane came from the picture file.
  int HasAlpha() const { return has_alpha_; }
  void SetHasAlpha(int has_alpha) { has_alpha_ = has_alpha; }
  const std::string& GetName() const { return name_; }
  void SetName(std::string_view name);
  size_t ImageSize() const { return image_size_; }

 protected:
  // For derived pictures that keep their pixels elsewhere (surfaces in a display format): an alpha plane of
  // width x height zeros without a bitmap, and its release.
  void ResetAlphaPlane(int width, int height);
  void FreeAlphaPlane();

 private:
  int DecodeBmp(const uint8_t* data, size_t size);
  int DecodePng(const uint8_t* data, size_t size);

  int has_alpha_ = 0;
  ZeroedBytes alpha_;
  ZeroedBytes storage_;
  uint8_t* bits_ = nullptr;
  std::vector<uint8_t*> rows_;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bits_per_pixel_ = 0;
  std::string name_ = "none";
  size_t image_size_ = 0;
  int loaded_ = 0;
};
