#include "platform/sdl/sdl_events.h"

#include "platform/window.h"
#include "platform/window_backend.h"

namespace platform {
namespace {

// Null when the id belongs to no known window; callers then ignore the event.
WindowHandle WindowOf(const SdlEventContext& context, uint32_t sdl_id) {
  for (const auto& [id, window] : context.windows)
    if (id == sdl_id) return window;
  return nullptr;
}

const PointMapping* PointerMapOf(const SdlEventContext& context, uint32_t sdl_id) {
  for (const auto& [id, map] : context.pointer_maps)
    if (id == sdl_id) return &map;
  return nullptr;
}

// A pointer position in picture pixels, which is what the game calls client pixels; `inside` tells whether
// it is on the picture (beside it lies the black border of a scaled picture).
LPARAM PointerAt(const SdlEventContext& context, uint32_t sdl_id, int x, int y, bool* inside) {
  int px = x, py = y;
  *inside = true;
  if (const PointMapping* map = PointerMapOf(context, sdl_id)) WindowToPicture(*map, x, y, &px, &py, inside);
  return MakeLParam(px, py);
}

WPARAM MouseKeyState(const SdlEventContext& context) {
  WPARAM flags = 0;
  if (context.mouse_buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (context.mouse_buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (context.mouse_buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  if (context.modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
  if (context.modifiers & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

void TranslateWindowEvent(const SDL_WindowEvent& e, const SdlEventContext& context) {
  WindowHandle w = WindowOf(context, e.windowID);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PostMessage(w, WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: PostMessage(w, WM_ACTIVATEAPP, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: PostMessage(w, WM_PAINT, 0, 0); break;
    // The picture is scaled to the new size: it must be shown again even though it did not change.
    case SDL_WINDOWEVENT_SIZE_CHANGED: PostMessage(w, WM_PAINT, 0, 0); break;
    default: break;
  }
}

void TranslateKey(const SDL_KeyboardEvent& e, const SdlEventContext& context) {
  WindowHandle w = WindowOf(context, e.windowID);
  // The key is taken by its meaning in the current layout, not its place on the keyboard; keys
  // without a virtual key give 0 and are dropped.
  uint32_t vk = VirtualKeyOfSdlKey(e.keysym.sym);
  if (!w || vk == 0) return;
  bool down = e.type == SDL_KEYDOWN;
  // With Alt held (or for Alt itself) keys arrive as system keys, as the game's window expects.
  bool sys = (e.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
  uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The low word is a repeat count of 1 and bits 16 to 23 hold SDL's own scancode, not the PC's.
  // The A key, scancode 4, gives 0x00040001 when pressed.
  uint32_t lp = 1u | (static_cast<uint32_t>(e.keysym.scancode & 0xFF) << 16);
  // Bit 30 says the key was down before and bit 31 that it is being released: for A, a release
  // gives 0xC0040001 and an automatic repeat 0x40040001.
  if (!down)
    lp |= 0xC0000000u;
  else if (e.repeat)
    lp |= 0x40000000u;
  // Going through int32_t extends the sign bit if LPARAM is wider, as Win32 does for a release.
  PostMessage(w, message, vk, static_cast<LPARAM>(static_cast<int32_t>(lp)));
}

void TranslateButton(const SDL_MouseButtonEvent& e, const SdlEventContext& context) {
  WindowHandle w = WindowOf(context, e.windowID);
  if (!w) return;
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  bool dbl = down && e.clicks >= 2 && (e.clicks % 2) == 0 && (ClassStyleOf(w) & CS_DBLCLKS);
  uint32_t base;
  switch (e.button) {
    case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
    default: return;
  }
  bool inside = true;
  LPARAM at = PointerAt(context, e.windowID, e.x, e.y, &inside);
  // The black border beside a scaled picture is no part of the game's window: a press there is not the
  // game's, nor is a release unless the game holds the mouse (it was pressed on the picture).
  if (!inside && (down || GetCapture() != w)) return;
  uint32_t message = base + (down ? (dbl ? 2u : 0u) : 1u);
  PostMessage(w, message, MouseKeyState(context), at);
}

}  // namespace

// Gives 0 for a key without a counterpart. SDL's letter codes are lower-case ASCII and virtual
// keys upper-case, so SDLK_c becomes 'C'; letters, digits and F1 to F12 are contiguous on both
// sides and need only an offset.
uint32_t VirtualKeyOfSdlKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    // Left and right modifiers share one virtual key, so the receiver cannot tell them apart by
    // it.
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

RenderReset TranslateSdlEvent(const SDL_Event& e, const SdlEventContext& context) {
  switch (e.type) {
    case SDL_QUIT:
      // A signal (SIGTERM, SIGINT) or the end of the session: the game ends as after a confirmed quit, without
      // a question nobody is there to answer. The close box comes as SDL_WINDOWEVENT_CLOSE instead.
      PostQuitMessage(0);
      break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window, context); break;
    case SDL_DISPLAYEVENT:
      // A monitor came, went or turned: the desktop changed under the game.
      if (e.display.event == SDL_DISPLAYEVENT_CONNECTED || e.display.event == SDL_DISPLAYEVENT_DISCONNECTED ||
          e.display.event == SDL_DISPLAYEVENT_ORIENTATION)
        for (const auto& entry : context.windows)
          PostMessage(entry.second, WM_DISPLAYCHANGE, 32, MakeLParam(context.screen_width, context.screen_height));
      break;
    case SDL_RENDER_TARGETS_RESET: return RenderReset::kTargets;
    case SDL_RENDER_DEVICE_RESET: return RenderReset::kDevice;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key, context); break;
    case SDL_MOUSEMOTION:
      if (WindowHandle w = WindowOf(context, e.motion.windowID)) {
        // Beside the picture the pointer is reported outside it, so that nothing on the picture stays lit.
        bool inside = true;
        PostMessage(w, WM_MOUSEMOVE, MouseKeyState(context),
                    PointerAt(context, e.motion.windowID, e.motion.x, e.motion.y, &inside));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button, context); break;
    case SDL_MOUSEWHEEL: {
      WindowHandle w = WindowOf(context, e.wheel.windowID);
      if (!w || e.wheel.y == 0) break;
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      PostMessage(w, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseKeyState(context)), y * WHEEL_DELTA),
                  MakeLParam(context.mouse_screen_x, context.mouse_screen_y));
      break;
    }
    default: break;
  }
  return RenderReset::kNone;
}

}  // namespace platform
