#pragma once
// The command line of the game:
//   ferrowind [--story] [--fullscreen] [--show PICTURE] [--stats] [--folders [--watch]] [--debug] [GAME_DIR]
//                                                                                 the game in a window
//   ferrowind --headless [--frames N] [--input FILE] [--capture DIR] ... [GAME_DIR]

#include <cstdint>
#include <string>

struct Arguments {
  bool headless = false;
  int64_t frames = -1;
  std::string input;
  std::string capture;
  std::string audio_out;
  std::string game_dir;
  std::string show;
  bool stats = false;
  bool story = false;       // past the demo and the title, straight into the story
  bool fullscreen = false;  // start in full screen whatever the option file says
  bool debug = false;       // the debug window with the script viewer at start
  bool folders = false;     // the data from the folder tree instead of the archives (all but system.arc)
  bool watch = false;       // with folders: changed scripts and pictures are taken in while the game plays
};

// Reads the arguments; false when the program should end at once with *exit_code (0 after --help, 2 for a
// mistake, which is explained on standard error).
bool ParseArguments(int argc, char** argv, Arguments* args, int* exit_code);
