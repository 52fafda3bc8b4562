#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/sdl_window.h"
#include "platform/sjis.h"

namespace platform {

struct NativeWindow {
  std::string class_name;
  std::string title;  // Shift-JIS
  uint32_t class_style = 0;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  WindowProc proc = nullptr;
  std::map<std::string, void*, std::less<>> props;
  SDL_Window* sdl = nullptr;
  uint32_t sdl_id = 0;
};

namespace {

// Screen size the headless backend reports.
constexpr int kHeadlessScreenWidth = 1920;
constexpr int kHeadlessScreenHeight = 1080;

struct State {
  Backend backend = Backend::Headless;
  bool sdl_started = false;
  std::string last_error;
  std::vector<std::unique_ptr<NativeWindow>> windows;
  WindowHandle capture = nullptr;
  int render_reset = 0;

  std::mutex queue_lock;
  std::deque<Msg> queue;
  bool quit_pending = false;
  int quit_code = 0;
};

State& S() {
  static State state;
  return state;
}

bool InRange(uint32_t message, uint32_t first, uint32_t last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

WindowHandle FindBySdlId(uint32_t id) {
  for (auto& w : S().windows)
    if (w->sdl_id == id) return w.get();
  return nullptr;
}

// Virtual key of an SDL key, 0 for keys the game has no name for.
uint32_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
  }
}

WPARAM MouseKeyState() {
  WPARAM flags = 0;
  uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  SDL_Keymod mods = SDL_GetModState();
  if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
  if (mods & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

void PostUnlocked(const Msg& msg) {
  State& s = S();
  // Mouse moves are a state, not a history: a newer one replaces a waiting one.
  if (msg.message == WM_MOUSEMOVE && !s.queue.empty() && s.queue.back().message == WM_MOUSEMOVE &&
      s.queue.back().window == msg.window) {
    s.queue.back() = msg;
    return;
  }
  s.queue.push_back(msg);
}

void TranslateSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: {
      // The last window was closed from outside (window manager, session end): the close box.
      for (auto& w : S().windows) PostMessage(w.get(), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    }
    case SDL_WINDOWEVENT: {
      WindowHandle w = FindBySdlId(e.window.windowID);
      if (!w) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: PostMessage(w, WM_ACTIVATEAPP, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: PostMessage(w, WM_ACTIVATEAPP, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: PostMessage(w, WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_MOVED:
          w->x = e.window.data1;
          w->y = e.window.data2;
          break;
        default: break;
      }
      break;
    }
    case SDL_DISPLAYEVENT:
      // A monitor came, went or turned: the desktop changed under the game.
      if (e.display.event == SDL_DISPLAYEVENT_CONNECTED || e.display.event == SDL_DISPLAYEVENT_DISCONNECTED ||
          e.display.event == SDL_DISPLAYEVENT_ORIENTATION) {
        int w = 0, h = 0;
        GetScreenSize(&w, &h);
        for (auto& window : S().windows) PostMessage(window.get(), WM_DISPLAYCHANGE, 32, MakeLParam(w, h));
      }
      break;
    case SDL_RENDER_TARGETS_RESET: S().render_reset = std::max(S().render_reset, 1); break;
    case SDL_RENDER_DEVICE_RESET: S().render_reset = 2; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowHandle w = FindBySdlId(e.key.windowID);
      uint32_t vk = VirtualKey(e.key.keysym.sym);
      if (!w || vk == 0) break;
      bool down = e.type == SDL_KEYDOWN;
      // With Alt held (or for Alt itself) keys arrive as system keys, as the game's window expects.
      bool sys = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
      uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      uint32_t lp = 1u | (static_cast<uint32_t>(e.key.keysym.scancode & 0xFF) << 16);
      if (!down)
        lp |= 0xC0000000u;
      else if (e.key.repeat)
        lp |= 0x40000000u;
      PostMessage(w, message, vk, static_cast<LPARAM>(static_cast<int32_t>(lp)));
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowHandle w = FindBySdlId(e.motion.windowID);
      if (w) PostMessage(w, WM_MOUSEMOVE, MouseKeyState(), MakeLParam(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      WindowHandle w = FindBySdlId(e.button.windowID);
      if (!w) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool dbl = down && e.button.clicks >= 2 && (e.button.clicks % 2) == 0 && (w->class_style & CS_DBLCLKS);
      uint32_t base;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
        case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
        case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
        default: return;
      }
      uint32_t message = base + (down ? (dbl ? 2u : 0u) : 1u);
      PostMessage(w, message, MouseKeyState(), MakeLParam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      WindowHandle w = FindBySdlId(e.wheel.windowID);
      if (!w || e.wheel.y == 0) break;
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      // The wheel message carries screen coordinates.
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      PostMessage(w, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseKeyState()), y * WHEEL_DELTA),
                  MakeLParam(w->x + mx, w->y + my));
      break;
    }
    default: break;
  }
}

void PumpEvents() {
  if (S().backend != Backend::Sdl || !S().sdl_started) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

}  // namespace

SDL_Window* SdlWindowOf(WindowHandle window) { return window ? window->sdl : nullptr; }

int TakeRenderReset() {
  int reset = S().render_reset;
  S().render_reset = 0;
  return reset;
}

bool InitBackend(Backend backend) {
  State& s = S();
  s.backend = backend;
  if (backend == Backend::Headless) return true;
  if (s.sdl_started) return true;
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    s.last_error = SDL_GetError();
    return false;
  }
  s.sdl_started = true;
  return true;
}

void ShutdownBackend() {
  State& s = S();
  while (!s.windows.empty()) DestroyWindow(s.windows.back().get());
  {
    std::lock_guard<std::mutex> lock(s.queue_lock);
    s.queue.clear();
    s.quit_pending = false;
  }
  if (s.sdl_started) {
    SDL_Quit();
    s.sdl_started = false;
  }
}

Backend CurrentBackend() { return S().backend; }
const std::string& LastError() { return S().last_error; }

WindowHandle CreateWindow(const WindowCreateParams& params) {
  State& s = S();
  auto owned = std::make_unique<NativeWindow>();
  NativeWindow* w = owned.get();
  w->class_name = std::string(params.class_name);
  w->title = std::string(params.title);
  w->class_style = params.class_style;
  w->style = params.style;
  w->x = params.x;
  w->y = params.y;
  w->width = params.width;
  w->height = params.height;
  w->proc = params.proc;
  if (s.backend == Backend::Sdl) {
    if (!s.sdl_started) {
      s.last_error = "the SDL backend was not started";
      return nullptr;
    }
    std::string title = SjisToUtf8(w->title);
    w->sdl = SDL_CreateWindow(title.c_str(), params.x, params.y, params.width, params.height, SDL_WINDOW_HIDDEN);
    if (!w->sdl) {
      s.last_error = SDL_GetError();
      return nullptr;
    }
    w->sdl_id = SDL_GetWindowID(w->sdl);
  }
  s.windows.push_back(std::move(owned));

  CreateStruct cs{params.create_params, params.x, params.y, params.width, params.height, params.style};
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  if (SendMessage(w, WM_NCCREATE, 0, lp) == 0 || SendMessage(w, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(w);
    s.last_error = "the window procedure refused the creation";
    return nullptr;
  }
  return w;
}

void DestroyWindow(WindowHandle window) {
  State& s = S();
  if (!IsWindow(window)) return;
  SendMessage(window, WM_DESTROY, 0, 0);
  SendMessage(window, WM_NCDESTROY, 0, 0);
  if (s.capture == window) ReleaseCapture();
  {
    std::lock_guard<std::mutex> lock(s.queue_lock);
    std::erase_if(s.queue, [window](const Msg& m) { return m.window == window; });
  }
  if (window->sdl) SDL_DestroyWindow(window->sdl);
  std::erase_if(s.windows, [window](const std::unique_ptr<NativeWindow>& w) { return w.get() == window; });
}

bool IsWindow(WindowHandle window) {
  if (!window) return false;
  for (auto& w : S().windows)
    if (w.get() == window) return true;
  return false;
}

bool SetWindowText(WindowHandle window, std::string_view title_sjis) {
  if (!IsWindow(window)) return false;
  window->title = std::string(title_sjis);
  if (window->sdl) SDL_SetWindowTitle(window->sdl, SjisToUtf8(window->title).c_str());
  return true;
}

std::string GetWindowText(WindowHandle window) { return IsWindow(window) ? window->title : std::string(); }

void GetClientSize(WindowHandle window, int* width, int* height) {
  int w = 0, h = 0;
  if (IsWindow(window)) {
    w = window->width;
    h = window->height;
  }
  if (width) *width = w;
  if (height) *height = h;
}

void SetClientSize(WindowHandle window, int width, int height) {
  if (!IsWindow(window)) return;
  window->width = width;
  window->height = height;
  if (window->sdl) SDL_SetWindowSize(window->sdl, width, height);
}

void GetWindowPosition(WindowHandle window, int* x, int* y) {
  int px = 0, py = 0;
  if (IsWindow(window)) {
    if (window->sdl) SDL_GetWindowPosition(window->sdl, &window->x, &window->y);
    px = window->x;
    py = window->y;
  }
  if (x) *x = px;
  if (y) *y = py;
}

void SetWindowPosition(WindowHandle window, int x, int y) {
  if (!IsWindow(window)) return;
  window->x = x;
  window->y = y;
  if (window->sdl) SDL_SetWindowPosition(window->sdl, x, y);
}

void GetScreenSize(int* width, int* height) {
  int w = kHeadlessScreenWidth, h = kHeadlessScreenHeight;
  SDL_DisplayMode mode;
  if (S().backend == Backend::Sdl && S().sdl_started && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    w = mode.w;
    h = mode.h;
  }
  if (width) *width = w;
  if (height) *height = h;
}

void ShowWindow(WindowHandle window, int command) {
  if (!IsWindow(window)) return;
  window->visible = command != SW_HIDE && command != SW_MINIMIZE;
  if (!window->sdl) return;
  switch (command) {
    case SW_HIDE: SDL_HideWindow(window->sdl); break;
    case SW_MINIMIZE: SDL_MinimizeWindow(window->sdl); break;
    case SW_RESTORE: SDL_RestoreWindow(window->sdl); break;
    default:
      SDL_ShowWindow(window->sdl);
      SDL_RaiseWindow(window->sdl);
      break;
  }
}

bool IsWindowVisible(WindowHandle window) { return IsWindow(window) && window->visible; }

void SetProp(WindowHandle window, std::string_view name, void* value) {
  if (IsWindow(window)) window->props[std::string(name)] = value;
}

void* GetProp(WindowHandle window, std::string_view name) {
  if (!IsWindow(window)) return nullptr;
  auto it = window->props.find(name);
  return it == window->props.end() ? nullptr : it->second;
}

void RemoveProp(WindowHandle window, std::string_view name) {
  if (!IsWindow(window)) return;
  auto it = window->props.find(name);
  if (it != window->props.end()) window->props.erase(it);
}

void SetCapture(WindowHandle window) {
  S().capture = window;
  if (window && window->sdl) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
  WindowHandle previous = S().capture;
  S().capture = nullptr;
  if (previous && previous->sdl) SDL_CaptureMouse(SDL_FALSE);
}

WindowHandle GetCapture() { return S().capture; }

LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(window) || !window->proc) return 0;
  return window->proc(window, message, wparam, lparam);
}

bool PostMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  PostUnlocked(Msg{window, message, wparam, lparam});
  return true;
}

void PostQuitMessage(int exit_code) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  s.quit_pending = true;
  s.quit_code = exit_code;
}

bool PeekMessage(Msg* msg, WindowHandle window, uint32_t first, uint32_t last, bool remove) {
  PumpEvents();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if ((window && it->window != window) || !InRange(it->message, first, last)) continue;
    if (msg) *msg = *it;
    if (remove) s.queue.erase(it);
    return true;
  }
  if (s.quit_pending && InRange(WM_QUIT, first, last)) {
    if (msg) *msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0};
    if (remove) s.quit_pending = false;
    return true;
  }
  return false;
}

bool GetMessage(Msg* msg) {
  Msg local;
  Msg* out = msg ? msg : &local;
  while (!PeekMessage(out, nullptr, 0, 0, true)) {
    if (S().backend == Backend::Sdl && S().sdl_started)
      SDL_WaitEventTimeout(nullptr, 10);
    else
      Sleep(1);
  }
  return out->message != WM_QUIT;
}

void TranslateMessage(const Msg&) {
  // Character messages are not used: the game reads keys as virtual keys only.
}

LRESULT DispatchMessage(const Msg& msg) { return SendMessage(msg.window, msg.message, msg.wparam, msg.lparam); }

LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_NCCREATE: return 1;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}

void SetArrowCursor() {
  if (S().backend != Backend::Sdl || !S().sdl_started) return;
  static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow) SDL_SetCursor(arrow);
}

uint32_t VirtualKeyFromName(std::string_view name) {
  std::string n(name);
  SDL_Keycode key = SDL_GetKeyFromName(n.c_str());
  return key == SDLK_UNKNOWN ? 0 : VirtualKey(key);
}

size_t PendingMessageCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  return s.queue.size() + (s.quit_pending ? 1 : 0);
}

}  // namespace platform
