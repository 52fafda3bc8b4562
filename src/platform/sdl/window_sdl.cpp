// The SDL window backend: each window is an SDL window; SDL's events become window messages.

#include "platform/sdl/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/sdl/gamepad_sdl.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sjis.h"
#include "platform/window.h"

namespace platform {
namespace {

// The smallest window the player can drag the game's window to.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

struct Entry {
  WindowHandle window;
  SDL_Window* sdl;
  uint32_t id;
  std::vector<SdlWindowUser*> users;
  int picture_width = 0, picture_height = 0;  // the picture shown in the window; 0: none
  ScaleFilter filter = ScaleFilter::kLinear;
};

class SdlWindowBackend final : public WindowBackend {
 public:
  bool Start(std::string* error) override {
    if (started_) return true;
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // The close box arrives as a window event of its own; SDL_QUIT then only means a signal or the end of
    // the session, which ends the game without asking.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // In a Wayland session the game is a Wayland client of its own rather than an X11 client of the
    // session's XWayland; X11 stays the fallback, and SDL_VIDEODRIVER in the environment still decides.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *error = SDL_GetError();
      return false;
    }
    // Gamepads are welcome but not needed: without the game-controller layer the game plays on.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = true;
    return true;
  }

  void Stop() override {
    if (!started_) return;
    if (arrow_) SDL_FreeCursor(arrow_);
    arrow_ = nullptr;
    pads_.CloseAll();
    SDL_Quit();
    started_ = false;
    render_reset_ = 0;
  }

  bool Attach(WindowHandle window, std::string_view title_sjis, int x, int y, int width, int height,
              std::string* error) override {
    if (!started_) {
      *error = "the SDL backend was not started";
      return false;
    }
    std::string title = SjisToUtf8(title_sjis);
    // Any size the player likes: the picture is scaled to fit (presenter_fit.h), drawn at the desktop's
    // own pixel density.
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, width, height,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl) {
      *error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(sdl, kMinimumWidth, kMinimumHeight);
    entries_.push_back(Entry{window, sdl, SDL_GetWindowID(sdl), {}});
    return true;
  }

  void Detach(WindowHandle window) override {
    Entry* e = Find(window);
    if (!e) return;
    // What was made on the window goes first; a user may remove itself while being told.
    std::vector<SdlWindowUser*> users = e->users;
    for (SdlWindowUser* user : users) user->WindowGoing();
    // Looked up again because WindowGoing runs foreign code, and any change to entries_ may move
    // the entries in memory.
    e = Find(window);
    SDL_DestroyWindow(e->sdl);
    std::erase_if(entries_, [window](const Entry& x) { return x.window == window; });
  }

  void SetTitle(WindowHandle window, std::string_view title_sjis) override {
    if (SDL_Window* w = SdlOf(window)) SDL_SetWindowTitle(w, SjisToUtf8(title_sjis).c_str());
  }
  void SetClientSize(WindowHandle window, int width, int height) override {
    if (SDL_Window* w = SdlOf(window)) SDL_SetWindowSize(w, width, height);
  }
  // On false the outputs are untouched; GetWindowPosition then goes on with the position it last
  // knew.
  bool GetPosition(WindowHandle window, int* x, int* y) override {
    SDL_Window* w = SdlOf(window);
    if (!w) return false;
    SDL_GetWindowPosition(w, x, y);
    return true;
  }
  void SetPosition(WindowHandle window, int x, int y) override {
    if (SDL_Window* w = SdlOf(window)) SDL_SetWindowPosition(w, x, y);
  }
  void Show(WindowHandle window, int command) override {
    SDL_Window* w = SdlOf(window);
    if (!w) return;
    switch (command) {
      case SW_HIDE: SDL_HideWindow(w); break;
      case SW_MINIMIZE: SDL_MinimizeWindow(w); break;
      case SW_RESTORE: SDL_RestoreWindow(w); break;
      // Any other command shows the window and also brings it to the front.
      default:
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);
        break;
    }
  }
  // Reports the first display. When the size cannot be had the outputs are left as they were, so
  // the caller must set them beforehand.
  void GetScreenSize(int* width, int* height) override {
    SDL_DisplayMode mode;
    if (started_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      *width = mode.w;
      *height = mode.h;
    }
  }
  void CaptureMouse(bool on) override {
    if (started_) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }
  void SetArrowCursor() override {
    if (!started_) return;
    if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrow_) SDL_SetCursor(arrow_);
  }

  void PumpEvents() override {
    if (!started_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // A pad's buttons and sticks go to the game's main window, the first one made.
      if (pads_.Handle(e, MainWindow(), SDL_GetTicks())) continue;
      NoteResize(e);
      SdlEventContext context = Context();
      render_reset_ = std::max(render_reset_, static_cast<int>(TranslateSdlEvent(e, context)));
    }
    pads_.Tick(MainWindow(), SDL_GetTicks());
  }
  void WaitForEvents(uint32_t ms) override {
    if (started_) SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
  }

  SDL_Window* SdlOf(WindowHandle window) {
    Entry* e = Find(window);
    return e ? e->sdl : nullptr;
  }
  // The pointer refers into entries_ and holds only until a window is attached or detached.
  Entry* Find(WindowHandle window) {
    for (Entry& e : entries_)
      if (e.window == window) return &e;
    return nullptr;
  }
  // Reading clears the value, so one reset is reported to one caller only.
  int TakeReset() {
    int reset = render_reset_;
    render_reset_ = 0;
    return reset;
  }

 private:
  WindowHandle MainWindow() const { return entries_.empty() ? nullptr : entries_.front().window; }

  // A window the player resized keeps its new size as its client size (the picture is scaled into it), so
  // that centring it places it right; full screen leaves the size of the window as it was.
  void NoteResize(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return;
    for (const Entry& entry : entries_)
      if (entry.id == e.window.windowID && (SDL_GetWindowFlags(entry.sdl) & SDL_WINDOW_FULLSCREEN) == 0)
        NoteClientSize(entry.window, e.window.data1, e.window.data2);
  }

  SdlEventContext Context() {
    SdlEventContext c;
    for (const Entry& e : entries_) {
      c.windows.emplace_back(e.id, e.window);
      if (e.picture_width <= 0) continue;
      int ww = 0, wh = 0, dw = 0, dh = 0;
      SDL_GetWindowSize(e.sdl, &ww, &wh);
      SDL_GetWindowSizeInPixels(e.sdl, &dw, &dh);
      c.pointer_maps.emplace_back(e.id, MakePointMapping(ww, wh, dw, dh, e.picture_width, e.picture_height, e.filter));
    }
    int mx = 0, my = 0;
    c.mouse_buttons = SDL_GetMouseState(&mx, &my);
    c.modifiers = static_cast<uint16_t>(SDL_GetModState());
    int wx = 0, wy = 0;
    if (SDL_Window* focus = SDL_GetMouseFocus()) SDL_GetWindowPosition(focus, &wx, &wy);
    c.mouse_screen_x = wx + mx;
    c.mouse_screen_y = wy + my;
    GetScreenSize(&c.screen_width, &c.screen_height);
    return c;
  }

  bool started_ = false;
  std::vector<Entry> entries_;
  SDL_Cursor* arrow_ = nullptr;
  int render_reset_ = 0;
  SdlPads pads_;
};

SdlWindowBackend& Windows() {
  static SdlWindowBackend backend;
  return backend;
}

}  // namespace

WindowBackend& SdlWindows() { return Windows(); }
SDL_Window* SdlWindowOf(WindowHandle window) { return Windows().SdlOf(window); }
int TakeRenderReset() { return Windows().TakeReset(); }

void SetWindowPicture(WindowHandle window, int width, int height, ScaleFilter filter) {
  if (Entry* e = Windows().Find(window)) {
    e->picture_width = width;
    e->picture_height = height;
    e->filter = filter;
  }
}

void AddWindowUser(WindowHandle window, SdlWindowUser* user) {
  if (Entry* e = Windows().Find(window)) e->users.push_back(user);
}

// Removing a user that is not listed, or from a window already detached, does nothing, so a user
// may call this after WindowGoing.
void RemoveWindowUser(WindowHandle window, SdlWindowUser* user) {
  if (Entry* e = Windows().Find(window)) std::erase(e->users, user);
}

}  // namespace platform
