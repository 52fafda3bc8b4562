#pragma once
// For platform modules only: the SDL window behind a window handle (null on the headless backend).

#include "platform/messages.h"

struct SDL_Window;

namespace platform {

SDL_Window* SdlWindowOf(WindowHandle window);

}  // namespace platform
