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
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> frame;
  uint64_t presents = 0;
  bool open = false;
};

Presenter::Presenter() : impl_(std::make_unique<Impl>()) {}
Presenter::~Presenter() { Close(); }

bool Presenter::Open(WindowHandle window, int width, int height) {
  Close();
  Impl& p = *impl_;
  p.window = window;
  p.width = width;
  p.height = height;
  p.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  if (SDL_Window* w = SdlWindowOf(window)) {
    p.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!p.renderer) p.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!p.renderer) return false;
    SDL_RenderSetLogicalSize(p.renderer, width, height);
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!p.texture) {
      SDL_DestroyRenderer(p.renderer);
      p.renderer = nullptr;
      return false;
    }
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  }
  p.open = true;
  return true;
}

void Presenter::Close() {
  Impl& p = *impl_;
  if (p.texture) SDL_DestroyTexture(p.texture);
  if (p.renderer) SDL_DestroyRenderer(p.renderer);
  p.texture = nullptr;
  p.renderer = nullptr;
  p.open = false;
}

bool Presenter::IsOpen() const { return impl_->open; }

void Presenter::Present(const uint8_t* pixels, int pitch, const Rect& dirty_in) {
  Impl& p = *impl_;
  if (!p.open) return;
  Rect d{std::max(0, dirty_in.left), std::max(0, dirty_in.top), std::min(p.width, dirty_in.right),
         std::min(p.height, dirty_in.bottom)};
  if (!d.Empty()) {
    for (int y = d.top; y < d.bottom; ++y)
      std::memcpy(&p.frame[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(d.left)],
                  pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(d.left) * 4,
                  static_cast<size_t>(d.Width()) * 4);
    if (p.texture) {
      SDL_Rect r{d.left, d.top, d.Width(), d.Height()};
      SDL_UpdateTexture(p.texture, &r, &p.frame[static_cast<size_t>(d.top) * static_cast<size_t>(p.width) +
                                                static_cast<size_t>(d.left)],
                        p.width * 4);
    }
  }
  if (p.renderer) {
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
    SDL_RenderPresent(p.renderer);
  }
  ++p.presents;
}

int Presenter::Width() const { return impl_->width; }
int Presenter::Height() const { return impl_->height; }
const std::vector<uint32_t>& Presenter::LastFrame() const { return impl_->frame; }
uint64_t Presenter::PresentCount() const { return impl_->presents; }

}  // namespace platform
