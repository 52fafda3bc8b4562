// Copies, blends and fills of whole layers, each beside the best peer doing the same work on the same pixels
// (bench/README.md says why each pair is fair): pixman compositing for the blends and fills, SDL's
// colour-keyed blit for the keyed copy, memcpy for the plain copy.
//
// Names: BM_<ours>_vs_<reference>_<data>; "hot" data stays in the caches (one 1024x768 layer), "1080p_mem"
// and "4k_mem" draw a different layer of a 512 MB set each time, "sprite" alpha is mostly 0 or 255 with soft
// edges, "random" alpha is noise.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_pictures.h"
#include "graphics/cpu_features.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"

namespace {

using bench::AlphaShape;
using bench::Layer;
using graphics::kFormat565;
using graphics::kFormat8888;

// MakeLayers returns at least one layer and gives them all the same size, so the first stands for
// the whole set. The width is widened to 64 bits before the multiplication.
int64_t Pixels(const std::vector<Layer>& layers) {
  return static_cast<int64_t>(layers[0].dst->Width()) * layers[0].dst->Height();
}

// Ours: InnerAlphaBlt (opacity < 0) or BitBltAlpha of every layer in turn.
void Blend(benchmark::State& state, int format, bench::Size size, AlphaShape shape, int opacity, bool grouped = true) {
  // Allocation and noise filling happen before the timed loop. A byte target of 0 still gives one
  // layer. At 4K in 8888 a layer takes 3840 * 2160 * (4 * 2 + 1) = 74649600 bytes, so passing 512
  // MB (536870912 bytes) takes 8 layers.
  std::vector<Layer> layers = bench::MakeLayers(format, size.width, size.height, shape, size.bytes);
  // Must stay a named local: its scope is the whole function, so the chosen variant covers every
  // timed iteration.
  graphics::ScopedBlendVariant variant(grouped);
  size_t next = 0;
  for (auto _ : state) {
    Layer& l = layers[next];
    // Wraps round the set; with a single hot layer the index stays 0 and the same pixels are drawn
    // again. The destination is not restored between rounds, so each blend lands on the result of
    // the previous one.
    next = (next + 1) % layers.size();
    // Any negative opacity means "no opacity argument"; 0 is a real value and goes to BitBltAlpha.
    if (opacity < 0) {
      l.dst->InnerAlphaBlt(0, 0, size.width, size.height, l.src.get(), 0, 0);
    } else {
      l.dst->BitBltAlpha(0, 0, size.width, size.height, l.src.get(), 0, 0, opacity);
    }
    // Makes the compiler assume that memory is observed here, so the pixel writes of an iteration
    // cannot be dropped or merged with those of the next.
    benchmark::ClobberMemory();
  }
  // Counts destination pixels only, not the source or alpha bytes read. The references count the
  // same way, which keeps the two throughputs of a pair comparable.
  bench::SetPixelBytes(state, Pixels(layers), graphics::BytesPerPixel(format));
}

// The reference: pixman OVER of the same layers. kMask: the straight colour through the a8 alpha plane (our
// data as it is). kPremultiplied: a8r8g8b8 with the alpha folded in, no mask (pixman's own fastest form);
// with an opacity, through a solid mask of it.
enum class PixmanSource { kMask, kPremultiplied };

// Builds one set of pixman images per layer, composites them in turn, then releases them; only the
// compositing is timed. The opacity takes effect only with kPremultiplied, because kMask already
// uses the mask slot for the alpha plane.
void PixmanBlend(benchmark::State& state, int format, bench::Size size, AlphaShape shape, PixmanSource kind,
                 int opacity = -1) {
  std::vector<Layer> layers = bench::MakeLayers(format, size.width, size.height, shape, size.bytes);
  struct Images {
    // Each non-null pointer holds one reference, which the loop at the end of the function drops.
    // The images over surfaces borrow their pixels from the layers, so the layers must outlive
    // them.
    pixman_image_t *src = nullptr, *mask = nullptr, *dst = nullptr;
    // Owns the bits that src reads in the premultiplied case, so it has to live as long as the
    // timed loop; null for kMask.
    std::unique_ptr<bench::Premultiplied> premultiplied;
  };
  std::vector<Images> images(layers.size());
  // The premultiplied colour comes from 8888 pixels; for 565 layers a matching 8888 picture is made.
  std::vector<Layer> colour;
  // Multiplying by 257 spreads an 8-bit value over pixman's 16-bit channel: 160 becomes 41120
  // (0xA0A0) and 255 becomes 65535. For the default of -1 the value is meaningless, but then no
  // mask is made from it.
  const pixman_color_t opacity_colour{0, 0, 0, static_cast<uint16_t>(opacity * 257)};
  for (size_t i = 0; i < layers.size(); ++i) {
    Images& im = images[i];
    im.dst = bench::PixmanOver(layers[i].dst.get(), bench::PixmanFormat(format));
    if (kind == PixmanSource::kMask) {
      // For 8888 this is x8r8g8b8, so pixman ignores the fourth byte of each pixel, which holds
      // noise here, and takes the coverage from the mask alone.
      im.src = bench::PixmanOver(layers[i].src.get(), bench::PixmanFormat(format));
      im.mask = bench::PixmanAlpha(layers[i].src.get());
    } else {
      CDirectDrawSurface* s = layers[i].src.get();
      // Premultiplied reads four bytes per pixel, so a 565 surface cannot be handed to it
      // directly.
      if (format != kFormat8888) {
        // Same size, shape and seed (i + 1) as MakeLayers used for layer i.
        colour.emplace_back(kFormat8888, size.width, size.height, shape, i + 1);
        // The pointer stays good when the vector grows, since a Layer holds its surfaces through
        // unique_ptr and moving it does not move them. Premultiplied copies the pixels anyway.
        s = colour.back().src.get();
      }
      im.premultiplied = std::make_unique<bench::Premultiplied>(s);
      // Takes a second reference: the cleanup loop drops this one and the destructor of
      // Premultiplied drops its own. Without it the image would be released twice.
      im.src = pixman_image_ref(im.premultiplied->Image());
      // Without an opacity the mask stays null and pixman composites with the source alpha alone.
      if (opacity >= 0) im.mask = pixman_image_create_solid_fill(&opacity_colour);
    }
  }
  size_t next = 0;
  for (auto _ : state) {
    Images& im = images[next];
    next = (next + 1) % images.size();
    pixman_image_composite32(PIXMAN_OP_OVER, im.src, im.mask, im.dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
    benchmark::ClobberMemory();
  }
  for (Images& im : images) {
    pixman_image_unref(im.src);
    // The mask is null for premultiplied sources drawn without an opacity.
    if (im.mask) pixman_image_unref(im.mask);
    pixman_image_unref(im.dst);
  }
  bench::SetPixelBytes(state, Pixels(layers), graphics::BytesPerPixel(format));
}

// Blt mode 0 (plain copy) or 1 (colour key: pure green pixels skipped) of sprite-shaped layers, whose
// transparent pixels are the key.
std::vector<Layer> KeyedLayers(int format, bench::Size size) {
  std::vector<Layer> layers = bench::MakeLayers(format, size.width, size.height, AlphaShape::kSprite, size.bytes);
  // Only the source gets the key, and only after MakeLayers has shaped its alpha, because
  // KeyTransparent picks the pixels whose alpha is 0.
  for (Layer& l : layers) bench::KeyTransparent(l.src.get(), format);
  return layers;
}

void Copy(benchmark::State& state, int format, bench::Size size, int mode) {
  std::vector<Layer> layers = KeyedLayers(format, size);
  size_t next = 0;
  for (auto _ : state) {
    Layer& l = layers[next];
    next = (next + 1) % layers.size();
    l.dst->Blt(0, 0, size.width, size.height, l.src.get(), 0, 0, mode);
    benchmark::ClobberMemory();
  }
  bench::SetPixelBytes(state, Pixels(layers), graphics::BytesPerPixel(format));
}

// Uses the same keyed layers as Copy, although memcpy skips nothing, so that both sides of the
// pair move identical data.
void Memcpy(benchmark::State& state, int format, bench::Size size) {
  std::vector<Layer> layers = KeyedLayers(format, size);
  // Visible bytes of a row. Copying row by row leaves out any padding the pitch may add, and works
  // whatever the pitches of the two surfaces are.
  const size_t row = static_cast<size_t>(size.width) * graphics::BytesPerPixel(format);
  size_t next = 0;
  for (auto _ : state) {
    Layer& l = layers[next];
    next = (next + 1) % layers.size();
    for (int y = 0; y < size.height; ++y) std::memcpy(l.dst->PixelRow(y), l.src->PixelRow(y), row);
    benchmark::ClobberMemory();
  }
  bench::SetPixelBytes(state, Pixels(layers), graphics::BytesPerPixel(format));
}

// SDL_BlitSurface with a colour key between surfaces over the same pixels.
void SdlKeyed(benchmark::State& state, int format, bench::Size size) {
  std::vector<Layer> layers = KeyedLayers(format, size);
  // Everything other than 565 takes the 32-bit branch, so this function suits only the two formats
  // passed to it. SDL's RGB888 is a 32-bit pixel without alpha, so the noise in the fourth byte
  // does not turn the blit into a blend.
  const uint32_t sdl_format = format == kFormat565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
  const int depth = format == kFormat565 ? 16 : 32;
  // Has to match the value KeyTransparent stores, or SDL would copy the transparent areas instead
  // of skipping them.
  const uint32_t key = format == kFormat565 ? graphics::ColourKey(format) : 0x00FF00u;
  std::vector<std::pair<SDL_Surface*, SDL_Surface*>> surfaces;
  for (Layer& l : layers) {
    // Wraps the layer's memory without copying it, so the layers must stay alive and in place
    // until the last blit.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(l.src->PixelRow(0), size.width, size.height, depth,
                                                        l.src->Pitch(), sdl_format);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormatFrom(l.dst->PixelRow(0), size.width, size.height, depth,
                                                        l.dst->Pitch(), sdl_format);
    // The key belongs to the source surface; SDL skips source pixels equal to it and leaves the
    // destination as it was.
    SDL_SetColorKey(s, SDL_TRUE, key);
    surfaces.emplace_back(s, d);
  }
  size_t next = 0;
  for (auto _ : state) {
    auto [s, d] = surfaces[next];
    next = (next + 1) % surfaces.size();
    SDL_BlitSurface(s, nullptr, d, nullptr);
    benchmark::ClobberMemory();
  }
  for (auto [s, d] : surfaces) {
    // Frees only the SDL headers; the pixels were supplied by the caller and still belong to the
    // layers.
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
  }
  bench::SetPixelBytes(state, Pixels(layers), graphics::BytesPerPixel(format));
}

void Fill(benchmark::State& state, int format) {
  Layer l(format, bench::kHot.width, bench::kHot.height, AlphaShape::kRandom, 1);
  for (auto _ : state) {
    // The colour must stay the same as in PixmanFill, which packs 12, 34, 56 itself.
    l.dst->Fill(0, 0, bench::kHot.width, bench::kHot.height, 12, 34, 56);
    benchmark::ClobberMemory();
  }
  bench::SetPixelBytes(state, int64_t{bench::kHot.width} * bench::kHot.height, graphics::BytesPerPixel(format));
}

// pixman_fill of the same rectangle with the same pixel value.
void PixmanFill(benchmark::State& state, int format) {
  Layer l(format, bench::kHot.width, bench::kHot.height, AlphaShape::kRandom, 1);
  const int bytes = graphics::BytesPerPixel(format);
  // Packed once before the loop, as pixman_fill takes a finished pixel value rather than separate
  // channels.
  const uint32_t value = graphics::PackColour(format, 12, 34, 56);
  for (auto _ : state) {
    // pixman_fill wants its stride in 32-bit words, hence the pitch divided by 4; this needs a
    // pitch that is a multiple of 4, for 565 too. The depth is given in bits: 16 or 32.
    pixman_fill(reinterpret_cast<uint32_t*>(l.dst->PixelRow(0)), l.dst->Pitch() / 4, bytes * 8, 0, 0, bench::kHot.width,
                bench::kHot.height, value);
    benchmark::ClobberMemory();
  }
  bench::SetPixelBytes(state, int64_t{bench::kHot.width} * bench::kHot.height, bytes);
}

constexpr auto kPremul = PixmanSource::kPremultiplied;
constexpr auto kMask = PixmanSource::kMask;
constexpr auto kRandom = AlphaShape::kRandom;
constexpr auto kSprite = AlphaShape::kSprite;

// The headline alpha blit: both references, hot and from memory, random and sprite alpha.
void BM_InnerAlphaBlt8888_vs_pixman_a8mask_random_hot(benchmark::State& s) {
  Blend(s, kFormat8888, bench::kHot, kRandom, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_a8mask_random_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::kHot, kRandom, kMask);
}
// Runs the same work as the a8mask variant above; it is repeated so that each reference has its
// own measurement taken right beside it.
void BM_InnerAlphaBlt8888_vs_pixman_premul_random_hot(benchmark::State& s) {
  Blend(s, kFormat8888, bench::kHot, kRandom, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_random_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::kHot, kRandom, kPremul);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_hot(benchmark::State& s) {
  Blend(s, kFormat8888, bench::kHot, kSprite, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::kHot, kSprite, kPremul);
}
// A 1080p layer in 8888 takes 1920 * 1080 * 9 = 18662400 bytes, so the set holds 29 of them.
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_1080p_mem(benchmark::State& s) {
  Blend(s, kFormat8888, bench::k1080p, kSprite, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_1080p_mem_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::k1080p, kSprite, kPremul);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_4k_mem(benchmark::State& s) {
  Blend(s, kFormat8888, bench::k4K, kSprite, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_premul_sprite_4k_mem_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::k4K, kSprite, kPremul);
}
void BM_InnerAlphaBlt8888_vs_pixman_a8mask_sprite_4k_mem(benchmark::State& s) {
  Blend(s, kFormat8888, bench::k4K, kSprite, -1);
}
void BM_InnerAlphaBlt8888_vs_pixman_a8mask_sprite_4k_mem_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::k4K, kSprite, kMask);
}
void BM_InnerAlphaBlt8888Tables_vs_pixman_a8mask_random_hot(benchmark::State& s) {
  // The only caller that passes grouped = false; apart from that it is the same blend as the first
  // pair.
  Blend(s, kFormat8888, bench::kHot, kRandom, -1, false);
}
void BM_InnerAlphaBlt8888Tables_vs_pixman_a8mask_random_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::kHot, kRandom, kMask);
}
void BM_BitBltAlpha8888_vs_pixman_premul_solidmask_random_hot(benchmark::State& s) {
  // Opacity 160 of 255, about 63 %, on top of the alpha plane; the reference must be given the
  // same number.
  Blend(s, kFormat8888, bench::kHot, kRandom, 160);
}
void BM_BitBltAlpha8888_vs_pixman_premul_solidmask_random_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat8888, bench::kHot, kRandom, kPremul, 160);
}
// 565: pixman's premultiplied a8r8g8b8 OVER onto r5g6b5 (its fast path for 16-bit screens).
void BM_InnerAlphaBlt565_vs_pixman_premul_random_hot(benchmark::State& s) {
  Blend(s, kFormat565, bench::kHot, kRandom, -1);
}
void BM_InnerAlphaBlt565_vs_pixman_premul_random_hot_Ref(benchmark::State& s) {
  // The source here is an 8888 picture made beside each 565 layer, while the destination is the
  // 565 surface itself.
  PixmanBlend(s, kFormat565, bench::kHot, kRandom, kPremul);
}
void BM_InnerAlphaBlt565_vs_pixman_premul_sprite_hot(benchmark::State& s) {
  Blend(s, kFormat565, bench::kHot, kSprite, -1);
}
void BM_InnerAlphaBlt565_vs_pixman_premul_sprite_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat565, bench::kHot, kSprite, kPremul);
}
void BM_BitBltAlpha565_vs_pixman_premul_solidmask_random_hot(benchmark::State& s) {
  Blend(s, kFormat565, bench::kHot, kRandom, 160);
}
void BM_BitBltAlpha565_vs_pixman_premul_solidmask_random_hot_Ref(benchmark::State& s) {
  PixmanBlend(s, kFormat565, bench::kHot, kRandom, kPremul, 160);
}
// Copies.
void BM_Blt0_8888_vs_memcpy_hot(benchmark::State& s) { Copy(s, kFormat8888, bench::kHot, 0); }
void BM_Blt0_8888_vs_memcpy_hot_Ref(benchmark::State& s) { Memcpy(s, kFormat8888, bench::kHot); }
// Mode 1 skips the key pixels, and the reference has to skip them too, hence SdlKeyed rather than
// Memcpy.
void BM_Blt1_8888_vs_sdl_colorkey_sprite_hot(benchmark::State& s) { Copy(s, kFormat8888, bench::kHot, 1); }
void BM_Blt1_8888_vs_sdl_colorkey_sprite_hot_Ref(benchmark::State& s) { SdlKeyed(s, kFormat8888, bench::kHot); }
void BM_Blt1_8888_vs_sdl_colorkey_sprite_1080p_mem(benchmark::State& s) { Copy(s, kFormat8888, bench::k1080p, 1); }
void BM_Blt1_8888_vs_sdl_colorkey_sprite_1080p_mem_Ref(benchmark::State& s) { SdlKeyed(s, kFormat8888, bench::k1080p); }
void BM_Blt0_565_vs_memcpy_hot(benchmark::State& s) { Copy(s, kFormat565, bench::kHot, 0); }
void BM_Blt0_565_vs_memcpy_hot_Ref(benchmark::State& s) { Memcpy(s, kFormat565, bench::kHot); }
void BM_Blt1_565_vs_sdl_colorkey_sprite_hot(benchmark::State& s) { Copy(s, kFormat565, bench::kHot, 1); }
void BM_Blt1_565_vs_sdl_colorkey_sprite_hot_Ref(benchmark::State& s) { SdlKeyed(s, kFormat565, bench::kHot); }
// Fills.
void BM_Fill8888_vs_pixman_fill_hot(benchmark::State& s) { Fill(s, kFormat8888); }
void BM_Fill8888_vs_pixman_fill_hot_Ref(benchmark::State& s) { PixmanFill(s, kFormat8888); }
void BM_Fill565_vs_pixman_fill_hot(benchmark::State& s) { Fill(s, kFormat565); }
void BM_Fill565_vs_pixman_fill_hot_Ref(benchmark::State& s) { PixmanFill(s, kFormat565); }

}  // namespace

// The macro pastes the name into BM_<name> and BM_<name>_Ref, so both functions must exist under
// exactly these names. A pair defined above but not listed here would never run.
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_a8mask_random_hot);
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_premul_random_hot);
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_premul_sprite_hot);
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_premul_sprite_1080p_mem);
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_premul_sprite_4k_mem);
FERRO_PAIR(InnerAlphaBlt8888_vs_pixman_a8mask_sprite_4k_mem);
FERRO_PAIR(InnerAlphaBlt8888Tables_vs_pixman_a8mask_random_hot);
FERRO_PAIR(BitBltAlpha8888_vs_pixman_premul_solidmask_random_hot);
FERRO_PAIR(InnerAlphaBlt565_vs_pixman_premul_random_hot);
FERRO_PAIR(InnerAlphaBlt565_vs_pixman_premul_sprite_hot);
FERRO_PAIR(BitBltAlpha565_vs_pixman_premul_solidmask_random_hot);
FERRO_PAIR(Blt0_8888_vs_memcpy_hot);
FERRO_PAIR(Blt1_8888_vs_sdl_colorkey_sprite_hot);
FERRO_PAIR(Blt1_8888_vs_sdl_colorkey_sprite_1080p_mem);
FERRO_PAIR(Blt0_565_vs_memcpy_hot);
FERRO_PAIR(Blt1_565_vs_sdl_colorkey_sprite_hot);
FERRO_PAIR(Fill8888_vs_pixman_fill_hot);
FERRO_PAIR(Fill565_vs_pixman_fill_hot);
