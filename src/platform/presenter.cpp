#include "platform/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl_window.h"
#include "platform/window.h"

namespace platform {

struct Presenter::Impl {
  WindowHandle window = nullptr;
  int width = 0, height = 0;
  int visible_width = 0;
  bool fullscreen = false;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> frame;
  Rect pending;  // frame area not yet uploaded to the texture
  bool lost = false;
  uint64_t presents = 0;
  bool open = false;

  void AddPending(const Rect& r) {
    if (r.Empty()) return;
    if (pending.Empty()) {
      pending = r;
      return;
    }
    pending = {std::min(pending.left, r.left), std::min(pending.top, r.top), std::max(pending.right, r.right),
               std::max(pending.bottom, r.bottom)};
  }

  Rect Clip(const Rect& r) const {
    return {std::max(0, r.left), std::max(0, r.top), std::min(width, r.right), std::min(height, r.bottom)};
  }

  bool MakeTexture() {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    pending = {0, 0, width, height};
    return texture != nullptr;
  }

  void ApplyLogicalSize() {
    if (renderer) SDL_RenderSetLogicalSize(renderer, visible_width, height);
  }
};

Presenter::Presenter() : impl_(std::make_unique<Impl>()) {}
Presenter::~Presenter() { Close(); }

bool Presenter::Open(WindowHandle window, int width, int height) {
  Close();
  Impl& p = *impl_;
  if (width <= 0 || height <= 0) return false;
  p.window = window;
  p.width = width;
  p.height = height;
  p.visible_width = width;
  p.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  if (SDL_Window* w = SdlWindowOf(window)) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    p.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!p.renderer) p.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!p.renderer) return false;
    if (!p.MakeTexture()) {
      SDL_DestroyRenderer(p.renderer);
      p.renderer = nullptr;
      return false;
    }
    p.ApplyLogicalSize();
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  }
  p.open = true;
  return true;
}

void Presenter::Close() {
  Impl& p = *impl_;
  if (p.fullscreen) SetFullscreen(false);
  if (p.texture) SDL_DestroyTexture(p.texture);
  if (p.renderer) SDL_DestroyRenderer(p.renderer);
  p.texture = nullptr;
  p.renderer = nullptr;
  p.open = false;
}

bool Presenter::IsOpen() const { return impl_->open; }

void Presenter::Update(const uint8_t* pixels, int pitch, const Rect& source, int dest_x, int dest_y) {
  Impl& p = *impl_;
  if (!p.open) return;
  Rect dest = p.Clip({dest_x, dest_y, dest_x + source.Width(), dest_y + source.Height()});
  if (dest.Empty()) return;
  int sx = source.left + (dest.left - dest_x);
  int sy = source.top + (dest.top - dest_y);
  size_t bytes = static_cast<size_t>(dest.Width()) * 4;
  for (int y = 0; y < dest.Height(); ++y)
    std::memcpy(
        &p.frame[static_cast<size_t>(dest.top + y) * static_cast<size_t>(p.width) + static_cast<size_t>(dest.left)],
        pixels + static_cast<ptrdiff_t>(sy + y) * pitch + static_cast<ptrdiff_t>(sx) * 4, bytes);
  p.AddPending(dest);
}

void Presenter::FillBlack(const Rect& area) {
  Impl& p = *impl_;
  Rect r = p.Clip(area);
  if (r.Empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = &p.frame[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
    std::fill(row + r.left, row + r.right, 0u);
  }
  p.AddPending(r);
}

void Presenter::Show() {
  Impl& p = *impl_;
  if (!p.open) return;
  if (p.renderer) {
    if (!p.pending.Empty() && p.texture) {
      SDL_Rect r{p.pending.left, p.pending.top, p.pending.Width(), p.pending.Height()};
      SDL_UpdateTexture(p.texture, &r,
                        &p.frame[static_cast<size_t>(p.pending.top) * static_cast<size_t>(p.width) +
                                 static_cast<size_t>(p.pending.left)],
                        p.width * 4);
    }
    SDL_Rect visible{0, 0, p.visible_width, p.height};
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, &visible, nullptr);
    SDL_RenderPresent(p.renderer);
  }
  p.pending = {};
  ++p.presents;
}

void Presenter::SetVisibleWidth(int width) {
  Impl& p = *impl_;
  p.visible_width = std::clamp(width, 1, std::max(1, p.width));
  p.ApplyLogicalSize();
}

int Presenter::VisibleWidth() const { return impl_->visible_width; }

bool Presenter::SetFullscreen(bool on) {
  Impl& p = *impl_;
  p.fullscreen = on;
  if (SDL_Window* w = SdlWindowOf(p.window)) {
    if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    p.ApplyLogicalSize();
  }
  return true;
}

bool Presenter::IsFullscreen() const { return impl_->fullscreen; }

bool Presenter::ConsumeLost() {
  Impl& p = *impl_;
  if (p.renderer) {
    // The window module notes SDL's reset events as it takes events in.
    int reset = TakeRenderReset();
    if (reset) p.lost = true;
    if (reset == 2) p.MakeTexture();
  }
  if (!p.lost) return false;
  p.lost = false;
  p.pending = {0, 0, p.width, p.height};
  return true;
}

void Presenter::Invalidate() { impl_->pending = {0, 0, impl_->width, impl_->height}; }

int Presenter::Width() const { return impl_->width; }
int Presenter::Height() const { return impl_->height; }
const std::vector<uint32_t>& Presenter::LastFrame() const { return impl_->frame; }

std::vector<uint32_t> Presenter::VisibleFrame() const {
  const Impl& p = *impl_;
  std::vector<uint32_t> out(static_cast<size_t>(p.visible_width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(p.visible_width)],
                &p.frame[static_cast<size_t>(y) * static_cast<size_t>(p.width)],
                static_cast<size_t>(p.visible_width) * 4);
  return out;
}

uint64_t Presenter::PresentCount() const { return impl_->presents; }

}  // namespace platform
