#pragma once
// For platform modules only: the SDL window behind a window handle (null on the headless backend).

#include "platform/messages.h"

struct SDL_Window;

namespace platform {

SDL_Window* SdlWindowOf(WindowHandle window);

// Render resets seen in the event stream since the last call: 0 none, 1 the targets were reset (the
// texture's content is lost), 2 the device was reset (the texture itself is gone).
int TakeRenderReset();

}  // namespace platform
