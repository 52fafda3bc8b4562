// The SDL presenter backend: the frame's copy is a streaming texture, drawn by SDL_Renderer into the
// window or, in the desktop's full-screen mode, onto the screen: 1:1 in a window of the frame's size,
// otherwise scaled to fit with its aspect kept and black beside it (presenter_fit.h), into the drawable's
// own pixels so that a hi-DPI desktop gets a sharp picture. The filter is the player's display setting.

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/presenter_backend.h"
#include "platform/presenter_fit.h"
#include "platform/sdl/window_sdl.h"
#include "platform/settings_store.h"

namespace platform {
namespace {

class SdlPresenter final : public PresenterBackend, public SdlWindowUser {
 public:
  ~SdlPresenter() { Close(); }

  bool Open(WindowHandle window, int width, int height) override {
    SDL_Window* w = SdlWindowOf(window);
    if (!w) return false;
    window_ = window;
    picture_width_ = picture_height_ = 0;
    width_ = width;
    height_ = height;
    std::string problem;
    filter_ = ReadScaleFilter(&problem);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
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
    if (window_) {
      SetWindowPicture(window_, 0, 0, filter_);
      RemoveWindowUser(window_, this);
    }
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
    if (visible_width != picture_width_ || height != picture_height_) {
      // Pointer positions are reported in the pixels of what is shown.
      SetWindowPicture(window_, visible_width, height, filter_);
      picture_width_ = visible_width;
      picture_height_ = height;
    }
    int dw = 0, dh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) return;
    PictureFit fit = FitPicture(visible_width, height, dw, dh, filter_);
    if (fit.smooth != smooth_) {
      SDL_SetTextureScaleMode(texture_, fit.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      smooth_ = fit.smooth;
    }
    SDL_Rect visible{0, 0, visible_width, height};
    SDL_Rect place{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, &visible, &place);
    SDL_RenderPresent(renderer_);
  }

  bool SetFullscreen(bool on) override {
    SDL_Window* w = renderer_ ? SdlWindowOf(window_) : nullptr;
    if (!w) return true;
    // The picture is fitted to the window's size at every present.
    return SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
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
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!texture_) return false;
    SDL_SetTextureScaleMode(texture_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return true;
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
  int picture_width_ = 0, picture_height_ = 0;  // what the window was last told it shows
  ScaleFilter filter_ = ScaleFilter::kLinear;
  bool smooth_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<PresenterBackend> NewSdlPresenter() { return std::make_unique<SdlPresenter>(); }

}  // namespace platform
