#pragma once
// The translation of SDL events into the window messages the game reads.

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/presenter_fit.h"

namespace platform {

// What the translation needs to know besides the event itself.
struct SdlEventContext {
  // Our windows with their SDL window ids; events of other windows are dropped.
  std::vector<std::pair<uint32_t, WindowHandle>> windows;
  // How pointer positions in a window (by SDL window id) land on the picture it shows; a window without
  // an entry reports its points unchanged.
  std::vector<std::pair<uint32_t, PointMapping>> pointer_maps;
  uint32_t mouse_buttons = 0;  // SDL_BUTTON_*MASK held at the time of the event
  uint16_t modifiers = 0;      // KMOD_* held
  int mouse_screen_x = 0;      // the pointer in screen coordinates (the wheel message carries them)
  int mouse_screen_y = 0;
  int screen_width = 0;  // the desktop's size (a display change carries it)
  int screen_height = 0;
};

// What an event changed besides the messages it posted.
enum class RenderReset { kNone = 0, kTargets = 1, kDevice = 2 };

// Posts the messages an event stands for (PostMessage) and returns the render reset it reports.
RenderReset TranslateSdlEvent(const SDL_Event& event, const SdlEventContext& context);

// The virtual key of an SDL key; 0 for keys the game has no name for.
uint32_t VirtualKeyOfSdlKey(SDL_Keycode key);

}  // namespace platform
