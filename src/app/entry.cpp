// The process entry point: the game on the desktop's real backends. The game's main lives in the
// application library (FerroMain), which links no desktop library, so that its tests run without one.
#include "app/ferro_main.h"
#include "platform/sdl/backend_sdl.h"

int main(int argc, char** argv) { return FerroMain(argc, argv, platform::SdlBackend()); }
