#pragma once
// The real backends on SDL2 (library ferro_platform_sdl): a desktop window with its events, a streaming
// texture scaled by SDL_Renderer, SDL message boxes. Only the game's executable includes this header.

#include "platform/backend.h"

namespace platform {

Backend SdlBackend();

}  // namespace platform
