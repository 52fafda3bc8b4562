// The SDL presenter backend: the frame's copy is a streaming texture, scaled by SDL_Renderer into the
// window (1:1 at the frame's size) or, in the desktop's full-screen mode, letterboxed onto the screen.

#include <SDL.h>

#include <memory>

#include "platform/presenter_backend.h"
#include "platform/sdl/window_sdl.h"

namespace platform {
namespace {

// Renderer and texture depend on the window, so the presenter registers as a user of it and is
// told through WindowGoing to free them in time. Closing and losing the window both end in
// Release.
class SdlPresenter final : public PresenterBackend, public SdlWindowUser {
 public:
  ~SdlPresenter() { Close(); }

  bool Open(WindowHandle window, int width, int height) override {
    SDL_Window* w = SdlWindowOf(window);
    if (!w) return false;
    window_ = window;
    width_ = width;
    height_ = height;
    // SDL reads this hint when a texture is created, so it has to be set before MakeTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    // Without an accelerated renderer the software one is tried before giving up.
    if (!renderer_) renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_ || !MakeTexture()) {
      Close();
      return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    AddWindowUser(window_, this);
    return true;
  }

  void Close() override {
    // After WindowGoing the handle is null, so a later Close or the destructor no longer refers to
    // the window.
    if (window_) RemoveWindowUser(window_, this);
    Release();
  }

  void WindowGoing() override { Release(); }

  void Upload(const Rect& area, const uint32_t* pixels, int pitch) override {
    if (!texture_) return;
    SDL_Rect r{area.left, area.top, area.Width(), area.Height()};
    SDL_UpdateTexture(texture_, &r, pixels, pitch);
  }

  void Present(int visible_width, int height) override {
    if (!renderer_) return;
    // The logical size is what makes SDL letterbox, and is set only when it changes. SetFullscreen
    // zeroes the remembered values to force it again.
    if (visible_width != logical_width_ || height != logical_height_) {
      SDL_RenderSetLogicalSize(renderer_, visible_width, height);
      logical_width_ = visible_width;
      logical_height_ = height;
    }
    SDL_Rect visible{0, 0, visible_width, height};
    SDL_RenderClear(renderer_);
    // The null target means the whole logical area; the bars around it keep the black that
    // SDL_RenderClear painted.
    SDL_RenderCopy(renderer_, texture_, &visible, nullptr);
    SDL_RenderPresent(renderer_);
  }

  bool SetFullscreen(bool on) override {
    SDL_Window* w = renderer_ ? SdlWindowOf(window_) : nullptr;
    // With no window there is nothing to switch, and this counts as success.
    if (!w) return true;
    if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    // The scaling follows the window's new size.
    logical_width_ = logical_height_ = 0;
    return true;
  }

  int TakeLost() override {
    if (!renderer_) return 0;
    int reset = TakeRenderReset();
    // A device reset takes the texture with it, so a new one is made; its content is undefined
    // until the presenter uploads the whole frame.
    if (reset == 2) MakeTexture();
    return reset;
  }

 private:
  bool MakeTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    // This format is a 32-bit value with red above green above blue, which on a little-endian
    // machine lies in memory as B, G, R, X, like the frame.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    return texture_ != nullptr;
  }

  // Everything made on the window, while the window still exists.
  void Release() {
    // The texture goes first, because destroying the renderer would free its textures as well and
    // leave this pointer dangling.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  WindowHandle window_ = nullptr;
  int width_ = 0, height_ = 0;
  int logical_width_ = 0, logical_height_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<PresenterBackend> NewSdlPresenter() { return std::make_unique<SdlPresenter>(); }

}  // namespace platform
