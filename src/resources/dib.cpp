/*
 * Turns BMP and PNG bytes from an archive, a disk file or memory into a top-down 24-bit bitmap
 * with a separate alpha plane, and writes such a bitmap back as a BMP. The read functions fetch
 * the bytes, set the name and hand over to Decode, which picks a decoder by the name's extension.
 * Both decoders check header, size limits and data length first and call Create only for a picture
 * they accept, then fill the rows and the alpha plane it allocated. Create and Decode both look at
 * loaded_, so an object takes another picture only after Release.
 */
#include "resources/dib.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "core/log.h"
#include "platform/files.h"
#include "resources/archive.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// 54 bytes. DecodeBmp demands this much up front, which covers every fixed header offset read
// here, the highest being the compression word at 30..33.
constexpr size_t kBmpHeaderSize = kFileHeaderSize + kInfoHeaderSize;

// Values are put together byte by byte, so neither the alignment of the pointer nor the byte order
// of the machine matters.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// Sizes within the picture limits of CDIB.
bool AcceptableSize(int64_t width, int64_t height) {
  // The 64-bit parameters keep the product from overflowing and let negative BMP sizes arrive as
  // negative numbers. Both limits count: 32767 x 2048 passes, 32767 x 2049 is over kMaxPixels.
  return width > 0 && height > 0 && width <= CDIB::kMaxSide && height <= CDIB::kMaxSide &&
         width * height <= CDIB::kMaxPixels;
}

// deflate gives at most 1032 bytes of one compressed byte (258-byte copies at about two bits each).
constexpr uint64_t kDeflateMaxRatio = 1032;

int StrideFor(int width, int bits_per_pixel) {
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  return static_cast<int>(((static_cast<int64_t>(width) * bits_per_pixel + 31) / 32) * 4);
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ---- PNG --------------------------------------------------------------------------------------------

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction cannot wrap. png_error does not return, so the copy
  // below runs only when all the bytes are there.
  if (length > src->size - src->pos) png_error(png, "read past the end of the picture");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

// libpng requires that an error handler does not return. This one jumps to the setjmp in
// DecodePngRows and drops the message; the caller sees only kNotPng.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Decoded picture: blue, green, red, alpha (or filler) per pixel.
struct PngImage {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> pixels;
  // Pointers into `pixels`, one for each row; they go stale if `pixels` is resized.
  std::vector<png_bytep> rows;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool alpha = false;
};

// 0 or a failure code. Kept apart from every C++ object with a destructor of its own that lives across the
// setjmp: the image is reached through a pointer only.
int DecodePngRows(PngImage* img, PngSource* src) {
  // A libpng error further down comes back here as a second return with a value other than 0. It
  // must stay ahead of the calls that can fail.
  if (setjmp(png_jmpbuf(img->png))) return CDIB::kNotPng;
  png_set_read_fn(img->png, src, PngRead);
  // Limits for game pictures: sides and pixels as CDIB takes them, no ancillary chunk (text, sCAL, pCAL,
  // sPLT, iCCP ...) larger than kMaxPngChunk, decompressed or not, and few of them.
  png_set_user_limits(img->png, CDIB::kMaxSide, CDIB::kMaxSide);
  png_set_chunk_malloc_max(img->png, CDIB::kMaxPngChunk);
  png_set_chunk_cache_max(img->png, CDIB::kMaxPngChunks);
  // The game reads none of the text and calibration chunks: they are passed over unread.
  static constexpr png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0sCAL\0pCAL\0sPLT\0hIST\0tIME\0eXIf\0";
  // Must come before png_read_info, which already meets such chunks. Each name takes 5 bytes with
  // its NUL; the literal's own terminator makes 46 bytes, and 46 / 5 still gives the 9 names.
  png_set_keep_unknown_chunks(img->png, PNG_HANDLE_CHUNK_NEVER, kIgnored, static_cast<int>(sizeof kIgnored / 5));
  png_read_info(img->png, img->info);

  int bit_depth = 0;
  int colour_type = 0;
  png_get_IHDR(img->png, img->info, &img->width, &img->height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  if (!AcceptableSize(img->width, img->height)) return CDIB::kNotPng;
  // Before any pixel memory: the compressed data of the file must be able to hold the picture's bytes.
  const uint64_t raw_bytes =
      (uint64_t{img->width} * png_get_channels(img->png, img->info) * bit_depth + 7) / 8 * img->height;
  // Example: 1000 x 1000 pixels of 8-bit RGB are 3,000,000 raw bytes, so a file under 2907 bytes
  // is refused. The size of the whole file is used, so the test errs on the side of accepting.
  if (raw_bytes > uint64_t{src->size} * kDeflateMaxRatio) return CDIB::kNotPng;

  // From here to png_read_update_info the transforms are chosen so that every colour type ends as
  // 4 bytes per pixel. Expanding turns palette entries into RGB, small grey depths into 8 bits and
  // a tRNS chunk into an alpha channel.
  const bool trns = png_get_valid(img->png, img->info, PNG_INFO_tRNS) != 0;
  if (trns) png_set_expand(img->png);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(img->png);
  if ((colour_type & PNG_COLOR_MASK_COLOR) == 0 && bit_depth < 8) png_set_expand(img->png);
  if (bit_depth > 8) png_set_strip_16(img->png);
  // Grey with alpha is widened like plain grey, keeping its alpha channel.
  if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(img->png);
  img->alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  // The filler only keeps the pixel at 4 bytes; DecodePng ignores its value and writes 255 when
  // `alpha` is false.
  if (!img->alpha) png_set_filler(img->png, 0, PNG_FILLER_AFTER);
  png_set_bgr(img->png);
  png_set_interlace_handling(img->png);
  png_read_update_info(img->png, img->info);
  // The row pointers below are spaced width * 4 apart, so any other row size would make libpng
  // write outside its row.
  if (png_get_rowbytes(img->png, img->info) != static_cast<size_t>(img->width) * 4) return CDIB::kNotPng;

  img->pixels.assign(static_cast<size_t>(img->width) * img->height * 4, 0);
  img->rows.resize(img->height);
  for (png_uint_32 y = 0; y < img->height; ++y)
    img->rows[y] = img->pixels.data() + static_cast<size_t>(y) * img->width * 4;
  // Runs all passes of an interlaced picture, which relies on png_set_interlace_handling above.
  png_read_image(img->png, img->rows.data());
  return CDIB::kOk;
}

}  // namespace

CDIB::CDIB() : CMessageReceiver("CDIB") {}

CDIB::~CDIB() = default;

void CDIB::SetName(std::string_view name) { name_.assign(name.substr(0, kMaxNameLength)); }

int CDIB::Create(int width, int height, int planes, int bits_per_pixel) {
  // An existing bitmap is kept even if its size differs from the one asked for, so kOk alone does
  // not prove the new dimensions.
  if (loaded_) return kOk;
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 24) || !AcceptableSize(width, height)) {
    return kCreateFailed;
  }
  stride_ = StrideFor(width, bits_per_pixel);
  width_ = width;
  height_ = height;
  bits_per_pixel_ = bits_per_pixel;
  storage_ = ZeroedBytes(static_cast<size_t>(stride_) * (static_cast<size_t>(height) + 2));
  bits_ = storage_.data();
  rows_.resize(static_cast<size_t>(height) + 2);
  // The table covers the two spare rows too, so Row(Height()) and Row(Height() + 1) are valid.
  for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = bits_ + y * static_cast<size_t>(stride_);
  alpha_ = ZeroedBytes(static_cast<size_t>(width) * height);
  // Counts pixels only, without row padding or spare rows: 5 x 4 at 24 bits gives 60, while stride
  // times height is 64.
  image_size_ = bits_per_pixel == 1 ? static_cast<size_t>(width) * height / 8 : static_cast<size_t>(width) * height * 3;
  loaded_ = 1;
  return kOk;
}

void CDIB::ResetAlphaPlane(int width, int height) {
  alpha_ = ZeroedBytes(static_cast<size_t>(width) * static_cast<size_t>(height));
  has_alpha_ = 0;
}

void CDIB::FreeAlphaPlane() {
  alpha_.clear();
  has_alpha_ = 0;
}

void CDIB::Release() {
  alpha_.clear();
  storage_.clear();
  rows_.clear();
  bits_ = nullptr;
  stride_ = width_ = height_ = bits_per_pixel_ = 0;
  image_size_ = 0;
  has_alpha_ = 0;
  // Lets Create and Decode work again. The row table is empty now, so Row must not be called
  // before the next Create.
  loaded_ = 0;
  name_ = "none";
}

int CDIB::OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) { return 0; }

bool CDIB::IsPngName(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Starts at the last dot: "bg.PNG" and "bg.pngx" match, "bg.png.bmp" does not.
  std::string_view ext = name.substr(dot);
  static constexpr char kPng[] = ".png";
  if (ext.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPng[i]) return false;
  }
  return true;
}

int CDIB::Read(std::string_view name, CArchive* archive) {
  if (archive == nullptr) return ReadFile(name);
  uint32_t size = 0;
  // The archive vouches for the size before the buffer is allocated, so a damaged index cannot ask
  // for an absurd amount.
  if (archive->GetSize(name, &size) == 0) return kNoFile;
  // Set before decoding, so the new name stays even when Decode fails.
  SetName(name);
  std::vector<uint8_t> data(size);
  if (archive->Read(name, data.data()) == 0) return kNoFile;
  const int result = Decode(data.data(), data.size(), !IsPngName(name));
  if (result == kBadFormat) {
    EngineLog().Printf("CDIB::Readで無効なフォーマットのファイル %s", std::string(name).c_str());
  }
  return result;
}

int CDIB::ReadFile(std::string_view path) {
  std::vector<uint8_t> data;
  if (!platform::ReadWholeFile(path, &data)) return kNoFile;
  SetName(BaseName(path));
  return Decode(data.data(), data.size(), !IsPngName(path));
}

int CDIB::ReadMemory(std::string_view name, const uint8_t* data, size_t size) {
  SetName(name);
  return Decode(data, size, !IsPngName(name));
}

int CDIB::Decode(const uint8_t* data, size_t size, bool is_bmp) {
  if (loaded_) return kAlreadyLoaded;
  // With size 0 both decoders fail their length test before they touch the pointer.
  if (data == nullptr) size = 0;
  return is_bmp ? DecodeBmp(data, size) : DecodePng(data, size);
}

namespace {

// Where each channel of a pixel sits in a BMP whose channels are whole bytes: byte index of blue, green,
// red and alpha (-1: no alpha) within the pixel.
struct BmpChannels {
  int blue = 0;
  int green = 1;
  int red = 2;
  int alpha = -1;
};

// The byte a mask selects, or -1 when it is not one whole byte within `bytes` bytes; -2 for mask 0.
int MaskByte(uint32_t mask, int bytes) {
  // Kept apart from -1 because a missing alpha mask is acceptable while an unusable one is not.
  if (mask == 0) return -2;
  // With 4 bytes, 0x00FF0000 gives 2 and 0x0000F800 gives -1. With 3 bytes, 0xFF000000 gives -1,
  // as it lies outside the pixel.
  for (int i = 0; i < bytes; ++i)
    if (mask == 0xFFu << (8 * i)) return i;
  return -1;
}

// The channel layout of a BMP's information header, or false for anything this decoder cannot decode
// exactly: compressions other than none (0) and bit fields (3, 6), bit fields that are not whole,
// distinct bytes, depths other than 24 and 32.
bool ReadBmpChannels(const uint8_t* data, size_t size, uint32_t info_size, int bits, BmpChannels* channels) {
  const uint32_t compression = ReadU32(data + 30);
  if (bits != 24 && bits != 32) return false;
  if (compression == 0) {
    if (bits == 32) channels->alpha = 3;
    return true;
  }
  if (compression != 3 && compression != 6) return false;
  // Masks: inside a header of 52 bytes or more (alpha from 56), else right after the 40-byte header.
  const size_t masks_at = kFileHeaderSize + kInfoHeaderSize;
  // A 52-byte header has room for three masks only, so its alpha counts as absent unless the
  // compression is 6.
  const bool alpha_mask = compression == 6 || info_size >= 56;
  const size_t masks_end = masks_at + (alpha_mask ? 16 : 12);
  // The caller has checked just the first 54 bytes, and the masks begin right there.
  if (masks_end > size) return false;
  const int bytes = bits / 8;
  const int red = MaskByte(ReadU32(data + masks_at), bytes);
  const int green = MaskByte(ReadU32(data + masks_at + 4), bytes);
  const int blue = MaskByte(ReadU32(data + masks_at + 8), bytes);
  const int alpha = alpha_mask ? MaskByte(ReadU32(data + masks_at + 12), bytes) : -2;
  if (red < 0 || green < 0 || blue < 0 || alpha == -1) return false;
  // The colours are 0 or more at this point, so an absent alpha (-2) never equals one of them.
  if (red == green || red == blue || green == blue || red == alpha || green == alpha || blue == alpha) return false;
  *channels = BmpChannels{blue, green, red, alpha >= 0 ? alpha : -1};
  return true;
}

}  // namespace

int CDIB::DecodeBmp(const uint8_t* data, size_t size) {
  if (size < kBmpHeaderSize) return kBadFormat;
  const uint32_t info_size = ReadU32(data + kFileHeaderSize);
  if (info_size < kInfoHeaderSize || info_size > size - kFileHeaderSize) return kBadFormat;
  const uint16_t reserved = ReadU16(data + 6);
  const uint32_t offset = ReadU32(data + 10);
  const int32_t width = static_cast<int32_t>(ReadU32(data + 18));
  // Read as signed: a top-down BMP has a negative height, which AcceptableSize turns down.
  const int32_t height = static_cast<int32_t>(ReadU32(data + 22));
  const uint16_t bit_count = ReadU16(data + 28);
  BmpChannels channels;
  if (!ReadBmpChannels(data, size, info_size, bit_count, &channels)) return kBadFormat;
  if (!AcceptableSize(width, height)) return kBadFormat;

  // This is the stride in the file, not in the bitmap: 5 pixels take 20 bytes at 32 bits, but 16
  // in the 24-bit bitmap.
  const size_t file_stride = static_cast<size_t>(StrideFor(width, bit_count));
  const size_t pixel_bytes = file_stride * static_cast<size_t>(height);
  // Testing the offset first keeps size - offset from wrapping.
  if (offset > size || size - offset < pixel_bytes) return kBadFormat;
  if (Create(width, height, 1, 24) != kOk) return kCreateFailed;

  const uint8_t* pixels = data + offset;
  const size_t w = static_cast<size_t>(width);
  const size_t step = bit_count / 8;
  const bool plain = channels.blue == 0 && channels.green == 1 && channels.red == 2;
  for (int y = 0; y < height; ++y) {
    // File rows run bottom-up, so row 0 of the bitmap comes from the last row in the file.
    const uint8_t* in = pixels + file_stride * static_cast<size_t>(height - 1 - y);
    uint8_t* out = Row(y);
    if (step == 3 && plain) {
      // Copies the pixels without the file's padding; the bitmap's padding keeps the zeros from
      // Create.
      std::memcpy(out, in, w * 3);
    } else {
      for (size_t x = 0; x < w; ++x) {
        out[x * 3 + 0] = in[x * step + channels.blue];
        out[x * 3 + 1] = in[x * step + channels.green];
        out[x * 3 + 2] = in[x * step + channels.red];
      }
    }
    if (channels.alpha >= 0) {
      uint8_t* alpha = alpha_.data() + static_cast<size_t>(y) * w;
      for (size_t x = 0; x < w; ++x) alpha[x] = in[x * step + channels.alpha];
    }
  }
  if (channels.alpha >= 0) {
    has_alpha_ = 1;
  } else if (bit_count == 24 && reserved != 0) {
    // The alpha trailer, rows bottom-up; bytes missing from a short trailer stay 0.
    const size_t trailer_start = offset + pixel_bytes;
    // Cannot wrap, since the pixel data was found to fit above.
    const size_t available = size - trailer_start;
    for (int y = 0; y < height; ++y) {
      const size_t from = static_cast<size_t>(height - 1 - y) * w;
      // Skips instead of stopping, because later rows lie nearer the trailer's start. With width
      // 4, height 3 and 10 bytes available, the top row starts at 8 and gets 2 bytes; the other
      // two are complete.
      if (from >= available) continue;
      std::memcpy(alpha_.data() + static_cast<size_t>(y) * w, data + trailer_start + from,
                  std::min(w, available - from));
    }
    has_alpha_ = 1;
  } else {
    // The plane still exists and is all zeros, so callers need HasAlpha to tell this from a fully
    // transparent picture.
    has_alpha_ = 0;
  }
  return kOk;
}

int CDIB::DecodePng(const uint8_t* data, size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return kNotPng;
  PngImage img;
  img.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (img.png == nullptr) return kPngReadStruct;
  img.info = png_create_info_struct(img.png);
  if (img.info == nullptr) {
    png_destroy_read_struct(&img.png, nullptr, nullptr);
    return kPngInfoStruct;
  }
  // Starts at 0, signature included, because libpng reads the signature again itself.
  PngSource src{data, size, 0};
  int result = DecodePngRows(&img, &src);
  // Runs on success and failure alike, before the result is looked at. The pixels live in `img`,
  // not in libpng, and outlast it.
  png_destroy_read_struct(&img.png, &img.info, nullptr);
  if (result != kOk) return result;

  if (Create(static_cast<int>(img.width), static_cast<int>(img.height), 1, 24) != kOk) return kCreateFailed;
  const size_t w = img.width;
  for (size_t y = 0; y < img.height; ++y) {
    const uint8_t* in = img.pixels.data() + y * w * 4;
    uint8_t* out = Row(static_cast<int>(y));
    uint8_t* alpha = alpha_.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      out[x * 3 + 0] = in[x * 4 + 0];
      out[x * 3 + 1] = in[x * 4 + 1];
      out[x * 3 + 2] = in[x * 4 + 2];
      alpha[x] = img.alpha ? in[x * 4 + 3] : 255;
    }
  }
  // Set for opaque pictures too, whose plane is all 255.
  has_alpha_ = 1;
  return kOk;
}

int CDIB::WriteBmp(std::string_view path) const {
  if (!loaded_ || bits_per_pixel_ != 24) return kNoBitmapToWrite;
  const size_t image_bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_);
  // Fields not written below stay 0. That includes the first reserved word, so reading the file
  // back finds no alpha trailer, and the compression word, meaning none.
  std::vector<uint8_t> file(kBmpHeaderSize + image_bytes, 0);
  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<uint32_t>(file.size()));
  PutU32(h + 10, kBmpHeaderSize);
  PutU32(h + 14, kInfoHeaderSize);
  PutU32(h + 18, static_cast<uint32_t>(width_));
  PutU32(h + 22, static_cast<uint32_t>(height_));
  PutU16(h + 26, 1);
  PutU16(h + 28, 24);
  PutU32(h + 34, static_cast<uint32_t>(image_bytes));
  // Rows are flipped to bottom-up and copied with their padding, as memory and file share the
  // 24-bit stride. The two spare rows are left out.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(h + kBmpHeaderSize + static_cast<size_t>(height_ - 1 - y) * stride_, Row(y),
                static_cast<size_t>(stride_));
  }
  return platform::WriteFileAtomically(path, file.data(), file.size()) ? kOk : kNotWritten;
}
