#pragma once
// The game's main: reads the arguments, starts the platform on the desktop backend given (or on the
// headless one for --headless), runs the application and shuts everything down in order.

namespace platform {
struct Backend;
}

int FerroMain(int argc, char** argv, const platform::Backend& desktop);
